// The two financial search windows filling their grids with the documents a search finds: the
// bank-slip search (each row read field by field, by its index in the reply) beside the duplicata
// search (each row read once, in order), with 500, 2,000 and 8,000 documents. The fake server
// answers at once with a reply made before the timing; a click on "Pesquisar" is timed, from the
// request to the last row in the grid. The grid is emptied outside the timing.
//
// After the runs, the medians are set side by side: the bank-slip search at 8,000 against its own
// 2,000 (a fill that grows with the rows stays near 4x) and against the duplicata search at 8,000.
// Run on a Release build: build-rel/bench/bench_pesquisas (--benchmark_filter picks cases).
#include "BenchQt.h"
#include "finance/BoletoTeste.h"
#include "finance/DupliTeste.h"
#include "finance/frmPesqBoleto.h"
#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace zalt;
using namespace zalt::test;

namespace {

// A reply of n rows that differ from each other, as a real search finds them; made once per
// process and window, so that the repetitions spend their time on the fill.
const QByteArray& resposta(int n, Fields (*linha)(const Fields&)) {
    static std::map<std::pair<int, Fields (*)(const Fields&)>, QByteArray> feitas;
    QByteArray& feita = feitas[{n, linha}];
    if (feita.isEmpty()) {
        std::vector<Fields> linhas;
        for (int i = 0; i < n; ++i)
            linhas.push_back(linha({{"NR_DOC", QStringLiteral("%1/1").arg(1000 + i)},
                                    {"NM_CLI_ETB", QStringLiteral("Cliente %1 Ltda.").arg(i)}}));
        feita = recordset(linhas);
    }
    return feita;
}

// The grid emptied and the window's pending events handled, neither timed.
void esvazia(benchmark::State& state, QTableWidget* grade) {
    state.PauseTiming();
    grade->setRowCount(0);
    QApplication::processEvents();
    state.ResumeTiming();
}

void verificaLinhas(benchmark::State& state, QTableWidget* grade, int esperadas) {
    if (grade->rowCount() != esperadas) state.SkipWithError("the grid does not hold every document found");
}

// The bank-slip search window as a user leaves it before searching: dates and portfolio filled.
void BM_PesquisaBoleto(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ContextoTeste t;
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    t.transport.reply(QStringLiteral("sel_filiais"), recordset({{{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP MATRIZ"}}}));
    t.transport.reply(QStringLiteral("sel_carteira"),
                      recordset({{{"ID_CRT_COB", "1001"}, {"DC_CRT_COB", "COBRANÇA SIMPLES - CARTEIRA 57"}}}));
    t.transport.reply(QStringLiteral("sel_boleto"), resposta(n, linhaBoleto));
    frmPesqBoleto frm(t.ctx);
    frm.show();
    QApplication::processEvents();
    frm.txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    frm.txtDtVncAte()->setText(QStringLiteral("31/01/2010"));
    frm.cboCartCob()->setCurrentIndex(1);

    for (auto _ : state) {
        esvazia(state, frm.sprDados());
        frm.cmdPesquisar_Click();
    }
    verificaLinhas(state, frm.sprDados(), n);
    state.counters["documentos"] = n;
}

// The duplicata search window with the type and the due date chosen.
void BM_PesquisaDuplicata(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    JanelaDupli j;
    j.t.transport.reply(QStringLiteral("sel_duplicata"), resposta(n, documentoDupli));
    QApplication::processEvents();
    j.janela->cboTpDocto()->setCurrentIndex(j.janela->cboTpDocto()->findText(QStringLiteral("DUPLICATA")));
    j.janela->txtDtVncAte()->setText(QStringLiteral("31/12/2010"));

    for (auto _ : state) {
        esvazia(state, j.janela->sprDados());
        j.janela->cmdPesquisar_Click();
    }
    verificaLinhas(state, j.janela->sprDados(), n);
    state.counters["documentos"] = n;
}

void casos(benchmark::internal::Benchmark* b) {
    b->Arg(500)->Arg(2000)->Arg(8000)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PesquisaBoleto)->Apply(casos);
BENCHMARK(BM_PesquisaDuplicata)->Apply(casos);

// The console report, keeping the median of each case ("BM_PesquisaBoleto/8000") for the ratios.
class Medianas : public benchmark::ConsoleReporter {
public:
    Medianas() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medianas[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medianas;
};

void razao(const Medianas& m, const char* o_que, const std::string& a, const std::string& b) {
    const auto x = m.medianas.find(a);
    const auto y = m.medianas.find(b);
    if (x != m.medianas.end() && y != m.medianas.end() && y->second > 0)
        std::printf("%-44s %6.2fx\n", o_que, x->second / y->second);
}

} // namespace

int main(int argc, char** argv) {
    // The repetitions of every case are spread over the whole run, so that a busy spell of the
    // machine does not fall on one case alone (a flag given on the command line overrides this).
    std::vector<char*> argumentos(argv, argv + argc + 1); // with the closing null
    char intercala[] = "--benchmark_enable_random_interleaving=true";
    argumentos.insert(argumentos.begin() + 1, intercala);
    argc = static_cast<int>(argumentos.size()) - 1;
    argv = argumentos.data();
    benchmark::Initialize(&argc, argv);
    Medianas relatorio;
    const int resultado = zalt::bench::rodaNoQt<QApplication>(argc, argv, &relatorio);
    std::printf("\nMedians side by side (goal: at most 5x and 2x)\n");
    razao(relatorio, "bank-slip 8,000 / bank-slip 2,000", "BM_PesquisaBoleto/8000", "BM_PesquisaBoleto/2000");
    razao(relatorio, "bank-slip 8,000 / duplicata 8,000", "BM_PesquisaBoleto/8000", "BM_PesquisaDuplicata/8000");
    razao(relatorio, "duplicata 8,000 / duplicata 2,000", "BM_PesquisaDuplicata/8000", "BM_PesquisaDuplicata/2000");
    return resultado;
}
