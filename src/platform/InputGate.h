#pragma once
// The gate on the windows' input while the program waits for the server. From hold() to release()
// nothing the user does reaches the windows at once:
// - keys typed (and characters composed with a dead key) are kept, in order, with the control that
//   had the focus when they came, and release() delivers them to it as if typed then (through the
//   control's own filters); a key that moves the focus (Tab, Enter in a box) takes the keys after
//   it to where the focus went;
// - keys that would press a button, close a window or answer a box are dropped with a beep: Esc,
//   Alt or Meta with any key, Ctrl with any key but the editing ones (copy, paste, undo...), Enter
//   anywhere but in a text box, Space on a button;
// - clicks, the wheel and the close box are dropped (a click with a beep); a click whose button was
//   already down when the gate closed ends after release(), where it was let go, so no button is
//   left down;
// - a window opened meanwhile (a box, the login again) and the notice of the wait take their input
//   as usual; keys typed with the focus in the notice count for the control it took the focus from.
#include "Beeper.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class QEvent;
class QKeyEvent;
class QWidget;

namespace zalt {

class InputGate : public QObject {
    Q_OBJECT
public:
    explicit InputGate(Beeper& beeper);
    ~InputGate() override; // what is still held is dropped

    void hold();
    void release();
    bool holding() const { return holding_; }

    // The notice of the wait: clicks reach it, keys typed while it has the focus are kept for
    // `keysFor`. Null while there is none.
    void setNotice(QWidget* notice, QWidget* keysFor);
    // Esc while the gate holds: true when it was used (it cancelled the wait); otherwise it is
    // dropped with a beep.
    void setEscape(std::function<bool()> escape) { escape_ = std::move(escape); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> target; // the control (keys), or the window (the end of a click)
        std::unique_ptr<QEvent> event;
    };

    bool takesInput(const QWidget* widget) const;
    bool inNotice(const QWidget* widget) const;
    bool mouseAtWindow(QObject* window, QEvent* event);
    bool keyPress(QWidget* target, QKeyEvent* key);
    bool keyRelease(QWidget* target, QKeyEvent* key);
    void keep(QObject* target, QEvent* event);
    bool drop();
    void deliver();

    Beeper& beeper_;
    bool holding_ = false;
    bool delivering_ = false;
    int buttonsDownAtHold_ = 0;
    std::map<int, int> keptPresses_; // key -> presses kept whose release has not come
    QPointer<QWidget> modalAtHold_;
    QPointer<QWidget> notice_;
    QPointer<QWidget> keysFor_;
    std::function<bool()> escape_;
    std::deque<Held> held_;
};

} // namespace zalt
