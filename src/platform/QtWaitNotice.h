#pragma once
// The wait notice on Qt Widgets. One action (the handler of a click or a key) may make several
// requests; from the start of its first wait to the end of its last one the windows' input is held
// at an InputGate (kept keys delivered at the end, the rest dropped with a beep), and the notice,
// once shown, stays: the end of a request only ends the action when the event loop gets back to
// other work before the next request starts. The notice shows over the middle of the window in use,
// as a child of it, when show() is called (the gateway calls it once a request has waited a
// second): "Aguardando o servidor..." with a "Cancelar" button for a read (Esc cancels it too),
// "Registrando no servidor..." without one for a write, which nothing cancels. It takes the keyboard focus
// (moved as a popup moves it, so the window's boxes do not take it for the user leaving them), so a screen
// reader reads it, once per action; when the action ends the focus goes back where it was. The
// busy-with-pointer cursor shows while the notice does.
#include "InputGate.h"
#include "QtPlatform.h"
#include "WaitNotice.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace zalt {

class QtWaitNotice : public QObject, public WaitNotice {
    Q_OBJECT
public:
    static const QString kText;      // "Aguardando o servidor..."
    static const QString kWriteText; // "Registrando no servidor..."
    static const QString kCancel;    // "Cancelar"

    QtWaitNotice(); // beeps with the platform's beep
    explicit QtWaitNotice(Beeper& beeper);
    ~QtWaitNotice() override;

    void started() override;
    void show(std::function<void()> cancel) override;
    void finished() override;

    // The notice while it shows (null otherwise), its text and its Cancelar (null for a write).
    QFrame* notice() const { return frame_; }
    QLabel* text() const { return label_; }
    QPushButton* cancelButton() const {
        return frame_ && button_ && !button_->isHidden() ? button_ : nullptr;
    }
    // True from the action's first wait to its end.
    bool inAction() const { return gate_.holding(); }

private:
    void appear();
    void describe();
    void endAction();
    void removeNotice();
    void cancel();

    QtBeeper platformBeeper_;
    InputGate gate_;
    QTimer ending_;        // the action's end, once the event loop is back after a request
    bool waiting_ = false; // a request is waiting (between started and finished)
    bool write_ = false;   // the request the notice speaks of changes data
    bool cursorSet_ = false;
    QPointer<QFrame> frame_;
    QPointer<QLabel> label_;
    QPointer<QPushButton> button_;
    QPointer<QWidget> focusBefore_;
    std::function<void()> cancel_;
};

} // namespace zalt
