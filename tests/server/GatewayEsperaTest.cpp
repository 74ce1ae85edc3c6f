// The gateway's wait, in a Qt application: the transfer runs off the UI thread, which keeps
// running; the notice shows after about a second; Cancel ends the transfer at once and the
// caller's failure text follows; keys typed meanwhile come after it; no second request starts
// while one waits.
#include "platform/CurlTransport.h"
#include "platform/QtWaitNotice.h"
#include "server/Gateway.h"

#include "support/HeldTransport.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedServerDialogs.h"
#include "support/ScriptedTransport.h"
#include "support/ServidorMudo.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Readable QStrings in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zalt {
namespace {

using test::HeldTransport;
using test::RecordingMessageBoxes;
using test::ScriptedTransport;
using test::ScriptedWaitNotice;
using test::ServidorMudo;

const QString kFailure = falhaInternet(QStringLiteral("0009"));

// The longest time between two runs of a 10 ms timer on the UI thread while it lives.
class MedidorDeIntervalo {
public:
    MedidorDeIntervalo() {
        relogio_.start();
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            maior_ = std::max(maior_, relogio_.restart());
            ++disparos_;
        });
        timer_.start();
    }
    qint64 maiorIntervaloMs() const { return std::max(maior_, relogio_.elapsed()); }
    int disparos() const { return disparos_; }

private:
    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 maior_ = 0;
    int disparos_ = 0;
};

// The real transport against a server that accepts and never answers, with today's time limits.
// Cancel, 300 ms after the notice showed, ends the request; the caller's failure text follows.
TEST(GatewayEspera, AServerThatNeverAnswersKeepsTheUiRunningAndCancelEndsTheWaitAtOnce) {
    ServidorMudo mudo;
    ASSERT_FALSE(mudo.baseUrl().isEmpty());
    CurlTransport transport; // 5 s to connect, 30 s in all, as the client's defaults
    RecordingMessageBoxes boxes;
    ScriptedWaitNotice aviso;
    aviso.cancelAfterMs(300);
    Gateway gateway(transport, boxes);
    gateway.setWaitNotice(&aviso);

    ReplyDocument doc;
    ASSERT_TRUE(doc.load(test::statusDocument("PRINCIPAL", "OK"))); // left over from an earlier use
    MedidorDeIntervalo medidor;
    EXPECT_FALSE(gateway.CarregaXML(mudo.baseUrl() + QStringLiteral("comando=sel_filiais"), doc, kFailure));
    const qint64 maiorIntervalo = medidor.maiorIntervaloMs();

    EXPECT_TRUE(doc.isEmpty());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, kFailure);
    EXPECT_EQ(boxes.last().title, QStringLiteral("ZaltEMISSAO - ERRO INESPERADO"));
    EXPECT_EQ(boxes.last().icon, MsgIcon::Critical);

    EXPECT_EQ(aviso.startedCount(), 1);
    EXPECT_EQ(aviso.shownCount(), 1);
    EXPECT_EQ(aviso.finishedCount(), 1);
    EXPECT_GE(aviso.shownAfterMs(), 900); // about a second
    EXPECT_LT(aviso.shownAfterMs(), 5000);
    EXPECT_LT(aviso.waitedMs() - aviso.shownAfterMs() - 300, 1000) << "Cancel took " << aviso.waitedMs();
    // The UI thread ran all along: a thread blocked by the transfer would show one gap as long
    // as the whole wait. (The figure itself, 100 ms at most, is measured by bench_espera on a
    // quiet host; this bound only tells a running thread from a blocked one on a busy one.)
    EXPECT_LT(maiorIntervalo, 500);
    EXPECT_GT(medidor.disparos(), 20);
    EXPECT_EQ(mudo.conexoes(), 1);
    EXPECT_EQ(mudo.pedidos(), 1);
    EXPECT_FALSE(gateway.busy());
}

// While one request waits, a timer on the UI thread asks for another: nothing is sent (no second
// transfer, no box), and the one waiting goes on to its own end.
TEST(GatewayEspera, ARequestMadeDuringAWaitStartsNoSecondTransfer) {
    ServidorMudo mudo;
    ASSERT_FALSE(mudo.baseUrl().isEmpty());
    CurlTransport transport;
    RecordingMessageBoxes boxes;
    ScriptedWaitNotice aviso;
    aviso.cancelAfterMs(0);
    Gateway gateway(transport, boxes);
    gateway.setWaitNotice(&aviso);

    int tentativas = 0;
    bool carregou = true;
    int conexoesNoMeio = -1;
    QTimer outraJanela;
    outraJanela.setInterval(50);
    QObject::connect(&outraJanela, &QTimer::timeout, [&] {
        if (!gateway.busy()) return;
        ++tentativas;
        ReplyDocument outro;
        carregou = carregou && gateway.CarregaXML(mudo.baseUrl() + QStringLiteral("comando=sel_ordem_fatu"),
                                                  outro, falhaInternet(QStringLiteral("0006")));
        conexoesNoMeio = mudo.conexoes();
    });
    outraJanela.start();

    ReplyDocument doc;
    EXPECT_FALSE(gateway.CarregaXML(mudo.baseUrl() + QStringLiteral("comando=sel_filiais"), doc, kFailure));
    outraJanela.stop();
    EXPECT_GE(tentativas, 5);
    EXPECT_FALSE(carregou);
    EXPECT_LE(conexoesNoMeio, 1);
    EXPECT_EQ(boxes.texts(), QStringList{kFailure}); // only the waiting request's own failure
    EXPECT_EQ(mudo.pedidos(), 1);
    EXPECT_EQ(aviso.startedCount(), 1);
}

// An answer within the second shows no notice; the caller gets it as it came.
TEST(GatewayEspera, AQuickAnswerShowsNoNotice) {
    ScriptedTransport respostas;
    respostas.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", "OK"));
    HeldTransport transport(respostas);
    RecordingMessageBoxes boxes;
    ScriptedWaitNotice aviso;
    Gateway gateway(transport, boxes);
    gateway.setWaitNotice(&aviso);
    ReplyDocument doc;
    EXPECT_TRUE(gateway.CarregaXML(QStringLiteral("http://x/?comando=sel_filiais"), doc, kFailure));
    EXPECT_EQ(doc.status(), QStringLiteral("OK"));
    EXPECT_EQ(aviso.startedCount(), 1);
    EXPECT_EQ(aviso.shownCount(), 0);
    EXPECT_EQ(aviso.finishedCount(), 1);
    EXPECT_EQ(transport.started(), 1);
    EXPECT_TRUE(boxes.empty());
}

// A window with a box and a button, active, the focus in the box.
struct JanelaDeTeste {
    JanelaDeTeste() {
        janela.setObjectName(QStringLiteral("Janela"));
        auto* layout = new QVBoxLayout(&janela);
        caixa = new QLineEdit(&janela);
        botao = new QPushButton(QStringLiteral("Pesquisar"), &janela);
        layout->addWidget(caixa);
        layout->addWidget(botao);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        janela.resize(500, 300);
        janela.show();
        janela.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
        caixa->setFocus();
    }
    // A click as the window system delivers it: to the window, at the control's place.
    void clica(QWidget* controle) {
        QTest::mouseClick(janela.windowHandle(), Qt::LeftButton, {},
                          controle->mapTo(&janela, controle->rect().center()));
    }
    QWidget janela;
    QLineEdit* caixa;
    QPushButton* botao;
    int cliques = 0;
};

// The notice on screen: over the middle of the window in use, named for a screen reader, with the
// focus. Until the wait ends the window takes no clicks (dropped) and the keys typed wait for its
// end; Esc or a click on Cancelar end it (Enter does not), the failure text follows, and then the
// keys typed reach the box and the focus is back in it.
TEST(GatewayEspera, TheNoticeHoldsTheWindowAndCancelsByEscOrClick) {
    enum class Cancela { Esc, Clique };
    for (const Cancela como : {Cancela::Esc, Cancela::Clique}) {
        SCOPED_TRACE(int(como));
        JanelaDeTeste j;
        ScriptedTransport respostas;
        respostas.reply(QStringLiteral("sel_filiais"), test::statusDocument("PRINCIPAL", "OK"));
        HeldTransport transport(respostas);
        transport.hold();
        RecordingMessageBoxes boxes;
        QtWaitNotice aviso;
        Gateway gateway(transport, boxes);
        gateway.setWaitNotice(&aviso);

        bool antesDoAviso = false;
        QTimer::singleShot(300, [&] {
            antesDoAviso = !aviso.notice();
            j.clica(j.botao);
            QTest::keyClicks(j.caixa, "abc");
        });
        bool visto = false;
        QTimer verifica;
        verifica.setInterval(20);
        QObject::connect(&verifica, &QTimer::timeout, [&] {
            QFrame* quadro = aviso.notice();
            if (!quadro || !quadro->isVisible() || visto) return;
            visto = true;
            verifica.stop();
            EXPECT_EQ(quadro->parentWidget(), &j.janela);
            EXPECT_TRUE(j.janela.rect().contains(quadro->geometry()));
            EXPECT_NEAR(quadro->geometry().center().x(), j.janela.rect().center().x(), 2);
            QStringList textos;
            for (const QLabel* l : quadro->findChildren<QLabel*>())
                textos << l->text();
            EXPECT_EQ(textos, QStringList{"Aguardando o servidor..."});
            QPushButton* cancelar = aviso.cancelButton();
            ASSERT_NE(cancelar, nullptr);
            EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
            EXPECT_EQ(QAccessible::queryAccessibleInterface(quadro)->text(QAccessible::Name),
                      QStringLiteral("Aguardando o servidor..."));
            EXPECT_EQ(QApplication::focusWidget(), quadro);
            // The window's own controls still take nothing; Enter cancels nothing.
            j.clica(j.botao);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(transport.hanging());
            switch (como) {
            case Cancela::Esc:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Cancela::Clique:
                j.clica(cancelar);
                break;
            }
        });
        verifica.start();
        QTimer seguranca; // a notice that cannot cancel fails the test instead of hanging it
        seguranca.setSingleShot(true);
        QObject::connect(&seguranca, &QTimer::timeout, [&] { transport.release(); });
        seguranca.start(10000);

        ReplyDocument doc;
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_FALSE(gateway.CarregaXML(QStringLiteral("http://x/?comando=sel_filiais"), doc, kFailure));
        EXPECT_LT(relogio.elapsed(), 10000);
        EXPECT_TRUE(antesDoAviso);
        EXPECT_TRUE(visto);
        EXPECT_EQ(transport.stopped(), 1);
        EXPECT_EQ(boxes.texts(), QStringList{kFailure});
        QApplication::processEvents(); // the end of the action
        EXPECT_EQ(aviso.notice(), nullptr);
        EXPECT_EQ(j.cliques, 0);
        EXPECT_EQ(j.caixa->text(), QStringLiteral("abcd"));
        EXPECT_EQ(QApplication::focusWidget(), j.caixa);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        // After the wait the window takes input as before.
        j.clica(j.botao);
        QTest::keyClicks(j.caixa, "ef");
        EXPECT_EQ(j.cliques, 1);
        EXPECT_EQ(j.caixa->text(), QStringLiteral("abcdef"));
    }
}

} // namespace
} // namespace zalt
