// Esc in a window presses its way out: the first of its way-out buttons that is shown, as a click
// would, and nothing when that button is disabled or none is shown (a dialog then stays open); a
// list open in the window keeps Esc for itself.
#include "shell/Controles.h"
#include "shell/JanelaModal.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zalt {
namespace {

// A dialog with a box, a list and two way-out buttons of which the window shows one at a time.
struct Dialogo {
    Dialogo() {
        caixa = new QLineEdit(&janela);
        lista = new QComboBox(&janela);
        lista->addItems({QStringLiteral("um"), QStringLiteral("dois")});
        cancelar = new QPushButton(QStringLiteral("Cancelar"), &janela);
        voltar = new QPushButton(QStringLiteral("Voltar"), &janela);
        auto* layout = new QVBoxLayout(&janela);
        for (QWidget* w : std::initializer_list<QWidget*>{caixa, lista, cancelar, voltar})
            layout->addWidget(w);
        QObject::connect(cancelar, &QPushButton::clicked, [this] {
            ++cancelados;
            janela.reject();
        });
        QObject::connect(voltar, &QPushButton::clicked, [this] {
            ++voltas;
            janela.reject();
        });
        escPressiona(&janela, {cancelar, voltar});
    }
    // Shows the dialog, presses Esc in the box and says whether the dialog closed.
    bool escFecha() {
        janela.show();
        janela.activateWindow();
        EXPECT_TRUE(test::esperaAte([&] { return janela.isActiveWindow(); }));
        caixa->setFocus();
        QTest::keyClick(caixa, Qt::Key_Escape);
        return !janela.isVisible();
    }
    QDialog janela;
    QLineEdit* caixa;
    QComboBox* lista;
    QPushButton* cancelar;
    QPushButton* voltar;
    int cancelados = 0;
    int voltas = 0;
};

TEST(ShellControles, EscPressionaASaidaMostrada) {
    Dialogo d;
    EXPECT_TRUE(d.escFecha());
    EXPECT_EQ(d.cancelados, 1);
    EXPECT_EQ(d.voltas, 0);

    d.cancelar->hide();
    EXPECT_TRUE(d.escFecha());
    EXPECT_EQ(d.cancelados, 1);
    EXPECT_EQ(d.voltas, 1);
}

TEST(ShellControles, EscNaoFechaQuandoASaidaNaoAceitaClique) {
    Dialogo d;
    d.cancelar->setEnabled(false); // shown, but an action of the window runs
    EXPECT_FALSE(d.escFecha());
    EXPECT_EQ(d.cancelados + d.voltas, 0);

    d.cancelar->hide();
    d.voltar->hide(); // no way out shown
    EXPECT_FALSE(d.escFecha());
    EXPECT_EQ(d.cancelados + d.voltas, 0);
    d.janela.hide();
}

TEST(ShellControles, UmaListaAbertaFicaComOEsc) {
    Dialogo d;
    d.janela.show();
    d.janela.activateWindow();
    ASSERT_TRUE(test::esperaAte([&] { return d.janela.isActiveWindow(); }));
    d.lista->setFocus();
    d.lista->showPopup();
    ASSERT_TRUE(test::esperaAte([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::esperaAte([&] { return !d.lista->view()->isVisible(); }));
    EXPECT_TRUE(d.janela.isVisible());
    EXPECT_EQ(d.cancelados, 0);
    EXPECT_TRUE(d.escFecha()); // with the list closed, Esc closes the window
}

} // namespace
} // namespace zalt
