// NF generation from the billing-order window: every end, with the requests sent in order,
// the messages, the reload of the list, the timer and the jobs that reached the printer.
#include "OFTTeste.h"
#include "emission/frmMensagemAlerta.h"
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/RecordingCanvas.h"
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace zalt::test {
namespace {

// One message box the window must show: text, title and icon, each compared exactly and in order
// with the boxes the test context recorded.
struct Mensagem {
    QString texto;
    QString titulo;
    MsgIcon icone;
};

// Expected error texts for code "0004" (the generation request did not load or answered
// unreadably) and code "0005" (the NF data request did not load), as the cases below pair them.
const QString kFalha0004 = falhaInternet(QStringLiteral("0004"));
const QString kFalha0005 = falhaInternet(QStringLiteral("0005"));
const QString kTituloFalha = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");
// Shown after a generation with no usable reply, since the NF may exist on the server anyway; the
// trailing blank is part of the compared text.
const QString kVerifiqueSeFoiGerada = QStringLiteral(
    "Favor verificar se a Nota Fiscal foi gerada. Caso tenha sido gerada, utilize a tela de Reimpressão de "
    "Nota Fiscal. ");
// Expected after the NF data failed or was refused; 1234 and series 1 are the number and series
// that caminhoFeliz's generation reply hands out.
const QString kNaoImpressa =
    QStringLiteral("A Nota Fiscal nº 1234, série 1, foi gerada e não foi impressa. Ela pode "
                   "ser impressa pela tela de Reimpressão de Nota Fiscal. ");

// The requests the click can send; url() turns each into its expected query, and each case lists
// them in the order they must go out.
enum Pedido { Obs, Est, Ger, Dados, Lista };

// One way a click on the generate button can end: what the server answers, how the alerts are
// answered, and everything the window must leave behind.
struct Caso {
    const char* nome;
    qint32 empresa;
    qint32 estabelecimento;
    std::function<void(JanelaOFT&)> prepara; // scripts the replies after the window opened
    QString alertas;                         // answers to the alert dialogs, in order
    // The exact sequence of requests; an empty list means the click sent nothing at all.
    std::vector<Pedido> pedidos;
    std::vector<Mensagem> mensagens;
    // recarrega: the order list was reloaded exactly once; timerLigado: the window's timer runs
    // after the click; imprime: the spooler holds the default layout's jobs, otherwise it must
    // stay empty.
    bool recarrega;
    bool timerLigado;
    bool imprime;
};

// Makes gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const Caso& caso, std::ostream* os) {
    *os << caso.nome;
}

// The NF document replied to sel_gera_nf, two items and two installments; the printing check
// rebuilds it with the same call, so both sides render the same data.
QByteArray dadosNF() {
    return zalt::testing::NfDocumentBuilder().itens(2).parcelas(2).xml();
}

// Scripts the road without surprises; each case changes what it tests.
void caminhoFeliz(JanelaOFT& j) {
    // Both observation queries answer with no observation, so no alert opens; the generation
    // answers number 1234, series 1. Each case calls this first and then scripts one command again
    // to steer the run to its own end.
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao({}));
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Ord_X_Est"), observacao({}));
    j.t.transport.reply(QStringLiteral("SP_GERA_NF"), geracaoNF(QStringLiteral("1234"), QStringLiteral("1")));
    j.t.transport.reply(QStringLiteral("sel_gera_nf"), dadosNF());
}

// Builds the expected query of a request for the given establishment. The generation query spells
// its keys in upper case (COMANDO, ID_ETB_ZALT) and the observation queries in mixed case; the
// comparison is exact, so the spelling matters.
QString url(Pedido p, qint32 etb) {
    const QString e = QString::number(etb);
    switch (p) {
    case Obs:
        return QStringLiteral(
                   "comando=Seleciona_Obs_Vnd_X_Ord&Id_Etb_Zalt=%1&Id_Ord_Fat=5001&ServerName=SRV01")
            .arg(e);
    case Est:
        return QStringLiteral(
                   "comando=Seleciona_Obs_Ord_X_Est&Id_Etb_Zalt=%1&Id_Ord_Fat=5001&ServerName=SRV01")
            .arg(e);
    case Ger:
        return QStringLiteral("COMANDO=SP_GERA_NF&ID_ETB_ZALT=%1&ID_ORD_FAT=5001&ID_PES=42&ServerName=SRV01")
            .arg(e);
    // The data query carries the number 1234 and the series 1 from the generation reply, as
    // ID_NF_TORVO and CD_SER_NF.
    case Dados:
        return QStringLiteral(
                   "comando=sel_gera_nf&ID_ETB_ZALT=%1&ID_NF_TORVO=1234&CD_SER_NF=1&ServerName=SRV01")
            .arg(e);
    case Lista:
        // Lista falls out of the switch to the order-list query after it, so every path returns a
        // query.
        break;
    }
    return QStringLiteral("comando=sel_ordem_fatu&ID_ETB_ZALT=%1&ServerName=SRV01").arg(e);
}

const std::vector<Caso>& casos() {
    // A function-local static: the list is built once and ValuesIn and the name generator read the
    // same vector.
    static const std::vector<Caso> lista = {
        {"SemOrdemCorrente",
         100,
         100,
         [](JanelaOFT& j) { caminhoFeliz(j); },
         {},
         {},
         {{FrmOFT::kSelecioneOrdem, QStringLiteral("Aviso"), MsgIcon::Exclamation}},
         false,
         false,
         false},
        {"ObservacoesNaoConfirmadas",
         100,
         100,
         [](JanelaOFT& j) {
             // A non-empty sales observation opens the confirmation alert; "N" stops the run
             // there, so only Obs goes out and the list is not reloaded.
             caminhoFeliz(j);
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"),
                                 observacao(QStringLiteral("Pagar à vista")));
         },
         QStringLiteral("N"),
         {Obs},
         {},
         false,
         false,
         false},
        {"FaltaDeEstoque",
         100,
         100,
         [](JanelaOFT& j) {
             // A stock observation opens the shortage notice, answered "V"; the run stops after
             // Est, before any generation.
             caminhoFeliz(j);
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Ord_X_Est"),
                                 observacao(QStringLiteral("Parafuso: 3")));
         },
         QStringLiteral("V"),
         {Obs, Est},
         {},
         false,
         false,
         false},
        {"ImpressaComObservacaoConfirmada",
         100,
         100,
         [](JanelaOFT& j) {
             // "S" confirms the observation and the whole road runs: generation, data, reload,
             // timer on again and printing.
             caminhoFeliz(j);
             j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"),
                                 observacao(QStringLiteral("Pagar à vista")));
         },
         QStringLiteral("S"),
         {Obs, Est, Ger, Dados, Lista},
         {},
         true,
         true,
         true},
        {"GeracaoNaoCarregou",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // The generation request fails, so the case expects it twice in pedidos, then the two
             // messages; the list is still reloaded and the timer restarted, and nothing is
             // printed.
             j.t.transport.fail(QStringLiteral("SP_GERA_NF"));
         },
         {},
         {Obs, Est, Ger, Ger, Lista}, // a write: sent again, the same request, within the time limit
         {{kFalha0004, kTituloFalha, MsgIcon::Critical},
          {kVerifiqueSeFoiGerada, QStringLiteral("Aviso"), MsgIcon::Exclamation}},
         true,
         true,
         false},
        // A proxy answers the generation with its sign-in page: the NF may exist, so the user is
        // told to check it, as when no reply came; no empty box, nothing printed.
        {"GeracaoRespondidaComPaginaDoProxy",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // Unlike a failed request, a reply did arrive here, so Ger appears once in pedidos
             // even though the same messages follow.
             j.t.transport.reply(QStringLiteral("SP_GERA_NF"), proxySignInPage());
         },
         {},
         {Obs, Est, Ger, Lista},
         {{kFalha0004, kTituloFalha, MsgIcon::Critical},
          {kVerifiqueSeFoiGerada, QStringLiteral("Aviso"), MsgIcon::Exclamation}},
         true,
         true,
         false},
        {"GeracaoRecusada",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // A status other than OK is shown as its own text, markup included, with no title;
             // the run stops without reload, so the timer stays off.
             j.t.transport.reply(QStringLiteral("SP_GERA_NF"),
                                 status(QStringLiteral("Ordem <b>já</b> faturada")));
         },
         {},
         {Obs, Est, Ger},
         {{QStringLiteral("Ordem <b>já</b> faturada"), {}, MsgIcon::Exclamation}},
         false,
         false,
         false},
        {"GeracaoSemNumeroNemSerie",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // Status OK without number or series: the data request is never sent, only a notice,
             // and the list is still reloaded.
             j.t.transport.reply(QStringLiteral("SP_GERA_NF"), status(QStringLiteral("OK")));
         },
         {},
         {Obs, Est, Ger, Lista},
         {{QStringLiteral(
               "A Nota Fiscal foi gerada, mas a resposta do servidor não informou o número e a série da "
               "Nota Fiscal. Utilize a tela de Reimpressão de Nota Fiscal. "),
           QStringLiteral("Aviso"), MsgIcon::Exclamation}},
         true,
         true,
         false},
        {"DadosNaoCarregaram",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // The data request fails; it appears once in pedidos, unlike the failed generation,
             // and three messages follow, the last saying the NF was generated but not printed.
             j.t.transport.fail(QStringLiteral("sel_gera_nf"));
         },
         {},
         {Obs, Est, Ger, Dados, Lista},
         {{kFalha0005, kTituloFalha, MsgIcon::Critical},
          {QStringLiteral(
               "Houve um problema na transferência dos dados da Nota Fiscal nº 1234. Utilize a tela de "
               "Reimpressão de Nota Fiscal."),
           QStringLiteral("Aviso"), MsgIcon::Exclamation},
          {kNaoImpressa, QStringLiteral("Aviso"), MsgIcon::Information}},
         true,
         true,
         false},
        {"DadosRecusados",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // The data request is refused with a status text: that text is shown without a title,
             // then the not-printed notice.
             j.t.transport.reply(QStringLiteral("sel_gera_nf"),
                                 status(QStringLiteral("NF em processamento")));
         },
         {},
         {Obs, Est, Ger, Dados, Lista},
         {{QStringLiteral("NF em processamento"), {}, MsgIcon::Exclamation},
          {kNaoImpressa, QStringLiteral("Aviso"), MsgIcon::Information}},
         true,
         true,
         false},
        {"SemLayoutParaEmpresa",
         2161,
         3390,
         [](JanelaOFT& j) { caminhoFeliz(j); },
         {},
         {Obs, Est, Ger, Dados, Lista},
         {{QStringLiteral(
               "A Nota Fiscal nº 1234, série 1, foi gerada. Não há layout de impressão de Nota Fiscal "
               "para esta empresa e estabelecimento: ela não foi impressa. "),
           QStringLiteral("Aviso"), MsgIcon::Information}},
         true,
         true,
         false},
        {"ImpressoraRecusou",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // The spooler refuses job number 1; the message quotes the spooler's refusal between
             // the generated and the reprint sentences.
             j.t.spooler.failJobNumber(1);
         },
         {},
         {Obs, Est, Ger, Dados, Lista},
         {{QStringLiteral(
               "A Nota Fiscal nº 1234, série 1, foi gerada, mas a impressão falhou: A impressora recusou "
               "o trabalho 1. Ela pode ser impressa pela tela de Reimpressão de Nota Fiscal. "),
           QStringLiteral("Aviso"), MsgIcon::Information}},
         true,
         true,
         false},
        {"ValorForaDaFaixa",
         100,
         100,
         [](JanelaOFT& j) {
             caminhoFeliz(j);
             // The NF data carries items whose values fall outside the calculable range; the NF
             // still counts as generated, only the printing fails.
             j.t.transport.reply(QStringLiteral("sel_gera_nf"),
                                 zalt::testing::NfDocumentBuilder::comItensForaDaFaixa().xml());
         },
         {},
         {Obs, Est, Ger, Dados, Lista},
         {{QStringLiteral(
               "A Nota Fiscal nº 1234, série 1, foi gerada, mas a impressão falhou: Um valor do "
               "documento está fora da faixa que o sistema consegue calcular. Ela pode ser impressa "
               "pela tela de Reimpressão de Nota Fiscal. "),
           QStringLiteral("Aviso"), MsgIcon::Information}},
         true,
         true,
         false},
    };
    return lista;
}

// The parameterised fixture; each Caso from casos() runs CadaFim once.
class EmissionGeracaoNF : public ::testing::TestWithParam<Caso> {};

TEST_P(EmissionGeracaoNF, CadaFim) {
    const Caso& caso = GetParam();
    JanelaOFT j(caso.empresa, caso.estabelecimento);
    // Only the case name decides whether the window opens with an empty order list, which is how
    // SemOrdemCorrente has no current order.
    const bool semOrdens = std::string(caso.nome) == "SemOrdemCorrente";
    FrmOFT* frm = j.abre(semOrdens ? std::vector<Fields>{} : std::vector<Fields>{ordemFaturamento("5001")});
    // The timer must run before the click, so a case expecting it off proves the click stopped it.
    ASSERT_TRUE(frm->Timer()->isActive());
    caso.prepara(j);

    {
        // The scoped answerer lives only for the click; its string supplies the answers to the
        // alert dialogs, one character per dialog in the order they open.
        RespondeAlertas alertas(caso.alertas);
        frm->cmdSelecionar()->click();
    }

    QStringList esperadas;
    // Each expected query goes through j.url so it takes the same form as the recorded requests
    // and the two lists compare whole.
    for (Pedido p : caso.pedidos)
        esperadas << j.url(url(p, caso.estabelecimento));
    EXPECT_EQ(j.urls(), esperadas);

    // The count is asserted first so the loop never indexes past the recorded boxes; on failure
    // the streamed texts show what was actually shown.
    ASSERT_EQ(j.t.boxes.count(), int(caso.mensagens.size())) << j.t.boxes.texts().join(u'|').toStdString();
    for (std::size_t i = 0; i < caso.mensagens.size(); ++i) {
        const ShownMessage& vista = j.t.boxes.messages()[i];
        EXPECT_EQ(vista.text, caso.mensagens[i].texto);
        EXPECT_EQ(vista.title, caso.mensagens[i].titulo) << vista.text.toStdString();
        EXPECT_EQ(vista.icon, caso.mensagens[i].icone) << vista.text.toStdString();
    }
    // A case expecting a reload needs exactly one; zero or two reloads both fail it.
    EXPECT_EQ(j.recargas() == 1, caso.recarrega);
    EXPECT_EQ(frm->Timer()->isActive(), caso.timerLigado);
    // Whatever the ending, the timer's interval is 60000 ms.
    EXPECT_EQ(frm->Timer()->interval(), 60000);

    // Only ImpressaComObservacaoConfirmada sets imprime, and it uses company 100 and establishment
    // 100, the values passed to imprimeLayoutNF here.
    if (caso.imprime) {
        // What the default layout renders for this NF number is what reached the printer.
        ReplyDocument doc;
        ASSERT_TRUE(doc.load(dadosNF()));
        // A separate spooler receives what the default layout renders for the same document and NF
        // number, independently of the window.
        MemorySpooler esperado;
        DestinoImpressaoNF destino;
        destino.spooler = &esperado;
        ASSERT_EQ(imprimeLayoutNF(LayoutNF::Padrao, doc, QStringLiteral("1234"), 100, 100, destino).estado,
                  ResultadoImpressaoNF::Estado::Impressa);
        // A non-empty expectation keeps the comparison loop from passing vacuously.
        ASSERT_FALSE(esperado.jobs().empty());
        ASSERT_EQ(j.t.spooler.jobs().size(), esperado.jobs().size());
        // Jobs are compared pairwise, name and raw bytes, so order and content must both match.
        for (std::size_t i = 0; i < esperado.jobs().size(); ++i) {
            EXPECT_EQ(j.t.spooler.jobs()[i].documentName, esperado.jobs()[i].documentName);
            EXPECT_EQ(j.t.spooler.jobs()[i].bytes, esperado.jobs()[i].bytes);
        }
    } else {
        EXPECT_TRUE(j.t.spooler.jobs().empty());
    }
}

// The test names come from nome, so each case name must be unique and a valid test-name
// identifier.
INSTANTIATE_TEST_SUITE_P(EmissionFins, EmissionGeracaoNF, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return std::string(info.param.nome);
                         });

// The alert dialogs of the road: confirmation look for the sales observations, notice look
// for the stock shortage.
TEST(EmissionGeracaoNFAlertas, ConfirmacaoEDepoisAvisoDeEstoque) {
    // The default window; the two alert texts and their button sets are what this test checks.
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    caminhoFeliz(j);
    // A two-line observation checks that the line break reaches the dialog's message unchanged.
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"),
                        observacao(QStringLiteral("Linha 1\nLinha 2")));
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Ord_X_Est"),
                        observacao(QStringLiteral("Sem saldo: parafuso")));
    // "S" answers the confirmation and "V" the stock notice, in the order the two dialogs open.
    RespondeAlertas alertas(QStringLiteral("SV"));
    frm->cmdSelecionar()->click();

    ASSERT_EQ(alertas.vistos().size(), 2u);
    EXPECT_EQ(alertas.vistos()[0].legenda, QStringLiteral("Observação do(s) Pedido(s)"));
    EXPECT_EQ(alertas.vistos()[0].mensagem, QStringLiteral("Linha 1\nLinha 2"));
    // The confirmation offers the buttons "OC" while the stock notice offers only "V".
    EXPECT_EQ(alertas.vistos()[0].botoes, QStringLiteral("OC"));
    EXPECT_EQ(alertas.vistos()[1].legenda,
              QStringLiteral("Produto(s) sem saldo no estoque. Favor alimentar o estoque."));
    EXPECT_EQ(alertas.vistos()[1].mensagem, QStringLiteral("Sem saldo: parafuso"));
    EXPECT_EQ(alertas.vistos()[1].botoes, QStringLiteral("V"));
    // Even with the observation confirmed, a stock shortage ends the run before any generation
    // request.
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("SP_GERA_NF")), 0);
}

// While the generation runs the window takes no click: a second press of the generate
// button (here while the observation dialog is open) sends nothing.
TEST(EmissionGeracaoNFAlertas, SegundoCliqueDuranteAGeracaoNaoGeraOutraNota) {
    JanelaOFT j;
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    caminhoFeliz(j);
    j.t.transport.reply(QStringLiteral("Seleciona_Obs_Vnd_X_Ord"), observacao(QStringLiteral("Confirme")));
    bool botaoDesligado = false;
    // click() below blocks inside the alert's modal loop, so this timer, polling every 5 ms, is
    // what acts while the alert is open.
    QTimer cliqueDuplo;
    cliqueDuplo.setInterval(5);
    QObject::connect(&cliqueDuplo, &QTimer::timeout, [&] {
        auto* alerta = qobject_cast<frmMensagemAlerta*>(QApplication::activeModalWidget());
        // Waits until the alert is shown, then stops itself so its actions happen only once.
        if (!alerta || !alerta->isVisible()) return;
        cliqueDuplo.stop();
        botaoDesligado = !frm->cmdSelecionar()->isEnabled();
        frm->cmdSelecionar()->click(); // a click on the greyed button
        // Calling the handler directly covers a click that was queued before the button was
        // greyed.
        frm->cmdSelecionar_Click();    // and the handler itself, as a queued click would run it
        // Ok confirms the observation, so the first click goes on to its single generation.
        alerta->cmdOk()->click();
    });
    cliqueDuplo.start();
    frm->cmdSelecionar()->click();
    EXPECT_TRUE(botaoDesligado);
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("SP_GERA_NF")), 1);
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("Seleciona_Obs_Vnd_X_Ord")), 1);
    // The button is enabled again once the generation run has finished.
    EXPECT_TRUE(frm->cmdSelecionar()->isEnabled());
}

// The page-printer layout draws on the page printer the window was given.
TEST(EmissionGeracaoNFPagina, LayoutDePaginaDesenhaNaImpressoraDePagina) {
    // Copies the recorded calls into the test's list when destroyed, so desenhado is filled only
    // after the window has released the canvas.
    struct CanvasEspiao : zalt::testing::RecordingCanvas {
        explicit CanvasEspiao(QStringList& destino) : destino_(destino) {}
        ~CanvasEspiao() override { destino_ = chamadas; }
        QStringList& destino_;
    };
    // The test relies on this company and establishment pair being served by the page-printer
    // layout.
    JanelaOFT j(2541, 2501);
    FrmOFT* frm = j.abre({ordemFaturamento("5001")});
    caminhoFeliz(j);
    QStringList desenhado;
    int aberturas = 0;
    // Counts how often the window opens a page printer and hands it the spy canvas each time.
    j.t.ctx.abreImpressoraPagina = [&](const QString&, Paper) -> std::unique_ptr<PageCanvas> {
        ++aberturas;
        return std::make_unique<CanvasEspiao>(desenhado);
    };
    frm->cmdSelecionar()->click();
    EXPECT_EQ(aberturas, 1);
    ASSERT_FALSE(desenhado.isEmpty());
    // "end" as the last recorded call shows the drawing was finished.
    EXPECT_EQ(desenhado.last(), QStringLiteral("end"));
    EXPECT_TRUE(j.t.boxes.empty()) << j.t.boxes.texts().join(u'|').toStdString();
    // The page layout draws on the canvas, so nothing goes to the text spooler.
    EXPECT_TRUE(j.t.spooler.jobs().empty());
    EXPECT_EQ(j.recargas(), 1);
    EXPECT_TRUE(frm->Timer()->isActive());
}

} // namespace
} // namespace zalt::test
