// The NF reprint and cancellation window with the fake context: the load of both lists in
// both modes, the search, the reprint (jobs in the memory spooler) and the cancellation, with
// the URLs sent, their keys in order, and the messages.
#include "emission/FrmReImprimeNF.h"

#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"
#include "nf_layouts/Transcricao.h"
#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "shell/MDIMenu.h"
#include "support/ReplyBuilders.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace zalt;
using namespace zalt::test;
using Modo = FrmReImprimeNF::Modo;

namespace {

const QString kFalha = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");

QByteArray seriesPadrao() {
    return recordset({{{"DC_SER_NF", "SERIE UNICA"}, {"CD_SER_NF", " 1 "}},
                      {{"DC_SER_NF", "SERIE|ESPECIAL"}, {"CD_SER_NF", "E"}}});
}

QByteArray motivosPadrao() {
    return recordset({{{"DC_MOT_CAN", "ERRO DE DIGITAÇÃO"}, {"ID_MOT_CAN", " 3 "}},
                      {{"DC_MOT_CAN", "DESISTÊNCIA"}, {"ID_MOT_CAN", "7"}}});
}

Fields notaFiscal(const QString& tipo = QStringLiteral("S"),
                  const QString& data = QStringLiteral("07/01/2009")) {
    return {{"DC_TIP_NF", "VENDA"},
            {"IC_TIP_NF", tipo},
            {"DT_EMS_NF", data},
            {"NM_PES_CPL", "COMERCIAL ANDRADE"}};
}

QByteArray respostaStatus(const QString& status) {
    return statusDocument(QStringLiteral("PRINCIPAL"), status);
}

QByteArray arquivoFonte(const QString& relativo) {
    QFile f(zalt::testing::caminhoFonte(relativo));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Janela {
    explicit Janela(qint32 empresa = 100, qint32 estabelecimento = 100) {
        t.logado(empresa, estabelecimento, QStringLiteral("42"), QStringLiteral("SRV01"));
        menu = std::make_unique<MDIMenu>(t.ctx);
        t.transport.reply(QStringLiteral("SEL_SERIE_NF"), seriesPadrao());
        t.transport.reply(QStringLiteral("SEL_MOT_CAN"), motivosPadrao());
    }
    ~Janela() { menu.reset(); }

    // Opens the window in the mode; the load's requests and messages are kept unless esquece.
    FrmReImprimeNF* abre(Modo modo, bool esquece = true) {
        frm = FrmReImprimeNF::abre(*menu, modo);
        if (esquece) {
            t.transport.clearRecord();
            t.boxes.clear();
        }
        return frm;
    }
    // Chooses the series entry as the user does (the choice event runs).
    void escolheSerie(int i) {
        frm->cboSerie()->setCurrentIndex(i);
        emit frm->cboSerie()->activated(i);
    }
    // A successful search for the number in the first series, then forgets its request.
    void encontra(const QString& numero, const Fields& nota = notaFiscal()) {
        t.transport.reply(QStringLiteral("SEL_NF"), recordset({nota}));
        escolheSerie(0);
        frm->txtNF()->setText(numero);
        frm->cmdPesquisar_Click();
        t.transport.clearRecord();
    }
    QString url(const QString& depoisDaBase) const { return kBaseUrlTeste + depoisDaBase; }
    bool menusNF() const {
        return menu->findChild<QMenu*>(QStringLiteral("mnuNF"))->menuAction()->isEnabled() &&
               menu->findChild<QMenu*>(QStringLiteral("mnuEtiquetas"))->menuAction()->isEnabled();
    }
    QStringList textos(QComboBox* combo) const {
        QStringList l;
        for (int i = 0; i < combo->count(); ++i)
            l << combo->itemText(i) + u'=' + combo->itemData(i).toString();
        return l;
    }

    ContextoTeste t;
    std::unique_ptr<MDIMenu> menu;
    FrmReImprimeNF* frm = nullptr;
};

// --- Keyboard and screen readers --------------------------------------------------------------

// The window's caption stays blank on screen; a screen reader names it, and its frame inside the
// main window, by the mode's title. Esc closes it as "Fechar" does: the main window's menus come
// back.
TEST(EmissionFrmReImprimeNFTeclado, NomeadaPeloTituloDoModoEEscFechaComoFechar) {
    const std::pair<Modo, QString> modos[] = {
        {Modo::Reimpressao, QStringLiteral("Reimpressão de Nota Fiscal")},
        {Modo::Cancelamento, QStringLiteral("Cancelamento de Nota Fiscal")}};
    for (const auto& [modo, titulo] : modos) {
        Janela j;
        j.menu->show();
        QApplication::setActiveWindow(j.menu.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(j.menu.get()));
        FrmReImprimeNF* frm = j.abre(modo);
        QMdiSubWindow* sub = j.menu->mdiArea()->subWindowList().value(0);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(frm->windowTitle(), QStringLiteral(" "));
        EXPECT_EQ(sub->windowTitle(), QStringLiteral(" "));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(frm)->text(QAccessible::Name), titulo);
        QAccessibleInterface* moldura = QAccessible::queryAccessibleInterface(sub);
        EXPECT_EQ(moldura->text(QAccessible::Name), titulo);
        EXPECT_EQ(moldura->role(), QAccessible::Window);
        EXPECT_EQ(moldura->childCount(), 1);
        EXPECT_EQ(moldura->child(0)->object(), frm);

        ASSERT_FALSE(j.menusNF());
        frm->txtNF()->setFocus();
        ASSERT_TRUE(frm->txtNF()->hasFocus());
        QTest::keyClick(frm->txtNF(), Qt::Key_Escape);
        EXPECT_TRUE(esperaAte([&] { return j.menu->mdiArea()->subWindowList().isEmpty(); }));
        EXPECT_TRUE(j.menusNF());
    }
}

// --- Load ---------------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFCarga, OpensInEachModeWithBothListsAndNothingChosen) {
    for (const Modo modo : {Modo::Reimpressao, Modo::Cancelamento}) {
        Janela j;
        EXPECT_TRUE(j.menusNF());
        j.abre(modo, false);
        EXPECT_EQ(j.t.transport.urls(),
                  QStringList({j.url("comando=SEL_SERIE_NF&ServerName=SRV01"),
                               j.url("comando=SEL_MOT_CAN&ID_ETB_ZALT=100&ServerName=SRV01")}));
        EXPECT_TRUE(j.t.boxes.empty());
        const bool cancela = modo == Modo::Cancelamento;
        EXPECT_EQ(j.frm->FrmCancelaNF()->isVisibleTo(j.frm), cancela);
        EXPECT_EQ(j.frm->Label5()->text(), cancela ? QStringLiteral("Cancelamento de Nota Fiscal")
                                                   : QStringLiteral("Reimpressão de Nota Fiscal"));
        EXPECT_EQ(j.frm->windowTitle(), QStringLiteral(" "));
        EXPECT_EQ(j.frm->cmdSelecionar()->accessibleName(), cancela
                                                                ? QStringLiteral("Cancelar a Nota Fiscal")
                                                                : QStringLiteral("Reimprimir a Nota Fiscal"));
        EXPECT_FALSE(j.menusNF());
        const QString blanks(50, u' ');
        EXPECT_EQ(j.textos(j.frm->cboSerie()),
                  QStringList({"SERIE UNICA" + blanks + "|1=1", "SERIE|ESPECIAL" + blanks + "|E=E"}));
        EXPECT_EQ(j.textos(j.frm->CboMot_Can()), QStringList({"ERRO DE DIGITAÇÃO=3", "DESISTÊNCIA=7"}));
        EXPECT_EQ(j.frm->cboSerie()->currentIndex(), -1);
        EXPECT_EQ(j.frm->CboMot_Can()->currentIndex(), -1);
        EXPECT_FALSE(j.frm->OptionReimp(0)->isChecked() || j.frm->OptionReimp(1)->isChecked());
        EXPECT_TRUE(j.frm->notaSelecionada().isEmpty());
        EXPECT_EQ(j.frm->txtNF()->maxLength(), 13);
    }
}

TEST(EmissionFrmReImprimeNFCarga, FailedLoadsLeaveTheWindowOpenWithTheListsAsFarAsFilled) {
    struct Caso {
        const char* nome;
        std::function<void(ScriptedTransport&)> prepara;
        QStringList mensagens;
        int pedidos;
        int series;
        int motivos;
    };
    const Caso casos[] = {
        {"server unreachable",
         [](ScriptedTransport& tr) {
             tr.fail(QStringLiteral("SEL_SERIE_NF"));
             tr.fail(QStringLiteral("SEL_MOT_CAN"));
         },
         {falhaInternet(QStringLiteral("0010")), falhaInternet(QStringLiteral("0011"))},
         2,
         0,
         0},
        {"series failed, reasons loaded",
         [](ScriptedTransport& tr) { tr.fail(QStringLiteral("SEL_SERIE_NF")); },
         {falhaInternet(QStringLiteral("0010"))},
         2,
         0,
         2},
        {"series not a recordset: the load ends silently",
         [](ScriptedTransport& tr) { tr.reply(QStringLiteral("SEL_SERIE_NF"), respostaStatus("OK")); },
         {},
         1,
         0,
         0},
        {"a reason without a whole-number code ends the list",
         [](ScriptedTransport& tr) {
             tr.reply(QStringLiteral("SEL_MOT_CAN"), recordset({{{"DC_MOT_CAN", "A"}, {"ID_MOT_CAN", "1"}},
                                                                {{"DC_MOT_CAN", "B"}, {"ID_MOT_CAN", "x"}},
                                                                {{"DC_MOT_CAN", "C"}, {"ID_MOT_CAN", "3"}}}));
         },
         {},
         2,
         2,
         1},
    };
    for (const Caso& c : casos) {
        Janela j;
        c.prepara(j.t.transport);
        j.abre(Modo::Cancelamento, false);
        EXPECT_EQ(j.t.boxes.texts(), c.mensagens) << c.nome;
        for (const ShownMessage& m : j.t.boxes.messages())
            EXPECT_EQ(m.title, kFalha) << c.nome;
        EXPECT_EQ(j.t.transport.count(), c.pedidos) << c.nome;
        EXPECT_EQ(j.frm->cboSerie()->count(), c.series) << c.nome;
        EXPECT_EQ(j.frm->CboMot_Can()->count(), c.motivos) << c.nome;
        // The window stays usable; nothing is chosen in the lists.
        j.t.boxes.clear();
        j.frm->cmdPesquisar_Click();
        EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Selecione a série da Nota.     ")) << c.nome;
    }
}

// --- Search -------------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFPesquisa, ChecksBeforeSendingNothing) {
    struct Caso {
        int serie;
        const char* numero;
        const char* mensagem;
    };
    for (const Caso& c :
         {Caso{-1, "123", "Selecione a série da Nota.     "}, Caso{0, "", "Digite o Nº Nota !!!    "}}) {
        Janela j;
        j.abre(Modo::Reimpressao);
        if (c.serie >= 0) j.escolheSerie(c.serie);
        j.frm->txtNF()->setText(QString::fromUtf8(c.numero));
        j.frm->cmdPesquisar_Click();
        EXPECT_EQ(j.t.transport.count(), 0) << c.mensagem;
        ASSERT_EQ(j.t.boxes.count(), 1);
        EXPECT_EQ(j.t.boxes.last().text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso"));
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation);
    }
}

TEST(EmissionFrmReImprimeNFPesquisa, FindsTheNotaSendingTheSeriesCodeOfTheChosenEntry) {
    Janela j;
    j.abre(Modo::Cancelamento);
    j.t.transport.reply(QStringLiteral("SEL_NF"),
                        recordset({notaFiscal("S", "2009-01-07T00:00:00"),
                                   {{"DC_TIP_NF", "OUTRA"}, {"NM_PES_CPL", "OUTRO"}}}));
    // The description holds a "|": the code still comes from the entry's data.
    j.escolheSerie(1);
    j.frm->txtNF()->setText(QStringLiteral("0012,5"));
    j.frm->cmdPesquisar_Click();
    EXPECT_EQ(j.t.transport.urls(),
              QStringList(
                  {j.url("comando=SEL_NF&ID_ETB_ZALT=100&ID_NF_TORVO=0012,5&CD_SER_NF=E&ServerName=SRV01")}));
    EXPECT_TRUE(j.t.boxes.empty());
    EXPECT_EQ(j.frm->LblTipoNf()->text(), QStringLiteral("VENDA"));
    EXPECT_EQ(j.frm->LblDtEm()->text(), QStringLiteral("07/01/2009"));
    EXPECT_EQ(j.frm->LBLCliente()->text(), QStringLiteral("COMERCIAL ANDRADE"));
    EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("0012,5"));
    EXPECT_EQ(j.frm->serieSelecionada(), QStringLiteral("E"));
    EXPECT_EQ(j.frm->tipoNotaSelecionada(), QStringLiteral("S"));
}

TEST(EmissionFrmReImprimeNFPesquisa, TheDateIsShownAsDateOnlyWhenItIsOne) {
    const std::pair<const char*, const char*> casos[] = {
        {"07/01/2009", "07/01/2009"},
        {"7/1/2009", "07/01/2009"},
        {"2009-01-07", "07/01/2009"},
        {"2009-01-07T13:45:00", "07/01/2009"},
        {"07/01/2009 13:45:00", "07/01/2009"},
        {"31/02/2009", "31/02/2009"},
        {"ontem", "ontem"},
        {"", ""},
    };
    Janela j;
    j.abre(Modo::Reimpressao);
    for (const auto& [recebida, mostrada] : casos) {
        j.encontra(QStringLiteral("1"), notaFiscal("S", QString::fromUtf8(recebida)));
        EXPECT_EQ(j.frm->LblDtEm()->text(), QString::fromUtf8(mostrada)) << recebida;
    }
}

TEST(EmissionFrmReImprimeNFPesquisa, FailedSearchesSayWhyAndChangeNothing) {
    struct Caso {
        const char* nome;
        std::function<void(ScriptedTransport&)> prepara;
        QStringList mensagens;
        QString titulo; // of the last message
    };
    const QString falhou = QStringLiteral("Houve um problema na Pesquisa da Nota Fiscal !!!");
    const Caso casos[] = {
        {"not loaded",
         [](ScriptedTransport& tr) { tr.fail(QStringLiteral("SEL_NF")); },
         {falhaInternet(QStringLiteral("0007")), falhou},
         QStringLiteral("Aviso")},
        {"no row",
         [](ScriptedTransport& tr) { tr.reply(QStringLiteral("SEL_NF"), recordset({})); },
         {QStringLiteral("Nota Fiscal não encontrada ou Cancelada !!!    ")},
         QStringLiteral("Aviso")},
        {"a refusal instead of a recordset",
         [](ScriptedTransport& tr) {
             tr.reply(QStringLiteral("SEL_NF"), respostaStatus("Sessão expirada."));
         },
         {QStringLiteral("Sessão expirada.")},
         QString()},
        {"a status document with OK instead of a recordset",
         [](ScriptedTransport& tr) { tr.reply(QStringLiteral("SEL_NF"), respostaStatus("OK")); },
         {falhou},
         QStringLiteral("Aviso")},
        {"a proxy's page: not loaded",
         [](ScriptedTransport& tr) { tr.reply(QStringLiteral("SEL_NF"), proxySignInPage()); },
         {falhaInternet(QStringLiteral("0007")), falhou},
         QStringLiteral("Aviso")},
    };
    for (const Caso& c : casos) {
        Janela j;
        j.abre(Modo::Cancelamento);
        j.encontra(QStringLiteral("55"), notaFiscal("D"));
        c.prepara(j.t.transport);
        j.t.boxes.clear();
        j.frm->cmdPesquisar_Click();
        EXPECT_EQ(j.t.boxes.texts(), c.mensagens) << c.nome;
        EXPECT_EQ(j.t.boxes.last().title, c.titulo) << c.nome;
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation) << c.nome;
        // What the last successful search found is still there, and the window still works.
        EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("55")) << c.nome;
        EXPECT_EQ(j.frm->LBLCliente()->text(), QStringLiteral("COMERCIAL ANDRADE")) << c.nome;
        EXPECT_FALSE(j.frm->OptionReimp(0)->isEnabled()) << c.nome;
        EXPECT_TRUE(j.frm->cmdPesquisar()->isEnabled() && j.frm->cmdSelecionar()->isEnabled()) << c.nome;
        j.encontra(QStringLiteral("56"));
        EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("56")) << c.nome;
    }
}

TEST(EmissionFrmReImprimeNFPesquisa, ChangingTheNumberOrTheSeriesForgetsTheNota) {
    for (const bool trocaSerie : {false, true}) {
        Janela j;
        j.abre(Modo::Cancelamento);
        j.encontra(QStringLiteral("55"));
        j.frm->OptionReimp(1)->setChecked(true);
        j.frm->CboMot_Can()->setCurrentIndex(0);
        if (trocaSerie)
            j.escolheSerie(1);
        else
            digita(j.frm->txtNF(), QStringLiteral("6"));
        EXPECT_TRUE(j.frm->notaSelecionada().isEmpty());
        EXPECT_TRUE(j.frm->serieSelecionada().isEmpty());
        EXPECT_TRUE(j.frm->LBLCliente()->text().isEmpty());
        EXPECT_TRUE(j.frm->LblTipoNf()->text().isEmpty());
        EXPECT_TRUE(j.frm->LblDtEm()->text().isEmpty());
        EXPECT_FALSE(j.frm->OptionReimp(0)->isChecked() || j.frm->OptionReimp(1)->isChecked());
        EXPECT_EQ(j.frm->CboMot_Can()->currentIndex(), -1);
        EXPECT_EQ(j.frm->txtNF()->text(), trocaSerie ? QStringLiteral("55") : QStringLiteral("556"));
        j.frm->cmdSelecionar_Click();
        EXPECT_EQ(j.t.boxes.last().text,
                  QStringLiteral("Preencha o campo Nro da NF e a série e clique em pesquisar!!!"));
        EXPECT_EQ(j.t.transport.count(), 0);
    }
}

TEST(EmissionFrmReImprimeNFPesquisa, TheNumberBoxTakesDigitsAndTheCommaOnly) {
    Janela j;
    j.abre(Modo::Reimpressao);
    digita(j.frm->txtNF(), QStringLiteral("1a2,-3"));
    enter(j.frm->txtNF());
    EXPECT_EQ(j.frm->txtNF()->text(), QStringLiteral("12,3"));
    EXPECT_EQ(j.t.beeper.count(), 3); // "a", "-" and Enter
    EXPECT_EQ(j.frm->txtNF()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// --- Carry out ----------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFExecuta, ChecksBeforeSendingNothing) {
    struct Caso {
        const char* nome;
        std::function<void(Janela&)> prepara;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"no series", [](Janela& j) { j.frm->txtNF()->setText("1"); }, "Selecione a série da Nota "},
        {"no number", [](Janela& j) { j.escolheSerie(0); }, "Digite o Nº Nota !!!"},
        {"no search",
         [](Janela& j) {
             j.escolheSerie(0);
             j.frm->txtNF()->setText("1");
         },
         "Preencha o campo Nro da NF e a série e clique em pesquisar!!!"},
        {"cancel without type",
         [](Janela& j) {
             j.encontra("1");
             j.frm->CboMot_Can()->setCurrentIndex(0);
         },
         "Selecione o Tipo de Cancelamento !!!"},
        {"cancel without reason",
         [](Janela& j) {
             j.encontra("1");
             j.frm->OptionReimp(0)->setChecked(true);
         },
         "Selecione o Motivo do Cancelamento !!!"},
    };
    for (const Caso& c : casos) {
        Janela j;
        j.abre(Modo::Cancelamento);
        c.prepara(j);
        j.t.boxes.clear();
        j.frm->cmdSelecionar_Click();
        EXPECT_EQ(j.t.transport.count(), 0) << c.nome;
        ASSERT_EQ(j.t.boxes.count(), 1) << c.nome;
        EXPECT_EQ(j.t.boxes.last().text, QString::fromUtf8(c.mensagem)) << c.nome;
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso")) << c.nome;
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation) << c.nome;
    }
}

// --- Reprint ------------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFReimpressao, PrintsTheNotaOnTheCompanysLayoutEachTimeAsked) {
    Janela j;
    j.abre(Modo::Reimpressao);
    j.t.transport.reply(QStringLiteral("sel_gera_nf"),
                        arquivoFonte(QStringLiteral("tests/fixtures/nf/nf-venda-cnpj-2-parcelas.xml")));
    j.encontra(QStringLiteral("4711"));
    j.frm->cmdSelecionar_Click();
    EXPECT_EQ(j.t.transport.urls(),
              QStringList({j.url(
                  "comando=sel_gera_nf&ID_ETB_ZALT=100&ID_NF_TORVO=4711&CD_SER_NF=1&ServerName=SRV01")}));
    EXPECT_TRUE(j.t.boxes.empty()) << j.t.boxes.last().text.toStdString();
    // The default layout's jobs, byte for byte as its golden transcript.
    EXPECT_EQ(zalt::testing::comparaComGolden(QStringLiteral("Padrao-venda-cnpj-2-parcelas.txt"),
                                              zalt::testing::transcreve(j.t.spooler.jobs())),
              QString());
    const auto primeira = j.t.spooler.jobs();
    // The window keeps its state: the same nota prints again with a fresh request.
    j.frm->cmdSelecionar_Click();
    EXPECT_EQ(j.t.transport.countOf(QStringLiteral("sel_gera_nf")), 2);
    ASSERT_EQ(j.t.spooler.jobs().size(), 2 * primeira.size());
    EXPECT_EQ(j.t.spooler.jobs().back().bytes, primeira.back().bytes);
    EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("4711"));
}

TEST(EmissionFrmReImprimeNFReimpressao, EndsWithoutPrinting) {
    struct Caso {
        const char* nome;
        qint32 empresa;
        qint32 estabelecimento;
        std::function<void(ContextoTeste&)> prepara;
        QStringList mensagens;
        QString titulo;
        MsgIcon icone;
    };
    const QByteArray nf = arquivoFonte(QStringLiteral("tests/fixtures/nf/nf-venda-cnpj-2-parcelas.xml"));
    const auto responde = [nf](ContextoTeste& t) { t.transport.reply(QStringLiteral("sel_gera_nf"), nf); };
    const Caso casos[] = {
        {"not loaded",
         100,
         100,
         [](ContextoTeste& t) { t.transport.fail(QStringLiteral("sel_gera_nf")); },
         {falhaInternet(QStringLiteral("0008")),
          QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal !!!")},
         QStringLiteral("Aviso"),
         MsgIcon::Exclamation},
        {"refused",
         100,
         100,
         [](ContextoTeste& t) {
             t.transport.reply(QStringLiteral("sel_gera_nf"),
                               respostaStatus("Nota Fiscal 77 não encontrada."));
         },
         {QStringLiteral("Nota Fiscal 77 não encontrada.")},
         QString(),
         MsgIcon::Exclamation},
        {"no status",
         100,
         100,
         [](ContextoTeste& t) { t.transport.reply(QStringLiteral("sel_gera_nf"), respostaStatus({})); },
         {QStringLiteral("Houve um problema na transferência dos dados da Nota Fiscal nº 77. ")},
         QString(),
         MsgIcon::Exclamation},
        {"company 2161 outside its establishments: nothing printed, nothing said",
         2161,
         9999,
         responde,
         {},
         QString(),
         MsgIcon::None},
        {"printer refused the job",
         100,
         100,
         [responde](ContextoTeste& t) {
             responde(t);
             t.spooler.failAll(true);
         },
         {QStringLiteral(
             "A Nota Fiscal nº 77 não foi impressa: A impressora recusou o trabalho 1.")}, // the spooler's
                                                                                           // reason
         QStringLiteral("Aviso"),
         MsgIcon::Information},
        {"two items whose weights and values are out of range",
         100,
         100,
         [](ContextoTeste& t) {
             t.transport.reply(QStringLiteral("sel_gera_nf"),
                               zalt::testing::NfDocumentBuilder::comItensForaDaFaixa().xml());
         },
         {QStringLiteral(
             "A Nota Fiscal nº 77 não foi impressa: Um valor do documento está fora da faixa que o "
             "sistema consegue calcular.")},
         QStringLiteral("Aviso"),
         MsgIcon::Information},
    };
    for (const Caso& c : casos) {
        Janela j(c.empresa, c.estabelecimento);
        j.abre(Modo::Reimpressao);
        c.prepara(j.t);
        j.encontra(QStringLiteral("77"));
        j.frm->cmdSelecionar_Click();
        EXPECT_EQ(j.t.transport.countOf(QStringLiteral("sel_gera_nf")), 1) << c.nome;
        EXPECT_EQ(j.t.boxes.texts(), c.mensagens) << c.nome;
        if (!c.mensagens.isEmpty()) {
            EXPECT_EQ(j.t.boxes.last().title, c.titulo) << c.nome;
            EXPECT_EQ(j.t.boxes.last().icon, c.icone) << c.nome;
        }
        EXPECT_TRUE(j.t.spooler.jobs().empty()) << c.nome;
        EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("77")) << c.nome;
    }
}

// --- Cancellation -------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFCancelamento, CancelsWithoutAskingAndForgetsTheNota) {
    struct Caso {
        int opcao;
        const char* tipoCan;
    };
    for (const Caso c : {Caso{0, "C"}, Caso{1, "S"}}) {
        Janela j;
        j.abre(Modo::Cancelamento);
        j.t.transport.reply(QStringLiteral("sp_can_nf"), respostaStatus("OK"));
        j.encontra(QStringLiteral("0055"));
        j.frm->OptionReimp(c.opcao)->setChecked(true);
        j.frm->CboMot_Can()->setCurrentIndex(0);
        j.frm->cmdSelecionar_Click();
        EXPECT_EQ(
            j.t.transport.urls(),
            QStringList({j.url(QStringLiteral("comando=sp_can_nf&ID_ETB_ZALT=100&IC_TIP_NF=S&ID_NF_TORVO=0055"
                                              "&CD_SER_NF=1&id_mot_can=3&id_pes_usu=42&Tipo_Can=") +
                               c.tipoCan + QStringLiteral("&ServerName=SRV01"))}));
        ASSERT_EQ(j.t.boxes.count(), 1); // no confirmation question
        EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Nota fiscal cancelada com sucesso"));
        EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("Aviso"));
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Information);
        EXPECT_TRUE(j.frm->notaSelecionada().isEmpty());
        EXPECT_TRUE(j.frm->LBLCliente()->text().isEmpty());
        EXPECT_FALSE(j.frm->OptionReimp(c.opcao)->isChecked());
        EXPECT_EQ(j.frm->CboMot_Can()->currentIndex(), -1);
        EXPECT_EQ(j.frm->txtNF()->text(), QStringLiteral("0055"));
        EXPECT_EQ(j.frm->cboSerie()->currentIndex(), 0);
        // Searching again finds nothing on this server.
        j.t.transport.reply(QStringLiteral("SEL_NF"), recordset({}));
        j.frm->cmdPesquisar_Click();
        EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Nota Fiscal não encontrada ou Cancelada !!!    "));
    }
}

TEST(EmissionFrmReImprimeNFCancelamento, TypeDLocksTheOptionsAsTheyWere) {
    Janela j;
    j.abre(Modo::Cancelamento);
    j.t.transport.reply(QStringLiteral("sp_can_nf"), respostaStatus("OK"));
    // Found with no option chosen: both locked, and the cancellation cannot go on.
    j.encontra(QStringLiteral("9"), notaFiscal("D"));
    EXPECT_FALSE(j.frm->OptionReimp(0)->isEnabled());
    EXPECT_FALSE(j.frm->OptionReimp(1)->isEnabled());
    j.frm->CboMot_Can()->setCurrentIndex(1);
    j.frm->cmdSelecionar_Click();
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Selecione o Tipo de Cancelamento !!!"));
    EXPECT_EQ(j.t.transport.count(), 0);

    // An option chosen before the search stays chosen, locked, and the cancellation uses it.
    j.encontra(QStringLiteral("10"));
    EXPECT_TRUE(j.frm->OptionReimp(1)->isEnabled());
    j.frm->OptionReimp(1)->setChecked(true);
    j.t.transport.reply(QStringLiteral("SEL_NF"), recordset({notaFiscal("D")}));
    j.frm->cmdPesquisar_Click();
    EXPECT_FALSE(j.frm->OptionReimp(1)->isEnabled());
    EXPECT_TRUE(j.frm->OptionReimp(1)->isChecked());
    j.frm->CboMot_Can()->setCurrentIndex(1);
    j.t.transport.clearRecord();
    j.frm->cmdSelecionar_Click();
    ASSERT_EQ(j.t.transport.count(), 1);
    EXPECT_EQ(ScriptedTransport::valueOf(j.t.transport.url(0), QStringLiteral("IC_TIP_NF")),
              QStringLiteral("D"));
    EXPECT_EQ(ScriptedTransport::valueOf(j.t.transport.url(0), QStringLiteral("Tipo_Can")),
              QStringLiteral("S"));
    EXPECT_EQ(ScriptedTransport::valueOf(j.t.transport.url(0), QStringLiteral("id_mot_can")),
              QStringLiteral("7"));
    // Any other type frees them again.
    j.encontra(QStringLiteral("10"));
    EXPECT_TRUE(j.frm->OptionReimp(0)->isEnabled() && j.frm->OptionReimp(1)->isEnabled());
}

TEST(EmissionFrmReImprimeNFCancelamento, AFailedCancellationKeepsTheNota) {
    struct Caso {
        const char* nome;
        std::function<void(ScriptedTransport&)> prepara;
        QStringList mensagens;
        QString titulo;
    };
    const Caso casos[] = {
        {"not loaded",
         [](ScriptedTransport& tr) { tr.fail(QStringLiteral("sp_can_nf")); },
         {falhaInternet(QStringLiteral("0009")),
          QStringLiteral("Favor verificar se a Nota Fiscal foi cancelada. ")},
         QStringLiteral("Aviso")},
        {"refused",
         [](ScriptedTransport& tr) {
             tr.reply(QStringLiteral("sp_can_nf"), respostaStatus("NF já cancelada."));
         },
         {QStringLiteral("NF já cancelada.")},
         QString()},
        {"no status",
         [](ScriptedTransport& tr) { tr.reply(QStringLiteral("sp_can_nf"), respostaStatus({})); },
         {QStringLiteral("Houve um problema no Cancelamento da Nota Fiscal nº 55. ")},
         QString()},
    };
    for (const Caso& c : casos) {
        Janela j;
        j.abre(Modo::Cancelamento);
        j.encontra(QStringLiteral("55"));
        j.frm->OptionReimp(0)->setChecked(true);
        j.frm->CboMot_Can()->setCurrentIndex(1);
        c.prepara(j.t.transport);
        j.frm->cmdSelecionar_Click();
        EXPECT_EQ(j.t.boxes.texts(), c.mensagens) << c.nome;
        EXPECT_EQ(j.t.boxes.last().title, c.titulo) << c.nome;
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Exclamation) << c.nome;
        EXPECT_EQ(j.frm->notaSelecionada(), QStringLiteral("55")) << c.nome;
        EXPECT_TRUE(j.frm->OptionReimp(0)->isChecked()) << c.nome;
        EXPECT_EQ(j.frm->CboMot_Can()->currentIndex(), 1) << c.nome;
        EXPECT_FALSE(j.frm->LBLCliente()->text().isEmpty()) << c.nome;
    }
}

// --- Close --------------------------------------------------------------------------------

TEST(EmissionFrmReImprimeNFFechar, OnlyTheCloseButtonClosesAndGivesTheMenusBack) {
    Janela j;
    QPointer<FrmReImprimeNF> frm = j.abre(Modo::Reimpressao);
    ASSERT_EQ(j.menu->mdiArea()->subWindowList().size(), 1);
    j.menu->mdiArea()->subWindowList().first()->close(); // the system's close is refused
    QCoreApplication::processEvents();
    EXPECT_TRUE(frm);
    EXPECT_FALSE(j.menusNF());

    frm->CmdFechar()->click();
    EXPECT_TRUE(esperaAte([&] { return frm.isNull(); }));
    EXPECT_TRUE(j.menusNF());

    // Opening again asks for both lists again.
    j.abre(Modo::Cancelamento, false);
    EXPECT_EQ(j.t.transport.commands(), QStringList({"SEL_SERIE_NF", "SEL_MOT_CAN"}));
    EXPECT_EQ(j.frm->cboSerie()->count(), 2);
}

// --- Keyboard and screen readers ---------------------------------------------------------

// What a screen reader gets from the three result fields: the caption as name, the value shown
// as value and as text, read-only; empty before a search and after the nota is forgotten.
TEST(EmissionFrmReImprimeNFAcessivel, ResultFieldsGiveTheirCaptionAsNameAndTheirValue) {
    Janela j;
    j.abre(Modo::Cancelamento);
    const struct {
        QLabel* campo;
        const char* nome;
        const char* valor;
    } casos[] = {{j.frm->LBLCliente(), "Cliente", "COMERCIAL ANDRADE"},
                 {j.frm->LblTipoNf(), "Tipo NF", "VENDA"},
                 {j.frm->LblDtEm(), "Dt.Emissão", "07/01/2009"}};
    auto confere = [&](bool encontrada, const char* quando) {
        for (const auto& caso : casos) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(caso.campo);
            ASSERT_NE(a, nullptr) << caso.nome;
            const QString valor = encontrada ? QString::fromUtf8(caso.valor) : QString();
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(caso.nome)) << quando;
            EXPECT_EQ(a->text(QAccessible::Value), valor) << caso.nome << ' ' << quando;
            EXPECT_TRUE(a->state().readOnly) << caso.nome;
            QAccessibleTextInterface* texto = a->textInterface();
            ASSERT_NE(texto, nullptr) << caso.nome;
            EXPECT_EQ(texto->characterCount(), valor.size()) << caso.nome << ' ' << quando;
            EXPECT_EQ(texto->text(0, texto->characterCount()), valor) << caso.nome << ' ' << quando;
        }
    };
    confere(false, "antes da pesquisa");
    j.encontra(QStringLiteral("4689"), notaFiscal("S", "2009-01-07"));
    confere(true, "depois da pesquisa");
    j.frm->txtNF()->setText(QStringLiteral("4690"));
    confere(false, "número mudado");
}

// The whole reprint by keyboard: number, Tab, series by arrow, Tab, Enter searches, Tab,
// Enter reprints, Tab, Space closes.
TEST(EmissionFrmReImprimeNFAcessivel, ReprintsByKeyboardAlone) {
    Janela j;
    j.menu->show();
    QApplication::setActiveWindow(j.menu.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.menu.get()));
    QPointer<FrmReImprimeNF> frm = j.abre(Modo::Reimpressao);
    j.t.transport.reply(QStringLiteral("SEL_NF"), recordset({notaFiscal()}));
    j.t.transport.reply(QStringLiteral("sel_gera_nf"), respostaStatus(QStringLiteral("Sem dados")));
    ASSERT_TRUE(esperaAte([&] { return frm->txtNF()->hasFocus(); }));

    auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    QTest::keyClicks(frm->txtNF(), "4689");
    tab();
    ASSERT_EQ(QApplication::focusWidget(), frm->cboSerie());
    QTest::keyClick(frm->cboSerie(), Qt::Key_Down);
    EXPECT_EQ(frm->cboSerie()->currentIndex(), 0);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), frm->cmdPesquisar());
    QTest::keyClick(frm->cmdPesquisar(), Qt::Key_Return);
    EXPECT_EQ(j.t.transport.commands(), QStringList{"SEL_NF"});
    EXPECT_EQ(frm->notaSelecionada(), QStringLiteral("4689"));
    tab();
    ASSERT_EQ(QApplication::focusWidget(), frm->cmdSelecionar());
    QTest::keyClick(frm->cmdSelecionar(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(j.t.transport.commands(), QStringList({"SEL_NF", "sel_gera_nf"}));
    EXPECT_EQ(j.t.boxes.texts(), QStringList{"Sem dados"});
    tab();
    ASSERT_EQ(QApplication::focusWidget(), frm->CmdFechar());
    QTest::keyClick(frm->CmdFechar(), Qt::Key_Space);
    EXPECT_TRUE(esperaAte([&] { return frm.isNull(); }));
}

} // namespace
