// The search windows that load their lists as they open, on a real X server with no window manager
// (automated sessions under Xvfb run so): each opens over the main window at the size its layout
// asks for, its grid on screen inside it, and in the bank-slip search a click where the screen shows
// the tick column's header ticks every row, a second one unticks them. The first load waits as over
// a network, long enough for the X server to answer what the window system asked meanwhile.
#include "finance/BoletoTeste.h"
#include "finance/DupliTeste.h"
#include "finance/frmPesqBoleto.h"
#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::test;

namespace {

constexpr int kEsperaDaCargaMs = 300;

// The program's main window, under the windows it opens.
struct Principal : QWidget {
    Principal() {
        resize(900, 620);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
};

// Shown as the menu shows it, its first load waiting kEsperaDaCargaMs for the server.
void abre(ContextoTeste& t, QWidget& janela) {
    t.rede.hold();
    QTimer::singleShot(kEsperaDaCargaMs, [&t] { t.rede.release(); });
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
}

// The window the X server has at a point of the screen (where it sends a click there).
QWindow* janelaNaTela(QPoint ponto) {
    return QGuiApplication::topLevelAt(ponto);
}

// At least the size its layout asks for, and the middle of its grid in it on screen.
void mostradaInteira(QWidget& janela, const QTableWidget* grade) {
    EXPECT_GE(janela.width(), janela.minimumSizeHint().width());
    EXPECT_GE(janela.height(), janela.minimumSizeHint().height());
    EXPECT_EQ(janelaNaTela(grade->mapToGlobal(grade->rect().center())), janela.windowHandle());
}

// A click where the screen shows the middle of the tick column's header, as a screen reader or
// desktop automation reads its place; the window system gives it to the window it has there.
void clicaNoCabecalhoDaMarca(const QTableWidget* grade) {
    const QHeaderView* cabecalho = grade->horizontalHeader();
    const QPoint ponto = cabecalho->viewport()->mapToGlobal(QPoint(
        cabecalho->sectionViewportPosition(0) + cabecalho->sectionSize(0) / 2, cabecalho->height() / 2));
    QWindow* janela = janelaNaTela(ponto);
    ASSERT_NE(janela, nullptr);
    QTest::mouseClick(janela, Qt::LeftButton, {}, janela->mapFromGlobal(ponto));
    QApplication::processEvents();
}

TEST(JanelasNaTela, BoletoOpensWholeAndItsTickHeaderTicksThenUnticksAllWhereTheScreenShowsIt) {
    ContextoTeste t(ContextoTeste::settingsTeste(), Rede::Retida);
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    respostasJanelaBoleto(t.transport);
    Principal principal;
    frmPesqBoleto frm(t.ctx, &principal);
    abre(t, frm);
    mostradaInteira(frm, frm.sprDados());

    frm.txtDtEmsDe()->setText(QStringLiteral("01/12/2009"));
    frm.txtDtVncAte()->setText(QStringLiteral("31/01/2010"));
    frm.cboCartCob()->setCurrentIndex(1);
    frm.cmdPesquisar_Click();
    ASSERT_EQ(frm.sprDados()->rowCount(), 2);
    frm.marca(0, true);
    for (const bool marcadas : {true, false}) {
        clicaNoCabecalhoDaMarca(frm.sprDados());
        EXPECT_EQ(frm.marcada(0), marcadas);
        EXPECT_EQ(frm.marcada(1), marcadas);
    }
}

TEST(JanelasNaTela, DuplicataOpensWhole) {
    ContextoTeste t(ContextoTeste::settingsTeste(), Rede::Retida);
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    t.transport.reply(QStringLiteral("sel_filiais"), filiaisDupli());
    Principal principal;
    FrmPesqDupli frm(t.ctx, &principal);
    abre(t, frm);
    EXPECT_GT(frm.cboFilial()->count(), 1); // its load done
    mostradaInteira(frm, frm.sprDados());
}

} // namespace
