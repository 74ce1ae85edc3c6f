// The bank-slip search window with the fake context: combos, the search and its refusals, the
// grid, the header tick, the slip-number box, printing from the grid and the customer hand-back.
#include "BoletoTeste.h"
#include "finance/FrmPesqCliente.h"
#include "finance/PesquisaClientes.h"
#include "finance/frmPesqBoleto.h"
#include "platform/QtPlatform.h"
#include "platform/QtWaitNotice.h"
#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "shell/LeitorDeTela.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

// Each test starts with a logged-in fake context and the window already open. The replies for
// branches and portfolios are registered before the window is built, because building it sends
// those two requests (the first test checks exactly that).
class BoletoJanela : public ::testing::Test {
protected:
    void SetUp() override {
        // User code "10001" is what later appears as UserCode and ID_PES_USU in the requests.
        t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
        // The window adds "<-TODAS->" with data 0 ahead of these two branches, giving three
        // entries.
        t.transport.reply(QStringLiteral("sel_filiais"),
                          recordset({{{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP MATRIZ"}},
                                     {{"ID_ETB_ZALT", "5281"}, {"SG_FIL", "CAMPINAS"}}}));
        // Behind the "--------" entry at index 0, index 1 carries id 1001 and index 2 carries id
        // 1002.
        t.transport.reply(
            QStringLiteral("sel_carteira"),
            recordset({{{"ID_CRT_COB", "1001"}, {"DC_CRT_COB", "COBRANÇA SIMPLES - CARTEIRA 57"}},
                       {{"ID_CRT_COB", "1002"}, {"DC_CRT_COB", "COBRANÇA REGISTRADA - CARTEIRA 101"}}}));
        // This is the portfolio detail used when slips are printed; its agency and account match
        // what the printout tests use.
        t.transport.reply(QStringLiteral("sel_carteira_cob"),
                          respostaCarteira(QStringLiteral("1001"), QStringLiteral("1084"),
                                           QStringLiteral("57"), QStringLiteral("1234"),
                                           QStringLiteral("567890")));
        // Each marking command answers OK, so printing succeeds unless a test queues a refusal
        // first.
        for (const QString& c : comandosMarcacao())
            t.transport.reply(c, respostaOk());
        frm = std::make_unique<frmPesqBoleto>(t.ctx);
        frm->show();
        frm->activateWindow();
        // Lets the show and activation events arrive before a test checks focus or activity.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window is destroyed before the context's customer search is reset.
        frm.reset();
        t.ctx.pesquisaClientes.reset();
    }
    // Dates and portfolio as a user fills them, then the search with the reply given.
    void pesquisa(const std::vector<Fields>& resposta) {
        t.transport.reply(QStringLiteral("sel_boleto"), recordset(resposta));
        data(frm->txtDtEmsDe(), "01122009");
        data(frm->txtDtVncAte(), "310110");
        frm->cboCartCob()->setCurrentIndex(1);
        frm->cmdPesquisar_Click();
    }

    // The digits typed into a date box, completed when the focus leaves it.
    void data(CaixaData* caixa, const char* digitos) {
        caixa->setFocus();
        // Selecting all makes the typed digits replace any earlier date.
        caixa->selectAll();
        digita(caixa, QLatin1String(digitos));
        // Moving the focus away is what completes the date, and processEvents delivers that focus
        // change.
        frm->cmdVoltar()->setFocus();
        QApplication::processEvents();
    }

    ContextoTeste t;
    std::unique_ptr<frmPesqBoleto> frm;
};

TEST_F(BoletoJanela, OpeningLoadsBranchesThenPortfoliosWithIdsAsItemData) {
    // Exactly two requests are sent at opening, branches then portfolios.
    ASSERT_EQ(t.transport.commands(), (QStringList{"sel_filiais", "sel_carteira"}));
    // Only the branch request carries UserCode.
    EXPECT_EQ(ScriptedTransport::keysOf(t.transport.url(0)),
              (QStringList{"comando", "ID_EMP_ZALT", "UserCode", "ServerName"}));
    EXPECT_EQ(s(ScriptedTransport::valueOf(t.transport.url(0), "UserCode")), "10001");
    EXPECT_EQ(ScriptedTransport::keysOf(t.transport.url(1)),
              (QStringList{"comando", "ID_EMP_ZALT", "ServerName"}));
    ASSERT_EQ(frm->cboFilial()->count(), 3);
    EXPECT_EQ(s(frm->cboFilial()->itemText(0)), "<-TODAS->");
    EXPECT_EQ(frm->cboFilial()->itemData(0).toLongLong(), 0);
    EXPECT_EQ(frm->cboFilial()->itemData(2).toLongLong(), 5281);
    ASSERT_EQ(frm->cboCartCob()->count(), 3);
    EXPECT_EQ(s(frm->cboCartCob()->itemText(0)), "--------");
    EXPECT_EQ(frm->cboCartCob()->itemData(1).toLongLong(), 1001);
    EXPECT_EQ(frm->cboCartCob()->currentIndex(), 0);

    // A failed reload keeps what the combo had.
    t.transport.fail(QStringLiteral("sel_carteira"));
    frm->Carrega_Cart_Cobranca();
    EXPECT_EQ(frm->cboCartCob()->count(), 3);
    EXPECT_TRUE(t.boxes.last().text.startsWith(QStringLiteral("ERRO    Zalt0009 - ")));

    // So does a refusal in place of the list, which shows the server's text.
    const QString recusa = QStringLiteral("Sessão inválida ou expirada. Efetue o login novamente.");
    // A status document in place of a recordset is a refusal: its text is shown as is, with the
    // exclamation icon, and the branch list stays as it was.
    t.transport.reply(QStringLiteral("sel_filiais"), statusDocument(QStringLiteral("PRINCIPAL"), recusa));
    frm->Carrega_CboFilial();
    EXPECT_EQ(frm->cboFilial()->count(), 3);
    EXPECT_EQ(frm->cboFilial()->itemData(2).toLongLong(), 5281);
    EXPECT_EQ(s(t.boxes.last().text), s(recusa));
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
}

TEST_F(BoletoJanela, SearchRefusesMissingFieldsInOrderAndSendsNothing) {
    const int antes = t.transport.count();
    // The fields are checked in order, and each click reports only the first one missing. setText
    // fills a box directly, without the digit completion.
    frm->cmdPesquisar_Click();
    EXPECT_EQ(s(t.boxes.last().text), "Data Emissão De é Obrigatório.     ");
    frm->txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    frm->cmdPesquisar_Click();
    EXPECT_EQ(s(t.boxes.last().text), "Data de Vencimento Obrigatória.     ");
    frm->txtDtVncAte()->setText(QStringLiteral("31/01/2010"));
    frm->cmdPesquisar_Click();
    EXPECT_EQ(s(t.boxes.last().text), "Carteira Cobrança é um campo obrigatório.     ");
    // All three refusals share the same title and the information icon.
    for (const ShownMessage& m : t.boxes.messages()) {
        EXPECT_EQ(s(m.title), "ZAlt");
        EXPECT_EQ(m.icon, MsgIcon::Information);
    }
    // None of the refusals sent a request.
    EXPECT_EQ(t.transport.count(), antes);
}

TEST_F(BoletoJanela, SearchSendsTheFiltersInOrderAndFillsTheGrid) {
    pesquisa(
        {linhaBoleto({{"PES_JUR", "0"}, {"NR_CGC_CPL", "1234567890"}, {"DC_REF_REC", "Aluguel"}}),
         linhaBoleto({{"TIPO_DOCTO", "DOCTO_RECEBER"}, {"ID_NR_CTL", "5501"}, {"VL_PRN_DOC", "1234567.5"}})});
    const QString url = t.transport.lastUrl();
    // The filter keys are compared in their exact order.
    EXPECT_EQ(
        ScriptedTransport::keysOf(url),
        (QStringList{"comando", "ID_EMP_ZALT", "ID_PES_CLI", "ID_ETB_ZALT", "ID_CRT_COB", "DT_VNC_DE",
                     "DT_VNC_ATE", "DT_EMS_DE", "DT_EMS_ATE", "ID_PES_USU", "IC_INC_CAR", "ServerName"}));
    // No customer was chosen and the branch stayed on "<-TODAS->", so both are sent empty.
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "ID_PES_CLI")), "");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "ID_ETB_ZALT")), "");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "ID_CRT_COB")), "1001");
    // The due-from box was never filled, so it is sent empty; only the filled dates carry values.
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "DT_VNC_DE")), "");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "DT_VNC_ATE")), "31/01/2010");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "DT_EMS_DE")), "01/12/2009");
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "ID_PES_USU")), "10001");
    // "N" is sent while the include box is unticked.
    EXPECT_EQ(s(ScriptedTransport::valueOf(url, "IC_INC_CAR")), "N");

    QTableWidget* g = frm->sprDados();
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->columnCount(), 14);
    for (int c = 0; c < g->columnCount(); ++c)
        EXPECT_FALSE(g->isColumnHidden(c)) << c; // the data the printout needs are fields of the row
    EXPECT_EQ(s(g->horizontalHeaderItem(11)->text()), "Estado");
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Unchecked);
    // PES_JUR "0" makes the row person F, so the ten digits print as a CPF with a leading zero;
    // row 1 keeps the default and shows a CNPJ.
    EXPECT_EQ(s(g->item(0, 12)->text()), "012.345.678-90");
    EXPECT_EQ(s(g->item(1, 12)->text()), "12.345.678/0001-90");
    // 1234567.5 is shown with thousands dots and two decimals, as "1.234.567,50".
    EXPECT_EQ(s(g->item(1, 8)->text()), "1.234.567,50");
    // documento(i) is the row's document as read, the one printing uses.
    EXPECT_EQ(s(frm->documento(0).tipoPessoa), "F");
    EXPECT_EQ(s(frm->documento(0).idNrCtl), "");
    EXPECT_EQ(s(frm->documento(0).icRefRec), "Aluguel");
    EXPECT_EQ(s(frm->documento(1).idNrCtl), "5501");
    EXPECT_EQ(s(frm->documento(1).icRefRec), "");

    // A search without documents empties the grid and says so.
    pesquisa({});
    // A search that finds nothing empties the grid instead of keeping the earlier rows.
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_EQ(s(t.boxes.last().text), "Não foi encontrado nenhum documento para esta pesquisa. ");
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
}

TEST_F(BoletoJanela, ARefusedSearchShowsTheServersTextAndKeepsTheGrid) {
    pesquisa({linhaBoleto({{"NR_DOC", "A-1"}}), linhaBoleto({{"NR_DOC", "B-2"}})});
    // Row 1 is ticked before the refusal, to show that ticks survive it.
    frm->marca(1, true);
    // The date is named as the user sees its box, not by the request key.
    const QString recusa =
        QStringLiteral("Data inválida no parâmetro DT_EMS_ATE: informe a data como dd/mm/aaaa.");
    t.transport.reply(QStringLiteral("sel_boleto"), statusDocument(QStringLiteral("PRINCIPAL"), recusa));
    frm->txtDtEmsAte()->setText(QStringLiteral("99/99/9999"));
    frm->cmdPesquisar_Click();
    // The request key DT_EMS_ATE in the server's text is replaced by the quoted label of its box,
    // and the focus goes to that box.
    EXPECT_EQ(s(t.boxes.last().text),
              "Data inválida no parâmetro \"Data Emissão Até\": informe a data como dd/mm/aaaa.");
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(QApplication::focusWidget(), frm->txtDtEmsAte());
    ASSERT_EQ(frm->sprDados()->rowCount(), 2);
    EXPECT_EQ(s(frm->documento(1).numeroDocumento), "B-2");
    EXPECT_TRUE(frm->marcada(1));
}

TEST_F(BoletoJanela, HeaderOfTheTickColumnTicksOrUnticksAllByTheLastRow) {
    pesquisa({linhaBoleto(), linhaBoleto(), linhaBoleto()});
    // Row 2 is the last row and is ticked, so the next header click unticks every row.
    frm->marca(2, true);
    frm->sprDados_HeaderClick(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frm->marcada(i)) << i;
    frm->marca(0, true);
    // Now the last row is unticked (only row 0 was ticked), so the click ticks all three.
    frm->sprDados_HeaderClick(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frm->marcada(i)) << i;
    // Only column 0's header acts; column 3 leaves the ticks unchanged.
    frm->sprDados_HeaderClick(3); // other headers do nothing
    EXPECT_TRUE(frm->marcada(1));

    // The same by keyboard, through the named control over that header, which Tab reaches
    // right before the grid.
    QToolButton* todos = frm->cmdMarcarTodos();
    ASSERT_NE(todos, nullptr);
    EXPECT_EQ(s(todos->accessibleName()), "Marcar todos");
    EXPECT_EQ(frm->cmdVoltar()->nextInFocusChain(), todos);
    EXPECT_EQ(todos->nextInFocusChain(), frm->sprDados());
    todos->setFocus();
    // The last row is ticked, so Space on the button unticks all, as a header click would.
    QTest::keyClick(todos, Qt::Key_Space);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frm->marcada(i)) << i;
}

TEST_F(BoletoJanela, ASlipNumberTheServerRefusesIsNotProposedAgain) {
    pesquisa({linhaBoleto({{"NR_DOC", "A-1"}}), linhaBoleto({{"NR_DOC", "B-2"}})});
    frm->marca(0, true);
    frm->marca(1, true);
    frm->activateWindow();
    // The window must be active before the focus checks later in this test.
    ASSERT_TRUE(esperaAte([&] { return frm->isActiveWindow(); }));
    // Queued for the next altera_docto_cob only; later markings get the OK from SetUp, as the
    // print with 130 shows.
    t.transport.enqueueReply(
        QStringLiteral("altera_docto_cob"),
        statusDocument(QStringLiteral("PRINCIPAL"),
                       QStringLiteral("O boleto nº 123 já pertence ao documento Z-9 desta "
                                      "carteira de cobrança.")));
    frm->txtNr_Bol_Banc()->setText(QStringLiteral("123"));
    frm->cmdImprimir()->setFocus();
    frm->cmdImprimir_Click();
    QApplication::processEvents();

    const QString msg = t.boxes.last().text;
    EXPECT_TRUE(msg.startsWith(QStringLiteral("O boleto nº 123 já pertence ao documento Z-9"))) << s(msg);
    EXPECT_TRUE(msg.contains(QStringLiteral("Informe outro número de boleto"))) << s(msg);
    // The refused number is not offered as the next one.
    EXPECT_FALSE(msg.contains(QStringLiteral("Próximo número: 123"))) << s(msg);
    // Nothing reached the spooler and both ticks stay, so a refusal prints no slip at all.
    EXPECT_TRUE(t.spooler.jobs().empty());
    EXPECT_TRUE(frm->marcada(0));
    EXPECT_TRUE(frm->marcada(1));
    // The box waits, empty and with the focus, for another number.
    EXPECT_TRUE(frm->txtNr_Bol_Banc()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), frm->txtNr_Bol_Banc());

    // Printing again without typing one asks for it: the refused number is not sent again.
    const int marcacoes = t.transport.countOf(QStringLiteral("altera_docto_cob"));
    frm->cmdImprimir_Click();
    EXPECT_EQ(s(t.boxes.last().text), "Nr. Boleto Bancário é um campo obrigatório!     ");
    EXPECT_EQ(t.transport.countOf(QStringLiteral("altera_docto_cob")), marcacoes);

    // Another number prints both.
    frm->txtNr_Bol_Banc()->setText(QStringLiteral("130"));
    frm->cmdImprimir_Click();
    // Four jobs for two slips, in line with a preparation job ahead of each.
    EXPECT_EQ(t.spooler.jobs().size(), 4u);
    EXPECT_FALSE(frm->marcada(0));
    EXPECT_FALSE(frm->marcada(1));
}

TEST_F(BoletoJanela, IncludeBoxExplainsItselfOnlyWhenTicked) {
    // The click at (5, 5) hits the box's indicator. The first click ticks it and shows the
    // explanation once.
    QTest::mouseClick(frm->chkInc_Carteira(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_TRUE(t.boxes.last().text.startsWith(QStringLiteral("Esta opção só deverá ser selecionada")));
    EXPECT_TRUE(t.boxes.last().text.endsWith(QStringLiteral("combo acima.      ")));
    // The second click unticks it, and no further box appears.
    QTest::mouseClick(frm->chkInc_Carteira(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(t.boxes.count(), 1);
}

TEST_F(BoletoJanela, SlipNumberBoxTakesDigitsAndCommaAndEnterMovesOn) {
    QLineEdit* caixa = frm->txtNr_Bol_Banc();
    caixa->setFocus();
    const int bipes = t.beeper.count();
    // "a" and "-" are rejected with a beep each, so the count rises by 2 and only "123,4" remains.
    digita(caixa, QStringLiteral("12a-3,4"));
    EXPECT_EQ(s(caixa->text()), "123,4");
    EXPECT_EQ(t.beeper.count(), bipes + 2);
    // Enter moves the focus to cmdPesquisar and beeps once more, for a total of +3.
    enter(caixa);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), frm->cmdPesquisar());
    EXPECT_EQ(t.beeper.count(), bipes + 3);
    EXPECT_EQ(caixa->maxLength(), 13);
}

TEST_F(BoletoJanela, PrintingClearsTheTicksOfPrintedRowsAndEmptiesTheBox) {
    // ID_PES_BAN "999" names a bank the printing does not serve, so row 1 is skipped.
    pesquisa({linhaBoleto({{"NR_DOC", "A-1"}}), linhaBoleto({{"NR_DOC", "B-2"}, {"ID_PES_BAN", "999"}}),
              linhaBoleto({{"NR_DOC", "C-3"}})});
    for (int i = 0; i < 3; ++i)
        frm->marca(i, true);
    frm->txtNr_Bol_Banc()->setText(QStringLiteral("123"));
    frm->cmdImprimir_Click();
    EXPECT_FALSE(frm->marcada(0));
    // Two rows printed, giving four jobs; the skipped row's document number appears in the
    // message.
    EXPECT_TRUE(frm->marcada(1)); // the unserved bank keeps its tick
    EXPECT_FALSE(frm->marcada(2));
    EXPECT_EQ(t.spooler.jobs().size(), 4u);
    EXPECT_TRUE(frm->txtNr_Bol_Banc()->text().isEmpty());
    EXPECT_TRUE(t.boxes.last().text.contains(QStringLiteral("Nº B-2")));

    // A refusal up front keeps the box and sends the focus back to it.
    frm->txtNr_Bol_Banc()->setText(QStringLiteral("12,5"));
    frm->marca(0, true);
    const int requests = t.transport.count();
    frm->cmdImprimir_Click();
    QApplication::processEvents();
    EXPECT_EQ(s(frm->txtNr_Bol_Banc()->text()), "12,5");
    EXPECT_TRUE(frm->marcada(0));
    EXPECT_EQ(t.transport.count(), requests);
    EXPECT_EQ(QApplication::focusWidget(), frm->txtNr_Bol_Banc());
}

TEST_F(BoletoJanela, ChosenCustomerIsSentAndThePortfolioAndBranchStayChosen) {
    // This reply is the customer list the search dialog receives.
    t.transport.reply(QStringLiteral("Sel_Cliente"), recordset({{{"NM_PES_CPL", "Ferragens Aurora Ltda."},
                                                                 {"DC_TIP_EMP", "Comércio"},
                                                                 {"ID_PES_CLI", "4242"}}}));
    frm->cboCartCob()->setCurrentIndex(2);
    frm->cboFilial()->setCurrentIndex(2);
    // AoAbrirModal runs when the customer dialog opens: it searches "Aurora", selects row 0 and
    // confirms.
    AoAbrirModal escolha([&](QWidget* w) {
        auto* d = qobject_cast<FrmPesqCliente*>(w);
        ASSERT_NE(d, nullptr);
        d->txtNmCli()->setText(QStringLiteral("Aurora"));
        d->cmdPesquisar_Click();
        d->sprDados()->selectRow(0);
        d->cmdSelecionar_Click();
    });
    frm->cmdPesqCli_Click();
    // executou confirms that the dialog was actually opened.
    EXPECT_TRUE(escolha.executou());
    EXPECT_EQ(s(frm->txtCliente()->text()), "Ferragens Aurora Ltda.");
    // Both lists were loaded again, and still show what the user chose.
    EXPECT_EQ(t.transport.commands().mid(t.transport.count() - 2),
              (QStringList{"sel_filiais", "sel_carteira"}));
    // The combos are reloaded, but the earlier choices come back by their item data, 1002 and
    // 5281.
    EXPECT_EQ(frm->cboCartCob()->currentData().toLongLong(), 1002);
    EXPECT_EQ(frm->cboFilial()->currentData().toLongLong(), 5281);

    // The search goes to that portfolio and branch, with the customer.
    t.transport.reply(QStringLiteral("sel_boleto"), recordset({linhaBoleto()}));
    // The portfolio is not set again here; it stays at 1002 from before the dialog.
    data(frm->txtDtEmsDe(), "01122009");
    data(frm->txtDtVncAte(), "310110");
    frm->cmdPesquisar_Click();
    EXPECT_EQ(s(ScriptedTransport::valueOf(t.transport.lastUrl(), "ID_PES_CLI")), "4242");
    EXPECT_EQ(s(ScriptedTransport::valueOf(t.transport.lastUrl(), "ID_CRT_COB")), "1002");
    EXPECT_EQ(s(ScriptedTransport::valueOf(t.transport.lastUrl(), "ID_ETB_ZALT")), "5281");

    // An entry the new list no longer holds falls back to the first entry.
    t.transport.reply(
        QStringLiteral("sel_carteira"),
        recordset({{{"ID_CRT_COB", "1001"}, {"DC_CRT_COB", "COBRANÇA SIMPLES - CARTEIRA 57"}}}));
    // The reloaded list no longer holds 1002, so the combo falls back to index 0, "--------".
    frm->Carrega_Cart_Cobranca();
    EXPECT_EQ(frm->cboCartCob()->currentIndex(), 0);
    // Clearing empties the customer, so the next search sends ID_PES_CLI empty.
    frm->cmdLimpar_Click();
    EXPECT_TRUE(frm->txtCliente()->text().isEmpty());
    pesquisa({linhaBoleto()});
    EXPECT_EQ(s(ScriptedTransport::valueOf(t.transport.lastUrl(), "ID_PES_CLI")), "");
}

TEST_F(BoletoJanela, SpaceTicksTheSelectedRow) {
    pesquisa({linhaBoleto(), linhaBoleto()});
    QTableWidget* g = frm->sprDados();
    g->setFocus();
    // Column 5 shows that Space ticks the current row from any cell, not only the tick column.
    g->setCurrentCell(1, 5);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(frm->marcada(1));
    EXPECT_FALSE(frm->marcada(0));
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(frm->marcada(1));
}

// By keyboard alone: the search pressed with Space leaves the keyboard (and the screen reader) on
// the first document found; Space ticks it, Down goes to the next, Space ticks that one, and the
// window stays open. A search that finds nothing says so and leaves the keyboard on the button.
TEST_F(BoletoJanela, AfterASearchTheKeyboardIsOnTheFirstRowAndSpaceDownSpaceTicksTwoRows) {
    ASSERT_TRUE(esperaAte([&] { return frm->isActiveWindow(); }));
    data(frm->txtDtEmsDe(), "01122009");
    data(frm->txtDtVncAte(), "310110");
    frm->cboCartCob()->setCurrentIndex(1);
    t.transport.reply(QStringLiteral("sel_boleto"), recordset({linhaBoleto(), linhaBoleto(), linhaBoleto()}));
    frm->cmdPesquisar()->setFocus();
    // The search is pressed with a key instead of calling cmdPesquisar_Click, so the focus
    // handling after a key press is exercised.
    QTest::keyClick(frm->cmdPesquisar(), Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(frm->sprDados()->rowCount(), 3);
    // "sprDados:0" stands for the grid with row 0 current; the screen reader's focus must match
    // it.
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("sprDados:0"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());

    for (const Qt::Key tecla : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), tecla);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(frm->marcada(0));
    EXPECT_TRUE(frm->marcada(1));
    EXPECT_FALSE(frm->marcada(2));
    EXPECT_EQ(focoDoLeitor(), QStringLiteral("sprDados:1"));

    frm->cmdPesquisar()->setFocus();
    t.transport.reply(QStringLiteral("sel_boleto"), recordset({}));
    // Clearing the boxes leaves only this search's message in texts().
    t.boxes.clear();
    QTest::keyClick(frm->cmdPesquisar(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(t.boxes.texts(),
              QStringList{QStringLiteral("Não foi encontrado nenhum documento para esta pesquisa. ")});
    EXPECT_EQ(frm->sprDados()->rowCount(), 0);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("cmdPesquisar"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());
    EXPECT_TRUE(frm->isVisible());
}

TEST_F(BoletoJanela, EscClosesTheWindowAsVoltarDoes) {
    ASSERT_TRUE(esperaAte([&] { return frm->isActiveWindow(); }));
    pesquisa({linhaBoleto()});
    // A search that finds rows puts the focus in the grid, and Esc is pressed there.
    ASSERT_EQ(QApplication::focusWidget(), frm->sprDados());
    QTest::keyClick(frm->sprDados(), Qt::Key_Escape);
    EXPECT_FALSE(frm->isVisible());
}

TEST_F(BoletoJanela, KeyboardReachesEveryControlAndLeavesTheGrid) {
    // Without Tab navigation inside the grid, Tab leaves it instead of moving from cell to cell.
    EXPECT_FALSE(frm->sprDados()->tabKeyNavigation());
    EXPECT_EQ(frm->sprDados()->selectionMode(), QAbstractItemView::SingleSelection);
    for (QPushButton* b :
         {frm->cmdPesqCli(), frm->cmdPesquisar(), frm->cmdLimpar(), frm->cmdImprimir(), frm->cmdVoltar()}) {
        EXPECT_FALSE(b->accessibleName().isEmpty()) << s(b->objectName());
        EXPECT_FALSE(b->toolTip().isEmpty()) << s(b->objectName());
        // The TabFocus bit must be set, so Tab can reach each button.
        EXPECT_NE(b->focusPolicy() & Qt::TabFocus, 0) << s(b->objectName());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             frm->txtDtEmsDe(), frm->txtDtEmsAte(), frm->txtDtVncDe(), frm->txtDtVncAte(), frm->cboCartCob(),
             frm->cboFilial(), frm->txtNr_Bol_Banc()})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << s(w->objectName());
    // The date boxes' tab order of the window: issue from, issue to, due from, due to, portfolio.
    EXPECT_EQ(frm->txtDtEmsDe()->nextInFocusChain(), frm->txtDtEmsAte());
    EXPECT_EQ(frm->txtDtVncAte()->nextInFocusChain(), frm->cboCartCob());
}

TEST_F(BoletoJanela, DateBoxesAreAsWideAsADateAndTheCombosTakeTheRoom) {
    // The reference width is the rendered width of a full date in the window's font.
    const int data = frm->fontMetrics().horizontalAdvance(QStringLiteral("31/12/2099"));
    for (CaixaData* caixa : {frm->txtDtEmsDe(), frm->txtDtEmsAte(), frm->txtDtVncDe(), frm->txtDtVncAte()}) {
        EXPECT_GE(caixa->width(), data) << caixa->objectName().toStdString();
        EXPECT_LT(caixa->width(), 2 * data) << caixa->objectName().toStdString();
    }
    // "Até" and its box right after the "De" box, on both lines.
    EXPECT_LT(frm->txtDtEmsAte()->x() - frm->txtDtEmsDe()->geometry().right(), 3 * data / 4);
    EXPECT_EQ(frm->txtDtEmsAte()->x(), frm->txtDtVncAte()->x());
    // The portfolio combo is wider than the whole span of the two issue-date boxes.
    EXPECT_GT(frm->cboCartCob()->width(), frm->txtDtEmsAte()->geometry().right() - frm->txtDtEmsDe()->x());
}

} // namespace

namespace {

// The whole run as a clerk makes it, with the requests waiting on the network behind the wait
// notice: the number typed, "Imprimir" clicked, the server's refusal in a real box answered with
// Enter; then each click on the tick column's header (where "Marcar todos" lies over it) ticks or
// unticks every row, as before the refusal.
TEST(BoletoJanelaEspera, AfterARefusedNumberTheTickHeaderStillTicksAndUnticksAll) {
    // Rede::Retida makes replies wait until events are processed, so the wait notice is really
    // shown during each request.
    ContextoTeste t(ContextoTeste::settingsTeste(), Rede::Retida);
    QtWaitNotice aviso(t.beeper);
    t.ctx.ligaDialogosDoServidor(&aviso, &t.senha);
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    // These are the opening replies this window needs, as SetUp registers by hand.
    respostasJanelaBoleto(t.transport);
    t.transport.reply(QStringLiteral("sel_carteira_cob"),
                      respostaCarteira(QStringLiteral("1001"), QStringLiteral("1084"), QStringLiteral("57"),
                                       QStringLiteral("1234"), QStringLiteral("567890")));
    // Only the first marking is refused.
    t.transport.enqueueReply(QStringLiteral("altera_docto_cob"),
                             statusDocument(QStringLiteral("PRINCIPAL"),
                                            QStringLiteral("O boleto nº 123 já pertence ao documento Z-9.")));
    // Each message is also shown in a real QMessageBox, answered with Return by the AoAbrirModal
    // set up just before it opens.
    t.boxes.setOnShow([](const ShownMessage& m) {
        AoAbrirModal enter([](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        QtMessageBoxes().show(m.text, m.title, m.icon, m.buttons);
    });
    frmPesqBoleto frm(t.ctx);
    frm.show();
    frm.activateWindow();
    ASSERT_TRUE(esperaAte([&] { return frm.isActiveWindow(); }));
    frm.txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    frm.txtDtVncAte()->setText(QStringLiteral("31/01/2010"));
    frm.cboCartCob()->setCurrentIndex(1);
    frm.cmdPesquisar_Click();
    QApplication::processEvents(); // the search's wait ends
    ASSERT_EQ(frm.sprDados()->rowCount(), 2);
    frm.marca(0, true);

    // Clicks go to the window at points in frm's coordinates; frm is top-level, so these equal the
    // window's own coordinates.
    QWindow* janela = frm.windowHandle();
    const auto clica = [&](QPoint ponto) {
        QTest::mouseClick(janela, Qt::LeftButton, {}, ponto);
        QApplication::processEvents();
    };
    frm.txtNr_Bol_Banc()->setFocus();
    digita(frm.txtNr_Bol_Banc(), QStringLiteral("123"));
    clica(frm.cmdImprimir()->mapTo(&frm, frm.cmdImprimir()->rect().center()));
    ASSERT_EQ(t.boxes.count(), 1);
    ASSERT_TRUE(t.boxes.last().text.startsWith(QStringLiteral("O boleto nº 123 já pertence")));
    ASSERT_TRUE(frm.marcada(0));
    // Once the box is answered, the wait notice is no longer in action.
    EXPECT_FALSE(aviso.inAction());

    QHeaderView* cabecalho = frm.sprDados()->horizontalHeader();
    const QPoint sobreAMarca = cabecalho->viewport()->mapTo(
        &frm, QPoint(cabecalho->sectionViewportPosition(0) + cabecalho->sectionSize(0) / 2,
                     cabecalho->height() / 2));
    // After the refusal only row 0 is ticked, so the first click ticks all and the second unticks
    // all.
    for (const bool marcadas : {true, false}) {
        clica(sobreAMarca);
        EXPECT_EQ(frm.marcada(0), marcadas);
        EXPECT_EQ(frm.marcada(1), marcadas);
    }
}

} // namespace
