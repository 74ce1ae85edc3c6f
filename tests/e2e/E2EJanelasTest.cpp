// End to end: every window and dialog of the client, opened as a user opens them, against the real
// zalt-server with its demo data. Each one:
// - is named for screen readers: by its caption, or, where the caption is blank (and stays blank on
//   screen), by what it is; a child window of the main window is named so in its frame too;
// - on its buttons, the arrow keys move the focus as Tab and Shift+Tab do and press nothing;
// - Esc closes it as its way-out button does (the login window's "Fechar" ends the program: its
//   Esc is checked in the login window's own tests).
#include "app/Janelas.h"
#include "e2e/ClienteReal.h"
#include "e2e/JanelasE2E.h"
#include "e2e/ServidorDemo.h"
#include "emission/FrmOFT.h"
#include "emission/FrmReImprimeNF.h"
#include "emission/frmManutDetOFT.h"
#include "emission/frmMensagemAlerta.h"
#include "finance/FrmPesqCliente.h"
#include "finance/FrmPesqDupli.h"
#include "finance/frmCheque.h"
#include "finance/frmPesqBoleto.h"
#include "labels/FrmImprEtiq.h"
#include "labels/frmExcluirEtiqueta.h"
#include "labels/frmImprimirEtiqueta.h"
#include "labels/frmPesqEtiquetas.h"
#include "shell/FrmLogon.h"
#include "shell/frmAjuda.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <memory>

namespace zalt {
namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// The action on the modal window that opens next, as a T (AoAbrirModal: it fails when none opens,
// or when the window is still open a while after the action).
template <typename T> std::unique_ptr<test::AoAbrirModal> aoAbrir(std::function<void(T&)> acao) {
    return std::make_unique<test::AoAbrirModal>([acao](QWidget* w) {
        auto* janela = qobject_cast<T*>(w);
        ASSERT_NE(janela, nullptr) << s(w->objectName());
        acao(*janela);
    });
}

// The window's accessible name, as a screen reader reads it from `nomeada` (the window, or the
// frame that holds it in the main window), and its caption on screen.
void confereNome(QWidget* janela, QWidget* nomeada, const QString& nome, const QString& legenda) {
    SCOPED_TRACE(s(janela->objectName()));
    EXPECT_EQ(s(janela->windowTitle()), s(legenda));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(nomeada);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s(a->text(QAccessible::Name)), s(nome));
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty());
}

// On every button of the window that the keyboard reaches, the arrow keys move the focus where Tab
// (Down, Right) or Shift+Tab (Up, Left) move it, and press no button; the window stays open.
void confereSetas(QWidget* janela) {
    SCOPED_TRACE(s(janela->objectName()));
    QList<QAbstractButton*> botoes;
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>())
        if (!qobject_cast<QRadioButton*>(b) && !qobject_cast<QCheckBox*>(b) && b->isVisible() &&
            b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            botoes << b;
    ASSERT_FALSE(botoes.isEmpty());
    QObject contador;
    int cliques = 0;
    for (QAbstractButton* b : botoes)
        QObject::connect(b, &QAbstractButton::clicked, &contador, [&] { ++cliques; });
    const auto depois = [](QAbstractButton* b, Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        b->setFocus();
        EXPECT_TRUE(b->hasFocus()) << s(b->objectName());
        QTest::keyClick(b, tecla, mod);
        return QApplication::focusWidget();
    };
    for (QAbstractButton* b : botoes) {
        QWidget* proximo = depois(b, Qt::Key_Tab);
        QWidget* anterior = depois(b, Qt::Key_Tab, Qt::ShiftModifier);
        for (const Qt::Key seta : {Qt::Key_Down, Qt::Key_Right})
            EXPECT_EQ(depois(b, seta), proximo) << s(b->objectName()) << " " << seta;
        for (const Qt::Key seta : {Qt::Key_Up, Qt::Key_Left})
            EXPECT_EQ(depois(b, seta), anterior) << s(b->objectName()) << " " << seta;
    }
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(janela->isVisible());
}

// Every combo box of the window is named for screen readers by its label (its own accessible
// name, else the label that has it as its buddy), not by the entry chosen, which is its value.
void confereCombos(QWidget* janela) {
    SCOPED_TRACE(s(janela->objectName()));
    for (QComboBox* combo : janela->findChildren<QComboBox*>()) {
        QString rotulo = combo->accessibleName();
        for (const QLabel* l : janela->findChildren<QLabel*>())
            if (rotulo.isEmpty() && l->buddy() == combo) rotulo = QString(l->text()).remove(QLatin1Char('&'));
        EXPECT_FALSE(rotulo.trimmed().isEmpty()) << s(combo->objectName()) << " has no label";
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(s(a->text(QAccessible::Name)), s(rotulo)) << s(combo->objectName());
        EXPECT_EQ(s(a->text(QAccessible::Value)), s(combo->currentText())) << s(combo->objectName());
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
    }
}

// Name, combos and arrows, then Esc from the control with the keyboard: the window closes.
void confereEFechaComEsc(QWidget* janela, QWidget* nomeada, const QString& nome, const QString& legenda) {
    confereNome(janela, nomeada, nome, legenda);
    confereCombos(janela);
    confereSetas(janela);
    QPointer<QWidget> fechada(nomeada);
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    ASSERT_TRUE(janela->isAncestorOf(foco)) << s(foco->objectName());
    QTest::keyClick(foco, Qt::Key_Escape);
    EXPECT_TRUE(test::esperaAte([&] { return !fechada || !fechada->isVisible(); })) << s(nome);
}

// The window active, as the user has the window in front: when a dialog closes, the activation
// comes back to the window behind it in a moment; a window just shown takes it once it is on screen.
void ativa(QWidget* janela) {
    ASSERT_TRUE(test::esperaAte([&] {
        if (!janela->isActiveWindow()) janela->activateWindow();
        return janela->isActiveWindow();
    })) << s(janela->objectName());
}

class E2EJanelas : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servidor.baseUrl().isEmpty()) << "zalt-server não iniciou:\n" << s(servidor.saida());
        c = std::make_unique<test::ClienteReal>(servidor.baseUrl());
        menu = std::make_unique<MDIMenu>(c->ctx);
        registraJanelas(*menu);
    }
    void TearDown() override {
        menu.reset();
        c.reset();
    }
    QMdiSubWindow* subjanela() const { return menu->mdiArea()->subWindowList().value(0); }

    // The modal window of the menu entry: `dentro` runs in it first (the dialogs it opens), then
    // its name, its arrows and Esc are checked.
    template <typename T>
    void abrePeloMenu(const char* entrada, const QString& nome, const QString& legenda,
                      std::function<void(T&)> dentro = {}) {
        SCOPED_TRACE(entrada);
        auto janela = aoAbrir<T>([&](T& j) {
            if (dentro) dentro(j);
            ativa(&j);
            confereEFechaComEsc(&j, &j, nome, legenda);
        });
        ativa(menu.get());
        test::escolhe(*menu, entrada);
        EXPECT_TRUE(janela->executou());
    }
    // The dialog the button opens: its name, its arrows and Esc.
    template <typename T> void dialogo(QAbstractButton* botao, const QString& nome, const QString& legenda) {
        auto janela = aoAbrir<T>([&](T& d) { confereEFechaComEsc(&d, &d, nome, legenda); });
        botao->click();
        EXPECT_TRUE(janela->executou()) << s(nome);
    }
    bool menusNF() const {
        return menu->findChild<QMenu*>(QStringLiteral("mnuNF"))->menuAction()->isEnabled();
    }

    test::ServidorDemo servidor;
    std::unique_ptr<test::ClienteReal> c;
    std::unique_ptr<MDIMenu> menu;
};

TEST_F(E2EJanelas, EveryWindowIsNamedArrowsMoveAsTabAndEscClosesIt) {
    {
        test::AoAbrirModal login([&](QWidget* w) {
            confereNome(w, w, QStringLiteral("Login"), QStringLiteral(" "));
            confereSetas(w);
            test::digitaLogin(QStringLiteral("100"), QStringLiteral("admin"),
                              QStringLiteral("zalt-admin"))(w);
        });
        ASSERT_TRUE(menu->iniciar());
        ASSERT_TRUE(login.executou());
    }
    ASSERT_TRUE(test::esperaAte([&] { return !menu->painel2()->text().isEmpty(); }))
        << s(c->boxes.texts().join(" | "));
    confereNome(menu.get(), menu.get(), MDIMenu::legenda(), MDIMenu::legenda());
    ativa(menu.get());

    // The billing orders, and the two dialogs of an order: its details, and the alert of an order
    // with sales observations (the demo's order 30).
    test::escolhe(*menu, "mOFT");
    auto* ordens = test::janelaAberta<FrmOFT>(*menu);
    ASSERT_NE(ordens, nullptr);
    ASSERT_GT(ordens->sprDados()->rowCount(), 1);
    confereNome(ordens, subjanela(), QStringLiteral("Faturamento"), QStringLiteral("Faturamento"));
    confereSetas(ordens);
    bool detalhes = false, alerta = false;
    for (int linha = 0; linha < ordens->sprDados()->rowCount() && !(detalhes && alerta); ++linha) {
        const bool comObservacao = ordens->sprDados()->item(linha, 0)->text() == QLatin1String("30");
        if (comObservacao ? alerta : detalhes) continue;
        ordens->sprDados()->selectRow(linha);
        // An order with observations shows them in the alert first: the alert is checked and closed
        // by Esc, which cancels the action.
        test::AoAbrirModal dialogo([&](QWidget* w) {
            if (auto* d = qobject_cast<frmMensagemAlerta*>(w)) {
                alerta = true;
                const QString legenda = QStringLiteral("Mensagem de Alerta");
                confereEFechaComEsc(d, d, legenda, legenda);
            } else if (auto* d = qobject_cast<frmManutDetOFT*>(w)) {
                detalhes = true;
                const QString legenda = QStringLiteral("Alteração dos dados da Ordem de Faturamento");
                confereEFechaComEsc(d, d, legenda, legenda);
            }
        });
        ordens->cmdDetOFT()->click();
        EXPECT_TRUE(dialogo.executou());
    }
    EXPECT_TRUE(detalhes && alerta) << s(c->boxes.texts().join(" | "));
    ativa(menu.get());
    ordens->sprDados()->setFocus();
    QTest::keyClick(ordens->sprDados(), Qt::Key_Escape);
    EXPECT_TRUE(test::esperaAte([&] { return subjanela() == nullptr; }));
    EXPECT_TRUE(menusNF());

    // NF reprint and cancellation: a blank caption, named by the mode's title.
    const std::pair<const char*, QString> notas[] = {{"mRINF", QStringLiteral("Reimpressão de Nota Fiscal")},
                                                     {"mCNF", QStringLiteral("Cancelamento de Nota Fiscal")}};
    for (const auto& [entrada, titulo] : notas) {
        ativa(menu.get());
        test::escolhe(*menu, entrada);
        auto* nota = test::janelaAberta<FrmReImprimeNF>(*menu);
        ASSERT_NE(nota, nullptr) << entrada;
        confereEFechaComEsc(nota, subjanela(), titulo, QStringLiteral(" "));
        EXPECT_EQ(subjanela(), nullptr) << entrada;
        EXPECT_TRUE(menusNF()) << entrada;
    }

    // The two search windows of receivable documents (the customer search of the first), the
    // cheque, the label list with its two dialogs, and help.
    abrePeloMenu<FrmPesqDupli>("mnuDuplicata", QStringLiteral(" Duplicata/Recibo"),
                               QStringLiteral(" Duplicata/Recibo"), [&](FrmPesqDupli& j) {
                                   dialogo<FrmPesqCliente>(j.cmdPesqCli(),
                                                           QStringLiteral("Pesquisa de Clientes"),
                                                           QStringLiteral(" "));
                               });
    abrePeloMenu<frmPesqBoleto>("mnuBoleto", QStringLiteral("Boleto Bancario"),
                                QStringLiteral("Boleto Bancario"));
    abrePeloMenu<frmCheque>("mnuChequeImpressao", QStringLiteral("Impressão de Cheque"),
                            QStringLiteral("Impressão de Cheque"));
    abrePeloMenu<frmPesqEtiquetas>("mnuImprClientes", QStringLiteral("Etiquetas"),
                                   QStringLiteral("Etiquetas"), [&](frmPesqEtiquetas& j) {
                                       const int motivo =
                                           j.cboMotivo()->findText(QStringLiteral("MALA DIRETA DE NATAL"));
                                       ASSERT_GT(motivo, 0);
                                       j.cboMotivo()->setCurrentIndex(motivo);
                                       emit j.cboMotivo()->activated(motivo);
                                       j.cboTp_Form()->setCurrentIndex(3);
                                       emit j.cboTp_Form()->activated(3);
                                       const QString imprimir = QStringLiteral("Imprimir Etiquetas"),
                                                     excluir = QStringLiteral("Excluir Etiquetas");
                                       dialogo<frmImprimirEtiqueta>(j.cmdImprimir(), imprimir, imprimir);
                                       dialogo<frmExcluirEtiqueta>(j.cmdExcluir(), excluir, excluir);
                                   });
    abrePeloMenu<frmAjuda>("mnuAjuda", QStringLiteral("Ajuda"), QStringLiteral(" "));

    // The sales-filter label window, which no menu entry opens.
    FrmImprEtiq vendas(c->ctx);
    vendas.show();
    ativa(&vendas);
    vendas.cboFilial()->setFocus();
    confereEFechaComEsc(&vendas, &vendas, QStringLiteral("Impressão de Etiqueta"), QStringLiteral(" "));

    EXPECT_TRUE(c->encerramentos.empty());
}

} // namespace
} // namespace zalt
