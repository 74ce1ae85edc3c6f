#include "InputGate.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace zalt {

namespace {

bool isMouse(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool isKey(const QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// What the user does to the windows. The window system's own close (the close box) counts; a
// close made by the program does not.
bool isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return event->spontaneous();
    default:
        return isKey(event) || isMouse(event);
    }
}

// Shift, Ctrl, Alt and the like alone: they type nothing (Alt alone would open the menu bar).
bool isModifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R;
}

bool isTextBox(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// The Ctrl keys that edit the control's own text; any other is a command of a window.
bool isEditingKey(const QKeyEvent* key) {
    static const QKeySequence::StandardKey kEditing[] = {
        QKeySequence::Copy,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::SelectAll,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
    };
    for (const QKeySequence::StandardKey k : kEditing)
        if (key->matches(k)) return true;
    return false;
}

// A key that would press a button, close a window or answer a box, were it delivered to `target`.
bool actsOnTheWindow(const QWidget* target, const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (key->key() == Qt::Key_Escape || (mods & (Qt::AltModifier | Qt::MetaModifier))) return true;
    if ((mods & Qt::ControlModifier) && !isEditingKey(key)) return true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return !isTextBox(target);
    return key->key() == Qt::Key_Space && qobject_cast<const QAbstractButton*>(target);
}

} // namespace

InputGate::InputGate(Beeper& beeper) : beeper_(beeper) {}

InputGate::~InputGate() {
    if (holding_ && qApp) qApp->removeEventFilter(this);
}

void InputGate::hold() {
    if (holding_ || !qApp) return;
    holding_ = true;
    buttonsDownAtHold_ = int(QGuiApplication::mouseButtons());
    keptPresses_.clear();
    modalAtHold_ = QApplication::activeModalWidget();
    qApp->installEventFilter(this);
}

void InputGate::release() {
    if (!holding_) return;
    holding_ = false;
    qApp->removeEventFilter(this);
    modalAtHold_ = nullptr;
    deliver();
}

void InputGate::setNotice(QWidget* notice, QWidget* keysFor) {
    notice_ = notice;
    keysFor_ = keysFor;
}

bool InputGate::inNotice(const QWidget* widget) const {
    return notice_ && widget && (widget == notice_ || notice_->isAncestorOf(widget));
}

// The notice, or a window opened while the gate holds (it must be answerable, or the wait could
// not end).
bool InputGate::takesInput(const QWidget* widget) const {
    if (inNotice(widget)) return true;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != modalAtHold_ && widget && (widget == modal || modal->isAncestorOf(widget));
}

bool InputGate::drop() {
    beeper_.beep();
    return true;
}

void InputGate::keep(QObject* target, QEvent* event) {
    held_.push_back({target, std::unique_ptr<QEvent>(event->clone())});
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    if (!holding_ || !isUserInput(event)) return false;
    if (event->type() == QEvent::Shortcut) return true; // a menu's or an action's key
    // The mouse is judged at the window, before a click gives a control the focus.
    if (!watched->isWidgetType()) return isMouse(event) && mouseAtWindow(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* keysTo = widget;
    if (inNotice(widget)) {
        if (!isKey(event)) return false; // a click on the notice
        keysTo = keysFor_;
    } else if (takesInput(widget)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // no shortcut: the key comes as a key, and is judged then
        return true;
    case QEvent::KeyPress:
        return keyPress(keysTo, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return keyRelease(keysTo, static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: // a character composed with a dead key, or by an input method
        if (keysTo) keep(keysTo, event);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::Close:
        return drop();
    default:
        return true;
    }
}

bool InputGate::mouseAtWindow(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return false;
    const auto* mouse = static_cast<const QSinglePointEvent*>(event);
    // The end of a click begun before the gate closed: where it was let go, after release().
    if (event->type() == QEvent::MouseButtonRelease && (buttonsDownAtHold_ & mouse->button())) {
        buttonsDownAtHold_ &= ~int(mouse->button());
        keep(window, event);
        return true;
    }
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) top = w;
    if (!top) return false;
    QWidget* target = top->childAt(mouse->position().toPoint());
    if (takesInput(target ? target : top)) return false;
    return event->type() == QEvent::MouseButtonPress ? drop() : true;
}

bool InputGate::keyPress(QWidget* target, QKeyEvent* key) {
    if (isModifierKey(key->key())) return true;
    if (key->key() == Qt::Key_Escape && escape_ && escape_()) return true;
    if (!target || actsOnTheWindow(target, key)) return drop();
    keep(target, key);
    ++keptPresses_[key->key()];
    return true;
}

bool InputGate::keyRelease(QWidget* target, QKeyEvent* key) {
    const auto kept = keptPresses_.find(key->key());
    if (kept == keptPresses_.end() || !target) return true; // its press was dropped, or came before
    if (--kept->second == 0) keptPresses_.erase(kept);
    keep(target, key);
    return true;
}

// The input held, in order. A key goes to the control it was typed in, or, when the keys before it
// moved the focus within that window, to where the focus went. A wait that starts on the way holds
// the rest again, for its own end.
void InputGate::deliver() {
    if (delivering_) return; // the delivery under way goes on once its current event is through
    delivering_ = true;
    QPointer<QObject> typedIn; // the control the last keys were typed in...
    QPointer<QWidget> goesTo;  // ...and where they go now
    while (!holding_ && !held_.empty()) {
        Held held = std::move(held_.front());
        held_.pop_front();
        if (!held.target) continue;
        if (!held.target->isWidgetType()) { // the end of a click, to its window
            QCoreApplication::sendEvent(held.target, held.event.get());
            continue;
        }
        if (held.target != typedIn || !goesTo) goesTo = static_cast<QWidget*>(held.target.data());
        typedIn = held.target;
        QWidget* to = goesTo;
        const QWidget* before = QApplication::focusWidget();
        QCoreApplication::sendEvent(to, held.event.get());
        QWidget* after = QApplication::focusWidget();
        if (after && after != before && to && after->window() == to->window()) goesTo = after;
    }
    delivering_ = false;
}

} // namespace zalt
