#pragma once
// Driving windows in tests on the offscreen platform.
//
// A modal exec() does not return until its window closes, so the test arranges beforehand
// what to do with it: AoAbrirModal starts a 10 ms timer that waits for
// QApplication::activeModalWidget() to be shown and active, and runs the action on it (type, click, close).
// If no modal window opens within the time-out, the test fails; if the window is still open a time-out after
// the action, the test fails and the window is closed, so no test hangs. The time-outs are margins
// that only a failing test waits out: what a window awaits (a reply of the server, a login hashed
// with Argon2id) takes well under a second on a quiet machine, and still meets them on one twenty
// times slower and busy.
//
//   AoAbrirModal login([&](QWidget* w) { auto* f = qobject_cast<FrmLogon*>(w); ... });
//   menu.iniciar();            // runs exec(); the action logs in
//   EXPECT_TRUE(login.executou());
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace zalt::test {

inline constexpr int kEsperaMaximaMs = 60000;

class AoAbrirModal {
public:
    explicit AoAbrirModal(std::function<void(QWidget*)> acao, int timeoutMs = kEsperaMaximaMs);
    ~AoAbrirModal();
    AoAbrirModal(const AoAbrirModal&) = delete;
    AoAbrirModal& operator=(const AoAbrirModal&) = delete;

    bool executou() const { return executou_; }
    QString janela() const { return janela_; } // objectName of the modal window found

private:
    void verifica();

    std::function<void(QWidget*)> acao_;
    int timeoutMs_;
    int decorrido_ = 0;
    bool executou_ = false;
    QString janela_;
    QPointer<QWidget> modal_;
    QTimer timer_;
};

// Types the text into the widget, one key event per character (accented letters included).
void digita(QWidget* widget, const QString& texto);
// Enter (Return) in the widget.
void enter(QWidget* widget);
// Runs the event loop until the condition holds or the time-out passes; gives the condition.
bool esperaAte(const std::function<bool()>& condicao, int timeoutMs = kEsperaMaximaMs);

} // namespace zalt::test
