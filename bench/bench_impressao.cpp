// Print throughput where it grows with the size of a run:
//  - a run of bank slips (a set-up job and a slip job each) into the print folder, empty or
//    already holding jobs: the spooler's cost per job must not grow with the folder;
//  - a duplicata run of 200 pages into a PDF with the three pictures on every page: the
//    counters give the file's size and the images it stores;
//  - 3,000 address labels on the laser sheet (100 documents of 30) and on the A5 stock (one
//    document of 3,000 pages) into the print folder;
//  - an NF reply to its printed bytes (parse, document, default layout) beside a bare pugixml
//    parse of the same bytes, with 40 and 400 items.
// Run: build/bench/bench_impressao (medians; --benchmark_filter picks cases).
#include "finance/ImpressaoDuplicatas.h"
#include "finance/ImprimeBoleto.h"
#include "labels/EtiquetasPagina.h"
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "platform/Spooler.h"
#include "platform/page/QtPageCanvas.h"

#include "BenchQt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <pugixml.hpp>
#include <sys/resource.h>

using namespace zalt;

namespace {

// A slip job of the size of a real one: 24 lines of the condensed form.
PrintJob trabalhoBoleto(int n) {
    QByteArray bytes = " \x1b" "2 \x0f\x1bG";
    for (int linha = 0; linha < 24; ++linha)
        bytes += QByteArray(110, 'A' + static_cast<char>((n + linha) % 26)) + "\r\n";
    return {QString(), bytes};
}

void preenchePasta(const QString& pasta, int trabalhos) {
    for (int n = 1; n <= trabalhos; ++n) {
        QFile f(QDir(pasta).filePath(QStringLiteral("%1-documento.prn").arg(n, 6, 10, QChar(u'0'))));
        if (f.open(QIODevice::WriteOnly)) f.write(trabalhoBoleto(n).bytes);
    }
}

// Args: slips in the run, jobs already in the folder.
void BM_PastaBoletos(benchmark::State& state) {
    const int boletos = static_cast<int>(state.range(0));
    const int existentes = static_cast<int>(state.range(1));
    const PrintJob preparacao = trabalhoPreparacaoBoleto();
    std::vector<PrintJob> slips;
    for (int n = 0; n < boletos; ++n)
        slips.push_back(trabalhoBoleto(n));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        preenchePasta(dir.path(), existentes);
        state.ResumeTiming();

        FolderSpooler spooler(dir.path());
        for (const PrintJob& slip : slips)
            if (!spooler.print(preparacao).ok || !spooler.print(slip).ok) {
                state.SkipWithError("job refused");
                break;
            }

        state.PauseTiming(); // removing the folder is not the run's
        dir.remove();
        state.ResumeTiming();
    }
    state.counters["boletos"] = boletos;
    state.counters["na_pasta"] = existentes;
}

QString figura(const QTemporaryDir& dir, const char* nome, int largura, int altura, Qt::GlobalColor cor) {
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(cor);
    for (int y = 0; y < altura; y += 7) // some detail, so the JPEG is not trivially small
        for (int x = (y / 7) % 5; x < largura; x += 5)
            imagem.setPixel(x, y, qRgb((x * 13) % 256, (y * 7) % 256, (x + y) % 256));
    const QString caminho = dir.filePath(QString::fromLatin1(nome));
    imagem.save(caminho, "JPG");
    return caminho;
}

// Image objects stored in the PDF.
int imagensNoPdf(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count("/Subtype /Image"));
}

const QDateTime kQuando(QDate(2009, 1, 7), QTime(10, 0));

// The process's peak resident memory so far, in MiB: run one case per process to read a case's own.
double picoResidenteMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void BM_DuplicatasPdf(benchmark::State& state) {
    const int paginas = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    OpcoesDuplicata opcoes;
    opcoes.empresa = 100;
    opcoes.figuras = {figura(dir, "LOGODUPL.jpg", 420, 140, Qt::darkBlue),
                      figura(dir, "VERTDUPL.jpg", 60, 700, Qt::darkGreen),
                      figura(dir, "ASSEMITENTE.jpg", 360, 110, Qt::gray)};
    EmitenteDuplicata emitente;
    emitente.razaoSocial = QStringLiteral("ZALT COMERCIO DE PECAS LTDA");
    emitente.logradouro = QStringLiteral("RUA DAS INDUSTRIAS");
    emitente.numero = QStringLiteral("1200");
    emitente.bairro = QStringLiteral("DISTRITO INDUSTRIAL");
    emitente.municipio = QStringLiteral("CAMPINAS");
    emitente.uf = QStringLiteral("SP");
    emitente.nomeUf = QStringLiteral("SAO PAULO");
    emitente.cep = QStringLiteral("13050-000");
    emitente.pessoaJuridica = QStringLiteral("1");
    emitente.cgcCpf = QStringLiteral("12345678000190");
    DocumentoDuplicata documento;
    documento.vencimento = QStringLiteral("10/02/2009");
    documento.emissao = QStringLiteral("07/01/2009");
    documento.cliente = QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA");
    documento.endereco = QStringLiteral("AV. BRASIL, 455");
    documento.valor = QStringLiteral("1.234,50");
    documento.tipoDocumento = QStringLiteral("1");
    documento.notaFiscal = QStringLiteral("004711");
    documento.enderecoCobranca = documento.endereco;

    // Into the print folder, as the folder destination prints it; each run takes the same name.
    QTemporaryDir impressoes;
    FolderSpooler pasta(impressoes.path());
    const QString pdf = impressoes.filePath(QStringLiteral("20090107-100000-Duplicatas e Recibos.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(pdf);
        state.ResumeTiming();
        QtPageCanvas canvas(pasta, QStringLiteral("Duplicatas e Recibos"), kQuando);
        bool ok = true;
        for (int p = 0; p < paginas && ok; ++p) {
            documento.numero = QString::number(5000 + p);
            ok = imprimePaginaDuplicata(canvas, emitente, documento, opcoes) && canvas.newPage();
        }
        if (!(ok && canvas.end())) state.SkipWithError("PDF failed");
    }
    state.counters["pdf_bytes"] = static_cast<double>(QFile(pdf).size());
    state.counters["imagens"] = imagensNoPdf(pdf);
    state.counters["pico_MiB"] = picoResidenteMiB();
}

std::vector<RegistroEtiqueta> etiquetas(int quantas) {
    std::vector<RegistroEtiqueta> out;
    for (int n = 1; n <= quantas; ++n) {
        const QString k = QString::number(n);
        RegistroEtiqueta r;
        r.cep = QStringLiteral("0100") + k.rightJustified(4, u'0');
        r.nome = QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA ") + k;
        r.codigo = k;
        r.endereco = QStringLiteral("AV. BRASIL, ") + k;
        r.complemento = QStringLiteral("SALA ") + k;
        r.bairro = QStringLiteral("JARDIM AMERICA");
        r.municipio = QStringLiteral("CAMPINAS");
        r.uf = QStringLiteral("SP");
        out.push_back(r);
    }
    return out;
}

// Arg 0: the laser sheet; 1: the A5 stock. 3,000 labels into the print folder.
void BM_EtiquetasPdf(benchmark::State& state) {
    const bool a5 = state.range(0) == 1;
    const std::vector<RegistroEtiqueta> rows = etiquetas(3000);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        FolderSpooler pasta(dir.path());
        state.ResumeTiming();

        DocumentosPagina docs([&](const QString& nome, Paper papel) {
            return std::make_unique<QtPageCanvas>(pasta, nome, kQuando, papel);
        });
        if (!(a5 ? imprimeEtiquetasA5(docs, rows) : imprimeEtiquetasLaser(docs, rows)) || !docs.encerra())
            state.SkipWithError("labels failed");

        state.PauseTiming();
        bytes = 0;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            bytes += f.size();
        dir.remove();
        state.ResumeTiming();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.counters["pico_MiB"] = picoResidenteMiB();
}

QByteArray respostaNF(int itens) {
    return zalt::testing::NfDocumentBuilder().itens(itens).parcelas(4).parametro("QT_MAX_IT", "45").xml();
}

// The bare parse the reply document makes of the bytes.
bool parsePugixml(const QByteArray& xml) {
    pugi::xml_document doc;
    return doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                           pugi::parse_default | pugi::parse_declaration);
}

// Reply bytes to printed bytes: parse, document, the default layout.
std::size_t respostaAImpressao(const QByteArray& xml) {
    ReplyDocument reply;
    reply.load(xml);
    return ImprimeNFLayoutPadrao(DocumentoNF::de(reply).value(), "4711", 100, 100).front().bytes.size();
}

// Processor time of this thread: steadier than the wall clock on a busy machine.
double segundosDeCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both side by side on the same bytes, each timed by the processor time of this thread: the
// counters give each one's time per NF and their ratio (medians over the repetitions). Both run
// a few times untimed first (caches, the allocator's heap), and they take turns going first, so
// neither gains from the other warming what it reads.
void BM_NFRespostaAImpressao(benchmark::State& state) {
    const QByteArray xml = respostaNF(static_cast<int>(state.range(0)));
    for (int i = 0; i < 20; ++i) {
        benchmark::DoNotOptimize(parsePugixml(xml));
        benchmark::DoNotOptimize(respostaAImpressao(xml));
    }
    double pugixml = 0, resposta = 0;
    bool parseAntes = true;
    const auto mede = [](double& soma, auto&& corre) {
        const double t0 = segundosDeCpu();
        benchmark::DoNotOptimize(corre());
        soma += segundosDeCpu() - t0;
    };
    const auto parse = [&] { return parsePugixml(xml); };
    const auto impressao = [&] { return respostaAImpressao(xml); };
    for (auto _ : state) {
        if (parseAntes) {
            mede(pugixml, parse);
            mede(resposta, impressao);
        } else {
            mede(resposta, impressao);
            mede(pugixml, parse);
        }
        parseAntes = !parseAntes;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pugixml_us"] = pugixml / n * 1e6;
    state.counters["resposta_us"] = resposta / n * 1e6;
    state.counters["razao"] = resposta / pugixml;
}

// The reply read and the NF document made from it, nothing printed.
void BM_NFDocumento(benchmark::State& state) {
    const QByteArray xml = respostaNF(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ReplyDocument reply;
        reply.load(xml);
        benchmark::DoNotOptimize(DocumentoNF::de(reply).has_value());
    }
}

// Runs that wait on the disk are timed by the clock on the wall; the NF cases, which only
// compute, by the processor time of the thread (steadier on a busy machine).
void medianas(benchmark::internal::Benchmark* b) {
    b->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
void medianasDoRelogio(benchmark::internal::Benchmark* b) {
    medianas(b);
    b->UseRealTime();
}

BENCHMARK(BM_PastaBoletos)
    ->Args({200, 0})
    ->Args({200, 5000})
    ->Apply(medianasDoRelogio)
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastaBoletos)->Args({2000, 0})->Apply(medianasDoRelogio)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicatasPdf)->Arg(200)->Apply(medianasDoRelogio)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EtiquetasPdf)->Arg(0)->Arg(1)->Apply(medianasDoRelogio)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NFDocumento)->Arg(40)->Arg(400)->Apply(medianas)->Repetitions(15);
BENCHMARK(BM_NFRespostaAImpressao)->Arg(40)->Arg(400)->Apply(medianas)->Repetitions(21);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return zalt::bench::rodaNoQt(argc, argv);
}
