// Render time of one nota fiscal with 40 items per layout: the raw layouts produce their
// jobs in memory, the page-printer layout draws on a canvas that keeps nothing (layout cost)
// and into a PDF file through the real page device (layout and device).
#include "nf_layouts/ImprimeNFLayoutEmp1361.h"
#include "nf_layouts/ImprimeNFLayoutEmp1581.h"
#include "nf_layouts/ImprimeNFLayoutEmp2041.h"
#include "nf_layouts/ImprimeNFLayoutEmp2321.h"
#include "nf_layouts/ImprimeNFLayoutEmp2421.h"
#include "nf_layouts/ImprimeNFLayoutEmp2801.h"
#include "nf_layouts/ImprimeNFLayoutEmp7.h"
#include "nf_layouts/ImprimeNFLayoutEtb3341.h"
#include "nf_layouts/ImprimeNFLayoutEtb3381.h"
#include "nf_layouts/ImprimeNFLayoutEtb3383.h"
#include "nf_layouts/ImprimeNFLayoutGrafico.h"
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/LayoutsLimitados.h"
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "platform/page/QtPageCanvas.h"

#include "BenchQt.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zalt;

namespace {

constexpr int kItens = 40;

const ReplyDocument& documento() {
    static const ReplyDocument doc =
        zalt::testing::NfDocumentBuilder().itens(kItens).parcelas(4).parametro("QT_MAX_IT", "45").documento();
    return doc;
}

class CanvasVazio : public PageCanvas {
public:
    bool text(double, double, const QString& t, const PageFont&) override {
        benchmark::DoNotOptimize(t.size());
        return true;
    }
    bool line(double, double, double, double, int) override { return true; }
    bool picture(double, double, const QString&) override { return true; }
    bool newPage() override { return true; }
    bool end() override { return true; }
    QString error() const override { return {}; }
};

void BM_ImprimeNFLayoutPadrao(benchmark::State& state) {
    const DocumentoNF doc = DocumentoNF::de(documento()).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImprimeNFLayoutPadrao(doc, "4711", 100, 100));
}

void BM_ImprimeNFLayoutEmp7(benchmark::State& state) {
    const DocumentoNF doc = DocumentoNF::de(documento()).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImprimeNFLayoutEmp7(doc, "4711", 7, 701));
}

void BM_ImprimeNFLayoutGrafico(benchmark::State& state) {
    const DocumentoNF doc = DocumentoNF::de(documento()).value();
    for (auto _ : state) {
        CanvasVazio canvas;
        benchmark::DoNotOptimize(ImprimeNFLayoutGrafico(doc, "4711", 2541, 2501, canvas).ok);
    }
}

// Into the print folder, as the folder destination prints it.
void BM_ImprimeNFLayoutGraficoPdf(benchmark::State& state) {
    const DocumentoNF doc = DocumentoNF::de(documento()).value();
    QTemporaryDir dir;
    FolderSpooler pasta(dir.path());
    const QDateTime quando(QDate(2009, 1, 7), QTime(10, 0));
    for (auto _ : state) {
        QtPageCanvas canvas(pasta, QStringLiteral("Nota Fiscal 4711"), quando);
        if (!ImprimeNFLayoutGrafico(doc, "4711", 2541, 2501, canvas).ok) state.SkipWithError("PDF failed");
        state.PauseTiming(); // the next one takes the same name
        QFile::remove(dir.filePath(QStringLiteral("20090107-100000-Nota Fiscal 4711.pdf")));
        state.ResumeTiming();
    }
}

// The reference-line family: 40 product rows, a services area of 6 lines, 4 installments.
template <LayoutRawNF layout, int empresa, int estabelecimento> void BM_Referencia(benchmark::State& state) {
    static const ReplyDocument reply = zalt::testing::NfDocumentBuilder()
                                           .itens(kItens)
                                           .parcelas(4)
                                           .parametro("QT_MAX_IT", "45")
                                           .parametro("QT_MAX_IT_NF_SRV", "6")
                                           .documento();
    const DocumentoNF doc = DocumentoNF::de(reply).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(layout(doc, "4711", empresa, estabelecimento));
}

// Reading the reply and rendering: what one print costs after the server has answered.
void BM_CarregaERenderizaPadrao(benchmark::State& state) {
    const QByteArray xml = zalt::testing::NfDocumentBuilder().itens(kItens).parcelas(4).xml();
    for (auto _ : state) {
        ReplyDocument reply;
        reply.load(xml);
        benchmark::DoNotOptimize(ImprimeNFLayoutPadrao(DocumentoNF::de(reply).value(), "4711", 100, 100));
    }
}

// A layout of the limited family (the form holds all 40 items); registered in main, one per form.
void BM_LayoutLimitado(benchmark::State& state, const zalt::testing::LayoutLimitado* l) {
    const DocumentoNF doc = DocumentoNF::de(documento()).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(l->imprime(doc, "4711", l->empresa, l->estabelecimento));
}

void configura(benchmark::internal::Benchmark* b) {
    b->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ImprimeNFLayoutPadrao)->Apply(configura);
BENCHMARK(BM_ImprimeNFLayoutEmp7)->Apply(configura);
BENCHMARK(BM_ImprimeNFLayoutGrafico)->Apply(configura);
BENCHMARK(BM_ImprimeNFLayoutGraficoPdf)->Apply(configura)->Iterations(20);
BENCHMARK(BM_CarregaERenderizaPadrao)->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp1361, 1361, 1>)
    ->Name("BM_ImprimeNFLayoutEmp1361")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp2041, 2041, 1>)
    ->Name("BM_ImprimeNFLayoutEmp2041")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEtb3341, 2161, 3341>)
    ->Name("BM_ImprimeNFLayoutEtb3341")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEtb3381, 2161, 3381>)
    ->Name("BM_ImprimeNFLayoutEtb3381")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEtb3383, 2161, 3383>)
    ->Name("BM_ImprimeNFLayoutEtb3383")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp2321, 2321, 1>)
    ->Name("BM_ImprimeNFLayoutEmp2321")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp1581, 1581, 1>)
    ->Name("BM_ImprimeNFLayoutEmp1581")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp2801, 2801, 1>)
    ->Name("BM_ImprimeNFLayoutEmp2801")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp2421, 2421, 3621>)
    ->Name("BM_ImprimeNFLayoutEmp2421A")
    ->Apply(configura);
BENCHMARK(BM_Referencia<&ImprimeNFLayoutEmp2421, 2421, 3622>)
    ->Name("BM_ImprimeNFLayoutEmp2421B")
    ->Apply(configura);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const zalt::testing::LayoutLimitado& l : zalt::testing::kLayoutsLimitados)
        benchmark::RegisterBenchmark(("BM_ImprimeNFLayout" + std::string(l.nome)).c_str(), BM_LayoutLimitado, &l)
            ->Apply(configura);
    return zalt::bench::rodaNoQt(argc, argv);
}
