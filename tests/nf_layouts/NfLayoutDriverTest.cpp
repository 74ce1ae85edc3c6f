// The print driver: render first, then the spooler or the page canvas; outcomes the caller sees.
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/QtPrinters.h"
#include "nf_layouts/RecordingCanvas.h"
#include "printing/PaginaConferida.h"

#include <gtest/gtest.h>

using namespace zalt;
using zalt::testing::NfDocumentBuilder;
using zalt::testing::RecordingCanvas;
using Estado = ResultadoImpressaoNF::Estado;

namespace {

// A layout with a set-up job before its NF job, both named, like the layouts still to come.
std::vector<PrintJob> layoutComConfiguracao(const DocumentoNF& d, const QString& nf, int, int) {
    std::vector<PrintJob> jobs;
    // The set-up job is pushed first so the driver offers it before the NF job.
    jobs.push_back(trabalhoConfiguracao(QStringLiteral("\x0F\x1B\x4D"), QStringLiteral("Nota Fiscal")));
    FolhaNF f(QStringLiteral("Nota Fiscal"));
    // The NF number goes through numeroNF. The expected bytes in the set-up test show "12" printed
    // as "000012" after ten blanks.
    f.linha(LinhaNF().brancos(10).texto(numeroNF(nf)), 1);
    f.linha(d.cabecalho("RAZAO"), 4);
    jobs.push_back(f.conclui());
    return jobs;
}

// A text layout built from layoutComConfiguracao, with the second member left null.
const ImplementacaoLayoutNF kComConfiguracao{&layoutComConfiguracao, nullptr};

// Hands the driver a canvas whose calls the test can still read after the driver is done.
class CanvasEmprestado : public PageCanvas {
public:
    // Keeps only a reference, so the RecordingCanvas must outlive this wrapper. Cenario owns it
    // for that reason.
    explicit CanvasEmprestado(RecordingCanvas& r) : r_(r) {}
    bool text(double x, double y, const QString& t, const PageFont& f) override {
        return r_.text(x, y, t, f);
    }
    bool line(double a, double b, double c, double d, int w) override { return r_.line(a, b, c, d, w); }
    bool picture(double x, double y, const QString& p) override { return r_.picture(x, y, p); }
    bool newPage() override { return r_.newPage(); }
    bool end() override { return r_.end(); }
    QString error() const override { return r_.error(); }

private:
    RecordingCanvas& r_;
};

// The spooler and the recording canvas a test inspects afterwards, plus a count of canvases the
// driver asked for.
struct Cenario {
    MemorySpooler spooler;
    RecordingCanvas canvas;
    int canvasAbertos = 0;
    // The factory captures this, so the Cenario must stay alive and in place while the driver
    // runs. Each canvas the driver opens raises canvasAbertos.
    DestinoImpressaoNF destino() {
        return {&spooler, [this] {
                    ++canvasAbertos;
                    return std::make_unique<CanvasEmprestado>(canvas);
                }};
    }
};

ReplyDocument documento() {
    // The default document for these tests: two items and two installments.
    return NfDocumentBuilder().itens(2).parcelas(2).documento();
}

// The default layout produces one unnamed job whose bytes match a direct call of the layout, and
// it never opens a canvas.
TEST(NfLayoutDriver, DefaultLayoutPrintsItsOneJob) {
    Cenario c;
    const ReplyDocument reply = documento();
    const ResultadoImpressaoNF r = imprimeLayoutNF(LayoutNF::Padrao, reply, "4711", 100, 100, c.destino());
    EXPECT_EQ(r.estado, Estado::Impressa);
    EXPECT_EQ(r.layout, LayoutNF::Padrao);
    EXPECT_EQ(r.trabalhosImpressos, 1);
    ASSERT_EQ(c.spooler.jobs().size(), 1u);
    EXPECT_TRUE(c.spooler.jobs()[0].documentName.isEmpty());
    EXPECT_EQ(c.spooler.jobs()[0].bytes,
              ImprimeNFLayoutPadrao(DocumentoNF::de(reply).value(), "4711", 100, 100)[0].bytes);
    EXPECT_EQ(c.canvasAbertos, 0);
}

// failJobNumber(1) makes the spooler refuse the first job. The reason names that job, and a
// refused job is neither counted nor kept.
TEST(NfLayoutDriver, ARefusedNfJobIsAFailureTheCallerSees) {
    Cenario c;
    c.spooler.failJobNumber(1);
    const ReplyDocument reply = documento();
    const ResultadoImpressaoNF r = imprimeLayoutNF(LayoutNF::Emp7, reply, "4711", 7, 701, c.destino());
    EXPECT_EQ(r.estado, Estado::Falhou);
    EXPECT_EQ(r.motivo, "A impressora recusou o trabalho 1.");
    EXPECT_EQ(r.trabalhosImpressos, 0);
    EXPECT_TRUE(c.spooler.jobs().empty());
}

TEST(NfLayoutDriver, SetUpJobThenNfJobInOrderWithTheirNames) {
    Cenario c;
    const ReplyDocument reply = documento();
    const ResultadoImpressaoNF r =
        imprimeComLayoutNF(LayoutNF::Emp821, kComConfiguracao, reply, "12", 821, 8201, c.destino());
    EXPECT_EQ(r.estado, Estado::Impressa);
    EXPECT_EQ(r.trabalhosImpressos, 2);
    ASSERT_EQ(c.spooler.jobs().size(), 2u);
    EXPECT_EQ(c.spooler.jobs()[0].documentName, "Nota Fiscal");
    // Like the NF lines, the set-up job begins with the writer's blank.
    EXPECT_EQ(c.spooler.jobs()[0].bytes, QByteArray(" \x0F\x1B\x4D"));
    EXPECT_EQ(c.spooler.jobs()[1].documentName, "Nota Fiscal");
    EXPECT_TRUE(c.spooler.jobs()[1].bytes.startsWith(QByteArray(" ") + QByteArray(10, ' ') + "000012\r\n"));
}

// offered() staying at 1 shows that the NF job is never offered once the set-up job is refused.
TEST(NfLayoutDriver, AFailedSetUpJobStopsBeforeTheNfJob) {
    Cenario c;
    c.spooler.failJobNumber(1);
    const ReplyDocument reply = documento();
    const ResultadoImpressaoNF r =
        imprimeComLayoutNF(LayoutNF::Emp821, kComConfiguracao, reply, "12", 821, 8201, c.destino());
    EXPECT_EQ(r.estado, Estado::Falhou);
    EXPECT_EQ(r.motivo, "A impressora recusou o trabalho 1.");
    EXPECT_EQ(c.spooler.offered(), 1);
    EXPECT_TRUE(c.spooler.jobs().empty());
}

TEST(NfLayoutDriver, AFailedNfJobAfterTheSetUpJobIsAFailure) {
    Cenario c;
    c.spooler.failJobNumber(2);
    const ReplyDocument reply = documento();
    const ResultadoImpressaoNF r =
        imprimeComLayoutNF(LayoutNF::Emp821, kComConfiguracao, reply, "12", 821, 8201, c.destino());
    EXPECT_EQ(r.estado, Estado::Falhou);
    EXPECT_EQ(r.motivo, "A impressora recusou o trabalho 2.");
    // The set-up job that went through still counts as printed.
    EXPECT_EQ(r.trabalhosImpressos, 1);
}

TEST(NfLayoutDriver, EveryLayoutOfTheChoiceTablesIsBuilt) {
    for (int i = 0; i < kQuantidadeLayoutsNF; ++i) {
        const auto layout = static_cast<LayoutNF>(i);
        // disponivel must hold for each enum value, so a table rule never names a layout without
        // an implementation.
        EXPECT_TRUE(implementacaoLayoutNF(layout).disponivel()) << nomeLayoutNF(layout).toStdString();
    }
}

// imprimeNotaFiscal picks the layout from the given table and must leave the reply empty in every
// case, including when no layout applies.
TEST(NfLayoutDriver, ChoosesFromTheTableAndReleasesTheDocument) {
    struct Caso {
        TabelaLayoutNF tabela;
        int empresa;
        int estab;
        Estado estado;
        std::optional<LayoutNF> layout;
        int trabalhos;
    };
    const Caso casos[] = {
        {TabelaLayoutNF::Geracao, 100, 100, Estado::Impressa, LayoutNF::Padrao, 1},
        {TabelaLayoutNF::Reimpressao, 7, 6001, Estado::Impressa, LayoutNF::Emp7, 1},
        {TabelaLayoutNF::Geracao, 2161, 3390, Estado::SemLayout, std::nullopt, 0},
        {TabelaLayoutNF::Reimpressao, 2541, 6001, Estado::Impressa, LayoutNF::Grafico, 0},
    };
    for (const Caso& k : casos) {
        Cenario c;
        ReplyDocument reply = documento();
        const ResultadoImpressaoNF r =
            imprimeNotaFiscal(k.tabela, reply, "9", k.empresa, k.estab, c.destino());
        EXPECT_EQ(r.estado, k.estado) << k.empresa << "/" << k.estab;
        EXPECT_EQ(r.layout, k.layout) << k.empresa << "/" << k.estab;
        EXPECT_EQ(static_cast<int>(c.spooler.jobs().size()), k.trabalhos) << k.empresa;
        EXPECT_TRUE(reply.isEmpty()) << k.empresa;
    }
}

TEST(NfLayoutDriver, AReplyThatIsNoNfDocumentPrintsNothing) {
    Cenario c;
    ReplyDocument reply;
    // The reply loads as valid XML but is not an NF document. The driver fails with a reason
    // before offering anything.
    ASSERT_TRUE(reply.load("<?xml version=\"1.0\"?><ERRO A=\"1\" B=\"OK\"/>"));
    const ResultadoImpressaoNF r = imprimeLayoutNF(LayoutNF::Padrao, reply, "1", 100, 100, c.destino());
    EXPECT_EQ(r.estado, Estado::Falhou);
    EXPECT_FALSE(r.motivo.isEmpty());
    EXPECT_EQ(c.spooler.offered(), 0);
}

TEST(NfLayoutDriver, PagePrinterLayoutDrawsOnTheCanvasAndReportsItsFailureOnce) {
    {
        Cenario c;
        const ReplyDocument reply = documento();
        const ResultadoImpressaoNF r =
            imprimeLayoutNF(LayoutNF::Grafico, reply, "31", 2541, 2501, c.destino());
        EXPECT_EQ(r.estado, Estado::Impressa);
        EXPECT_EQ(c.canvasAbertos, 1);
        EXPECT_EQ(c.canvas.chamadas.last(), "end");
        EXPECT_EQ(c.spooler.offered(), 0);
    }
    {
        Cenario c;
        // The third canvas call fails. Only the two calls before it are recorded, and the failure
        // is reported with the printer message.
        c.canvas.falhaNaChamada(3);
        const ReplyDocument reply = documento();
        const ResultadoImpressaoNF r =
            imprimeLayoutNF(LayoutNF::Grafico, reply, "31", 2541, 2501, c.destino());
        EXPECT_EQ(r.estado, Estado::Falhou);
        EXPECT_EQ(r.motivo, QString::fromUtf8("A impressora não respondeu."));
        EXPECT_EQ(c.canvas.chamadas.size(), 2);
    }
    {
        const ReplyDocument reply = documento();
        // A default destination has no canvas factory, so the page layout fails with its own
        // message.
        const ResultadoImpressaoNF r = imprimeLayoutNF(LayoutNF::Grafico, reply, "31", 2541, 2501, {});
        EXPECT_EQ(r.estado, Estado::Falhou);
        EXPECT_EQ(r.motivo, QString::fromUtf8("Não há impressora de página disponível."));
    }
}

// Two items whose quantities and unit weights fit but whose weights and values do not, and a
// total of 28 digits: no layout prints such a nota fiscal. Nothing is offered to the spooler and
// the page-printer layout never ends its canvas, so nothing is drawn to paper either.
TEST(NfLayoutDriver, NoLayoutPrintsANotaFiscalWithAValueOutOfRange) {
    // Each document is rendered with every layout, with the layout forced rather than chosen, so
    // the pair 100/100 does not matter.
    const struct {
        const char* what;
        NfDocumentBuilder documento;
    } documentos[] = {
        {"two items of huge quantity and weight", NfDocumentBuilder::comItensForaDaFaixa()},
        {"a total of 28 digits",
         NfDocumentBuilder().itens(2).total("VALOR_TOT_NF", "1234567890123456789012345678.5")},
    };
    for (const auto& d : documentos) {
        for (int i = 0; i < kQuantidadeLayoutsNF; ++i) {
            const auto layout = static_cast<LayoutNF>(i);
            const std::string onde = d.what + (": " + nomeLayoutNF(layout).toStdString());
            Cenario c;
            const ReplyDocument reply = d.documento.documento();
            const ResultadoImpressaoNF r = imprimeLayoutNF(layout, reply, "4711", 100, 100, c.destino());
            EXPECT_EQ(r.estado, Estado::Falhou) << onde;
            // Every layout must give the same reason, with nothing printed, offered or ended.
            EXPECT_EQ(r.motivo, kMotivoForaDaFaixa) << onde;
            EXPECT_EQ(r.trabalhosImpressos, 0) << onde;
            EXPECT_EQ(c.spooler.offered(), 0) << onde;
            EXPECT_FALSE(c.canvas.chamadas.contains(QStringLiteral("end"))) << onde;
        }
    }
}

// The page stops at the first call after a value out of range was used; a device that failed
// before keeps its own reason.
TEST(NfLayoutDriver, APageWithAValueOutOfRangeStopsAndKeepsAnEarlierFailureOfTheDevice) {
    {
        RecordingCanvas canvas;
        // PaginaConferida wraps the canvas. The first text passes through before any value out of
        // range has been masked.
        PaginaConferida pagina(canvas);
        EXPECT_TRUE(pagina.text(1, 1, QStringLiteral("antes"), PageFont{}));
        // Masking an out-of-range decimal returns its placeholder text. Per this test, it also
        // makes the page's next call fail.
        EXPECT_EQ(mascara(Decimal::outOfRange(), "#0.00"), kTextoForaDaFaixa);
        EXPECT_FALSE(pagina.text(1, 2, QStringLiteral("depois"), PageFont{}));
        EXPECT_FALSE(pagina.end());
        EXPECT_EQ(pagina.error(), kMotivoForaDaFaixa);
        // Only the first text reached the device, and end was refused too, so the page is never
        // finished.
        EXPECT_EQ(canvas.chamadas.size(), 1);
    }
    {
        RecordingCanvas canvas;
        // Here the device itself refuses the first call, so its error is the one the page keeps
        // after the later out-of-range value.
        canvas.falhaNaChamada(1);
        PaginaConferida pagina(canvas);
        EXPECT_FALSE(pagina.text(1, 1, QStringLiteral("antes"), PageFont{}));
        EXPECT_EQ(mascara(Decimal::outOfRange(), "#0.00"), kTextoForaDaFaixa);
        EXPECT_FALSE(pagina.end());
        EXPECT_EQ(pagina.error(), canvas.error());
        EXPECT_FALSE(pagina.error().isEmpty());
    }
}

} // namespace
