// The wait notice and its input gate, driven as the gateway drives them (started, show, finished
// per request): keys typed during a wait come after it, to the box they were typed in, through its
// filter; keys that would act on a window are dropped with a beep; a click begun before a wait ends
// after it; one notice per action; the write notice, which nothing cancels.
#include "platform/QtWaitNotice.h"
#include "printing/KeyFilters.h"
#include "support/CountingBeeper.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zalt {
namespace {

using test::CountingBeeper;

bool esperaAte(const std::function<bool()>& condicao) {
    for (int i = 0; i < 1000 && !condicao(); ++i)
        QTest::qWait(10);
    return condicao();
}

// A dialog as the program's windows are: an amount box with its key filter, a second box whose
// label has a mnemonic, a button; active, the focus in the amount.
struct Janela {
    explicit Janela(Beeper& beeper) {
        auto* layout = new QVBoxLayout(&dialogo);
        valor = new QLineEdit(&dialogo);
        valor->setObjectName(QStringLiteral("valor"));
        valor->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, beeper, valor));
        outra = new QLineEdit(&dialogo);
        auto* rotulo = new QLabel(QStringLiteral("&Cliente"), &dialogo);
        rotulo->setBuddy(outra);
        botao = new QPushButton(QStringLiteral("Imprimir"), &dialogo);
        botao->setAutoDefault(false);
        layout->addWidget(valor);
        layout->addWidget(rotulo);
        layout->addWidget(outra);
        layout->addWidget(botao);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        dialogo.resize(500, 300);
        dialogo.show();
        dialogo.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialogo));
        valor->setFocus();
    }
    // A click as the window system delivers it: to the window, at the control's place.
    QPoint em(QWidget* controle) const { return controle->mapTo(&dialogo, controle->rect().center()); }
    QWindow* janela() { return dialogo.windowHandle(); }

    QDialog dialogo;
    QLineEdit* valor;
    QLineEdit* outra;
    QPushButton* botao;
    int cliques = 0;
};

// Types into whatever has the keyboard now, as the window system does.
void tecla(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}
void texto(const QString& t) {
    for (const QChar c : t)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}
// A character composed with a dead key: the input method sends it to the object with the focus.
void composto(const QString& t) {
    QInputMethodEvent evento;
    evento.setCommitString(t);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &evento);
}

// Keys typed during a wait, before the notice and while it shows (it has the focus then), reach the
// amount box after the wait, in order, through its filter: the letters composed with a dead key are
// refused there with a beep, as typed ones are; Tab takes the keys after it to the next box.
TEST(QtWaitNotice, KeysTypedDuringAWaitReachTheBoxInOrderThroughItsFilter) {
    CountingBeeper beeper;
    Janela j(beeper);
    QtWaitNotice aviso(beeper);

    aviso.started();
    texto(QStringLiteral("12"));
    composto(QStringLiteral("ã"));
    texto(QStringLiteral(","));
    EXPECT_EQ(j.valor->text(), QString()); // nothing yet: the window holds still
    aviso.show([] {});
    ASSERT_TRUE(esperaAte([&] { return aviso.notice() != nullptr; }));
    EXPECT_TRUE(aviso.notice()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == aviso.notice());
    texto(QStringLiteral("5"));
    composto(QStringLiteral("é"));
    texto(QStringLiteral("6"));
    tecla(Qt::Key_Tab);
    texto(QStringLiteral("78"));
    EXPECT_EQ(j.valor->text(), QString());
    EXPECT_EQ(beeper.count(), 0);
    aviso.finished();
    EXPECT_EQ(j.valor->text(), QString()); // the action's end comes back through the event loop
    QApplication::processEvents();

    EXPECT_EQ(aviso.notice(), nullptr);
    EXPECT_EQ(j.valor->text(), QStringLiteral("12,56"));
    EXPECT_EQ(j.outra->text(), QStringLiteral("78"));
    EXPECT_EQ(QApplication::focusWidget(), j.outra);
    EXPECT_EQ(beeper.count(), 2); // ã and é, refused by the amount's filter
}

// The same composed letter outside any wait: the amount box refuses it too.
TEST(QtWaitNotice, TheAmountFilterRefusesAComposedLetterOutsideAWait) {
    CountingBeeper beeper;
    Janela j(beeper);
    texto(QStringLiteral("1"));
    composto(QStringLiteral("ã"));
    texto(QStringLiteral(",5"));
    EXPECT_EQ(j.valor->text(), QStringLiteral("1,5"));
    EXPECT_EQ(beeper.count(), 1);
}

// Keys that would press a button, close the window or answer it are dropped when typed, each with
// a beep; nothing of them happens after the wait. Enter in a box, which moves on, is kept.
TEST(QtWaitNotice, KeysThatWouldActOnTheWindowAreDroppedWithABeep) {
    struct Caso {
        const char* nome;
        bool noBotao;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool mantida;
    } casos[] = {
        {"Enter no botão", true, Qt::Key_Return, Qt::NoModifier, false},
        {"Enter do teclado numérico no botão", true, Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Espaço no botão", true, Qt::Key_Space, Qt::NoModifier, false},
        {"Esc", false, Qt::Key_Escape, Qt::NoModifier, false},
        {"Alt+C, o atalho do rótulo", false, Qt::Key_C, Qt::AltModifier, false},
        {"Ctrl+W", false, Qt::Key_W, Qt::ControlModifier, false},
        {"Enter na caixa", false, Qt::Key_Return, Qt::NoModifier, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CountingBeeper beeper;
        Janela j(beeper);
        int enters = 0;
        QObject::connect(j.valor, &QLineEdit::returnPressed, [&] { ++enters; });
        QWidget* foco = c.noBotao ? static_cast<QWidget*>(j.botao) : j.valor;
        foco->setFocus();
        QtWaitNotice aviso(beeper);
        aviso.started();
        tecla(c.key, c.mods);
        EXPECT_EQ(beeper.count(), c.mantida ? 0 : 1);
        aviso.finished();
        QApplication::processEvents();
        EXPECT_EQ(j.cliques, 0);
        EXPECT_TRUE(j.dialogo.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), foco);
        EXPECT_EQ(enters, c.mantida ? 1 : 0);
        EXPECT_EQ(beeper.count(), c.mantida ? 0 : 1);
    }
}

// A click pressed before a wait and let go during it: nothing during the wait, a click once it is
// over, and the button is not left down. A click made during the wait is dropped with a beep; the
// next one, after it, acts.
TEST(QtWaitNotice, AClickStraddlingAWaitEndsAsAClickAfterIt) {
    CountingBeeper beeper;
    Janela j(beeper);
    QtWaitNotice aviso(beeper);
    const QPoint ponto = j.em(j.botao);

    QTest::mousePress(j.janela(), Qt::LeftButton, {}, ponto);
    aviso.started(); // the press started a request (a box left, say, checked its value)
    QTest::mouseRelease(j.janela(), Qt::LeftButton, {}, ponto);
    EXPECT_EQ(j.cliques, 0);
    QTest::mouseClick(j.janela(), Qt::LeftButton, {}, ponto, 50);
    EXPECT_EQ(j.cliques, 0);
    EXPECT_EQ(beeper.count(), 1);
    aviso.finished();
    QApplication::processEvents();
    EXPECT_EQ(j.cliques, 1);
    EXPECT_FALSE(j.botao->isDown());

    QTest::mouseClick(j.janela(), Qt::LeftButton, {}, ponto, 50);
    EXPECT_EQ(j.cliques, 2);
    EXPECT_FALSE(j.botao->isDown());
}

// Counts the notices shown.
struct ContaAvisos : QObject {
    ContaAvisos() { qApp->installEventFilter(this); }
    ~ContaAvisos() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("AvisoEspera")) ++mostrados;
        return false;
    }
    int mostrados = 0;
};

// Two requests of one action (a generation and its print data): one notice, the same one from the
// first request's show to the second one's end, speaking of the request waiting; the keys come at
// the end. The next action has its own.
TEST(QtWaitNotice, OneNoticePerActionAcrossItsRequests) {
    CountingBeeper beeper;
    Janela j(beeper);
    ContaAvisos avisos;
    QtWaitNotice aviso(beeper);
    int cancelados = 0;

    aviso.started();
    aviso.show({}); // a write
    ASSERT_TRUE(esperaAte([&] { return aviso.notice() != nullptr; }));
    QPointer<QFrame> primeiro = aviso.notice();
    EXPECT_EQ(aviso.text()->text(), QStringLiteral("Registrando no servidor..."));
    texto(QStringLiteral("1"));
    aviso.finished();
    aviso.started(); // the next request, before the event loop takes other work
    QApplication::processEvents();
    EXPECT_EQ(aviso.notice(), primeiro.data());
    ASSERT_TRUE(primeiro);
    EXPECT_TRUE(primeiro->isVisible());
    EXPECT_EQ(j.valor->text(), QString()); // the keys wait for the action's end
    aviso.show([&] { ++cancelados; });     // a read
    EXPECT_EQ(aviso.notice(), primeiro.data());
    EXPECT_EQ(aviso.text()->text(), QStringLiteral("Aguardando o servidor..."));
    ASSERT_NE(aviso.cancelButton(), nullptr);
    texto(QStringLiteral("2"));
    aviso.finished();
    QApplication::processEvents();
    EXPECT_EQ(aviso.notice(), nullptr);
    EXPECT_FALSE(primeiro);
    EXPECT_EQ(avisos.mostrados, 1);
    EXPECT_EQ(j.valor->text(), QStringLiteral("12"));
    EXPECT_EQ(cancelados, 0);

    aviso.started();
    aviso.show([&] { ++cancelados; });
    ASSERT_TRUE(esperaAte([&] { return aviso.notice() != nullptr; }));
    aviso.finished();
    QApplication::processEvents();
    EXPECT_EQ(avisos.mostrados, 2);
}

// The write notice: "Registrando no servidor...", no Cancelar, and neither Esc nor Enter ends it
// (Esc beeps). The read notice: Esc cancels it, Enter does not; a screen reader reads it as it
// shows, and its way out.
TEST(QtWaitNotice, AWriteCannotBeCancelledAndOnlyEscCancelsARead) {
    for (const bool escrita : {true, false}) {
        SCOPED_TRACE(escrita);
        CountingBeeper beeper;
        Janela j(beeper);
        QtWaitNotice aviso(beeper);
        int cancelados = 0;
        aviso.started();
        aviso.show(escrita ? std::function<void()>{} : [&] { ++cancelados; });
        ASSERT_TRUE(esperaAte([&] { return aviso.notice() != nullptr; }));
        QFrame* quadro = aviso.notice();
        EXPECT_EQ(quadro->parentWidget(), &j.dialogo);
        EXPECT_EQ(QApplication::focusWidget(), quadro);
        QAccessibleInterface* lido = QAccessible::queryAccessibleInterface(quadro);
        ASSERT_NE(lido, nullptr);
        const QString texto = escrita ? QStringLiteral("Registrando no servidor...")
                                      : QStringLiteral("Aguardando o servidor...");
        EXPECT_EQ(lido->text(QAccessible::Name), texto);
        EXPECT_EQ(aviso.text()->text(), texto);
        EXPECT_EQ(lido->text(QAccessible::Description),
                  escrita ? QString() : QStringLiteral("Esc: Cancelar"));
        if (escrita) {
            EXPECT_EQ(aviso.cancelButton(), nullptr);
            for (const QPushButton* b : quadro->findChildren<QPushButton*>())
                EXPECT_FALSE(b->isVisible());
        } else {
            ASSERT_NE(aviso.cancelButton(), nullptr);
            EXPECT_EQ(aviso.cancelButton()->text(), QStringLiteral("Cancelar"));
        }
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Space);
        EXPECT_EQ(cancelados, 0);
        EXPECT_EQ(aviso.notice(), quadro);
        tecla(Qt::Key_Escape);
        EXPECT_EQ(cancelados, escrita ? 0 : 1);
        EXPECT_EQ(beeper.count(), escrita ? 1 : 0);
        EXPECT_EQ(aviso.notice(), quadro);
        aviso.finished();
        QApplication::processEvents();
        EXPECT_EQ(aviso.notice(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), j.valor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

} // namespace
} // namespace zalt
