// The customer search dialog with the fake context: the short-name refusal, the request, a search
// without results, a reply that is no customer list, the choice handed to the customer boxes of
// both search windows (one of them not open yet), and the dialog kept between openings.
#include "finance/FrmPesqCliente.h"
#include "finance/PesquisaClientes.h"

#include "shell/ContextoTeste.h"
#include "shell/JanelaModal.h"
#include "shell/LeitorDeTela.h"
#include "support/ReplyBuilders.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace zalt;
using namespace zalt::test;

namespace {

QByteArray clientes() {
    return recordset(
        {{{"NM_PES_CPL", "Ferragens Aurora Ltda."}, {"DC_TIP_EMP", "Comércio"}, {"ID_PES_CLI", "293"}},
         {{"NM_PES_CPL", "Aurora & Filhos Ltda."}, {"DC_TIP_EMP", "Atacado"}, {"ID_PES_CLI", "294"}}});
}

class FinancePesqCliente : public ::testing::Test {
protected:
    void SetUp() override {
        t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
        t.transport.reply(QStringLiteral("Sel_Cliente"), clientes());
    }
    PesquisaClientes& pesquisa() { return PesquisaClientes::doContexto(t.ctx); }
    FrmPesqCliente& dialogo() { return pesquisa().dialogo(); }
    void pesquisaPor(const QString& nome) {
        dialogo().txtNmCli()->setText(nome);
        dialogo().cmdPesquisar_Click();
    }
    QStringList nomes() {
        QStringList out;
        for (int r = 0; r < dialogo().sprDados()->rowCount(); ++r)
            out << dialogo().sprDados()->item(r, 0)->text();
        return out;
    }
    ContextoTeste t;
};

TEST_F(FinancePesqCliente, NamesShorterThanThreeLettersAreRefusedBeforeAnyRequest) {
    const QString refusal = QStringLiteral("Nome do cliente deve ter no mínimo 3 letras.    ");
    struct Case {
        QString typed;
        bool sent;
    } cases[] = {{"", false}, {"Au", false}, {"  Au  ", false}, {"Aur", true}, {" Aur ", true}};
    for (const Case& c : cases) {
        t.transport.clearRecord();
        t.boxes.clear();
        pesquisaPor(c.typed);
        EXPECT_EQ(t.transport.count(), c.sent ? 1 : 0) << c.typed.toStdString();
        if (!c.sent) {
            ASSERT_EQ(t.boxes.count(), 1);
            EXPECT_EQ(t.boxes.last().text, refusal);
            EXPECT_EQ(t.boxes.last().title, QStringLiteral("Aviso"));
            EXPECT_EQ(t.boxes.last().icon, MsgIcon::Information);
        } else {
            // Sent untrimmed.
            EXPECT_EQ(ScriptedTransport::valueOf(t.transport.lastUrl(), QStringLiteral("Filtro")), c.typed);
        }
    }
}

TEST_F(FinancePesqCliente, RequestCarriesCompanyFilterWithBarForAmpersandAndServer) {
    pesquisaPor(QStringLiteral("Aurora & Filhos"));
    const QString url = t.transport.lastUrl();
    EXPECT_EQ(ScriptedTransport::keysOf(url),
              (QStringList{"comando", "id_emp_zalt", "Filtro", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::commandOf(url), QStringLiteral("Sel_Cliente"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("id_emp_zalt")), QStringLiteral("100"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("Filtro")), QStringLiteral("Aurora | Filhos"));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("ServerName")), QStringLiteral("ZALTSQL01"));
    EXPECT_EQ(nomes(), (QStringList{"Ferragens Aurora Ltda.", "Aurora & Filhos Ltda."}));
    EXPECT_EQ(dialogo().sprDados()->item(1, 1)->text(), QStringLiteral("Atacado"));
    EXPECT_EQ(dialogo().sprDados()->item(1, 2)->text(), QStringLiteral("294"));
    EXPECT_TRUE(t.boxes.empty());
}

TEST_F(FinancePesqCliente, NoResultEmptiesTheGridAndChoosingThenAsksForASearch) {
    pesquisaPor(QStringLiteral("Aurora"));
    ASSERT_EQ(dialogo().sprDados()->rowCount(), 2);
    t.transport.enqueueReply(QStringLiteral("Sel_Cliente"), recordset({}));
    pesquisaPor(QStringLiteral("Zzzz"));
    EXPECT_EQ(dialogo().sprDados()->rowCount(), 0);
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_EQ(t.boxes.last().text, QStringLiteral("Pesquisa nao encontrou nenhum registro.     "));
    EXPECT_EQ(t.boxes.last().icon, MsgIcon::Information);

    CaixaCliente caixa(t.ctx, QStringLiteral("FrmPesqDupli"));
    dialogo().cmdSelecionar_Click();
    EXPECT_EQ(t.boxes.last().text, QStringLiteral("Faça uma pesquisa para selecionar um cliente.     "));
    EXPECT_TRUE(caixa.text().isEmpty());
}

TEST_F(FinancePesqCliente, ReplyThatIsNoCustomerListKeepsTheGridAndSaysSo) {
    pesquisaPor(QStringLiteral("Aurora"));
    ASSERT_EQ(dialogo().sprDados()->rowCount(), 2);
    struct Case {
        const char* what;
        QByteArray reply;
        QString message;
    } cases[] = {
        {"refusal",
         statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("Sessão inválida ou expirada.")),
         QStringLiteral("Sessão inválida ou expirada.")},
        {"row without id", recordset({{{"NM_PES_CPL", "Outro"}, {"DC_TIP_EMP", "Atacado"}}}),
         QStringLiteral(
             "Não foi possível ler o resultado da pesquisa de clientes. A lista anterior foi mantida.")},
    };
    for (const Case& c : cases) {
        t.boxes.clear();
        t.transport.enqueueReply(QStringLiteral("Sel_Cliente"), c.reply);
        pesquisaPor(QStringLiteral("Outro"));
        EXPECT_EQ(nomes(), (QStringList{"Ferragens Aurora Ltda.", "Aurora & Filhos Ltda."})) << c.what;
        ASSERT_EQ(t.boxes.count(), 1) << c.what;
        EXPECT_EQ(t.boxes.last().text, c.message) << c.what;
    }
    // The server unreachable: the gateway's message only, the grid as it was.
    t.boxes.clear();
    t.transport.enqueueFailure(QStringLiteral("Sel_Cliente"));
    pesquisaPor(QStringLiteral("Outro"));
    EXPECT_EQ(dialogo().sprDados()->rowCount(), 2);
    ASSERT_EQ(t.boxes.count(), 1);
    EXPECT_TRUE(t.boxes.last().text.startsWith(QStringLiteral("Zalt0024 - Erro na pesquisa de cliente")));
}

TEST_F(FinancePesqCliente, ChoiceReachesTheOpenBoxAndTheWindowOpenedLater) {
    auto dupli = std::make_unique<CaixaCliente>(t.ctx, QStringLiteral("FrmPesqDupli"));
    pesquisaPor(QStringLiteral("Aurora"));
    dialogo().sprDados()->selectRow(1); // the row the user sees selected is the one handed back
    dialogo().cmdSelecionar_Click();
    EXPECT_EQ(dupli->text(), QStringLiteral("Aurora & Filhos Ltda."));
    EXPECT_EQ(dupli->id(), QStringLiteral("294"));
    EXPECT_FALSE(dialogo().isVisible());

    // The bank-slip window was not open: it shows the customer when it opens, once.
    {
        CaixaCliente boleto(t.ctx, QStringLiteral("frmPesqBoleto"));
        EXPECT_EQ(boleto.text(), QStringLiteral("Aurora & Filhos Ltda."));
        EXPECT_EQ(boleto.id(), QStringLiteral("294"));
        boleto.limpa();
        EXPECT_TRUE(boleto.id().isEmpty());
        EXPECT_EQ(dupli->id(), QStringLiteral("294")); // clearing one box leaves the other
    }
    CaixaCliente reaberta(t.ctx, QStringLiteral("frmPesqBoleto"));
    EXPECT_TRUE(reaberta.text().isEmpty()); // the window was unloaded in between

    // Chosen while the duplicata window is closed: it gets it when it opens again.
    dupli.reset();
    dialogo().sprDados()->selectRow(0);
    dialogo().cmdSelecionar_Click();
    EXPECT_EQ(reaberta.text(), QStringLiteral("Ferragens Aurora Ltda."));
    CaixaCliente dupli2(t.ctx, QStringLiteral("FrmPesqDupli"));
    EXPECT_EQ(dupli2.id(), QStringLiteral("293"));
}

TEST_F(FinancePesqCliente, BackWritesNothingAndTheNextOpeningShowsTheSameNameAndRows) {
    CaixaCliente caixa(t.ctx, QStringLiteral("FrmPesqDupli"));
    AoAbrirModal primeira([&](QWidget* w) {
        auto* d = qobject_cast<FrmPesqCliente*>(w);
        ASSERT_NE(d, nullptr);
        digita(d->txtNmCli(), QStringLiteral("Aurora"));
        d->cmdPesquisar()->click();
        d->sprDados()->selectRow(1);
        d->cmdVoltar()->click();
    });
    pesquisa().mostra();
    ASSERT_TRUE(primeira.executou());
    EXPECT_TRUE(caixa.text().isEmpty());

    AoAbrirModal segunda([&](QWidget* w) {
        auto* d = qobject_cast<FrmPesqCliente*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->txtNmCli()->text(), QStringLiteral("Aurora"));
        EXPECT_EQ(d->sprDados()->rowCount(), 2);
        EXPECT_EQ(d->sprDados()->currentRow(), 1);
        d->cmdSelecionar()->click();
    });
    pesquisa().mostra();
    ASSERT_TRUE(segunda.executou());
    EXPECT_EQ(caixa.id(), QStringLiteral("294"));
    EXPECT_EQ(t.transport.countOf(QStringLiteral("Sel_Cliente")), 1);
}

// Opened again after a search left the keyboard on the grid, the dialog starts in "Cliente" with the
// last name selected: a new name typed replaces it (the last result stays until the next search).
TEST_F(FinancePesqCliente, ReopenedTheKeyboardIsInTheNameWithItSelected) {
    AoAbrirModal primeira([&](QWidget* w) {
        auto* d = qobject_cast<FrmPesqCliente*>(w);
        ASSERT_NE(d, nullptr);
        digita(d->txtNmCli(), QStringLiteral("Aurora"));
        d->cmdPesquisar()->click();
        ASSERT_EQ(QApplication::focusWidget(), d->sprDados());
        d->cmdVoltar()->click();
    });
    pesquisa().mostra();
    ASSERT_TRUE(primeira.executou());

    AoAbrirModal segunda([&](QWidget* w) {
        auto* d = qobject_cast<FrmPesqCliente*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), d->txtNmCli());
        EXPECT_EQ(d->txtNmCli()->selectedText(), QStringLiteral("Aurora"));
        digita(QApplication::focusWidget(), QStringLiteral("Ferr"));
        EXPECT_EQ(d->txtNmCli()->text(), QStringLiteral("Ferr"));
        EXPECT_EQ(d->sprDados()->rowCount(), 2);
        d->cmdVoltar()->click();
    });
    pesquisa().mostra();
    ASSERT_TRUE(segunda.executou());
}

// By keyboard alone: the name, Enter to the search button, Space searches and leaves the keyboard
// (and the screen reader) on the first customer found; Down goes to the next, Enter picks it, as
// "Selecionar" does.
TEST_F(FinancePesqCliente, KeyboardAloneSearchesAndEnterPicksTheRow) {
    CaixaCliente caixa(t.ctx, QStringLiteral("FrmPesqDupli"));
    FrmPesqCliente& d = dialogo();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(esperaAte([&] { return d.isActiveWindow(); }));
    d.txtNmCli()->setFocus();
    digita(d.txtNmCli(), QStringLiteral("Aurora"));
    enter(d.txtNmCli()); // Enter moves on, to the search button
    ASSERT_EQ(QApplication::focusWidget(), d.cmdPesquisar());
    QTest::keyClick(d.cmdPesquisar(), Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(d.sprDados()->rowCount(), 2);
    EXPECT_EQ(focoDoTeclado(), QStringLiteral("sprDados:0"));
    EXPECT_EQ(focoDoLeitor(), focoDoTeclado());
    QTest::keyClick(d.sprDados(), Qt::Key_Down);
    EXPECT_EQ(focoDoLeitor(), QStringLiteral("sprDados:1"));
    QTest::keyClick(d.sprDados(), Qt::Key_Return);
    EXPECT_EQ(caixa.id(), QStringLiteral("294"));
    EXPECT_EQ(caixa.text(), QStringLiteral("Aurora & Filhos Ltda."));
    EXPECT_FALSE(d.isVisible());

    // The keypad's Enter too; with "Selecionar" disabled Enter picks nothing.
    for (const bool habilitado : {true, false}) {
        caixa.limpa();
        d.show();
        d.activateWindow();
        ASSERT_TRUE(esperaAte([&] { return d.isActiveWindow(); }));
        d.cmdSelecionar()->setEnabled(habilitado);
        d.sprDados()->setFocus();
        d.sprDados()->selectRow(0);
        QTest::keyClick(d.sprDados(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(caixa.id(), habilitado ? QStringLiteral("293") : QString()) << habilitado;
        EXPECT_EQ(d.isVisible(), !habilitado);
    }
    d.cmdSelecionar()->setEnabled(true);
    d.hide();
}

// A search that finds nothing says so and leaves the keyboard where it was.
TEST_F(FinancePesqCliente, ASearchWithoutRowsLeavesTheKeyboardOnTheSearchButton) {
    FrmPesqCliente& d = dialogo();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(esperaAte([&] { return d.isActiveWindow(); }));
    t.transport.reply(QStringLiteral("Sel_Cliente"), recordset({}));
    d.txtNmCli()->setText(QStringLiteral("Zacarias"));
    d.cmdPesquisar()->setFocus();
    QTest::keyClick(d.cmdPesquisar(), Qt::Key_Space);
    EXPECT_EQ(t.boxes.texts(), QStringList{QStringLiteral("Pesquisa nao encontrou nenhum registro.     ")});
    EXPECT_EQ(QApplication::focusWidget(), d.cmdPesquisar());
    d.hide();
}

// Esc hides the dialog as "Voltar" does: nothing is handed back.
TEST_F(FinancePesqCliente, EscHidesTheDialogAsVoltarDoesAndHandsNothingBack) {
    CaixaCliente caixa(t.ctx, QStringLiteral("FrmPesqDupli"));
    AoAbrirModal esc([&](QWidget*) {
        FrmPesqCliente& d = dialogo();
        d.txtNmCli()->setText(QStringLiteral("Aurora"));
        d.cmdPesquisar_Click();
        ASSERT_EQ(QApplication::focusWidget(), d.sprDados());
        QTest::keyClick(d.sprDados(), Qt::Key_Escape);
    });
    pesquisa().mostra();
    ASSERT_TRUE(esc.executou());
    EXPECT_FALSE(dialogo().isVisible());
    EXPECT_TRUE(caixa.id().isEmpty());
    EXPECT_TRUE(caixa.text().isEmpty());
}

TEST_F(FinancePesqCliente, GridLetsTabOutAndKeepsOneSelectedRow) {
    QTableWidget* g = dialogo().sprDados();
    EXPECT_FALSE(g->tabKeyNavigation());
    EXPECT_EQ(g->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    pesquisaPor(QStringLiteral("Aurora"));
    g->selectRow(1);
    EXPECT_EQ(g->currentRow(), 1);
    for (QPushButton* b : {dialogo().cmdPesquisar(), dialogo().cmdSelecionar(), dialogo().cmdVoltar()}) {
        EXPECT_FALSE(b->accessibleName().isEmpty());
        EXPECT_EQ(b->toolTip(), b->accessibleName());
    }
}

} // namespace
