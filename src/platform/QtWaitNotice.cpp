#include "QtWaitNotice.h"
#include "QtPlatform.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace zalt {

const QString QtWaitNotice::kText = QStringLiteral("Aguardando o servidor...");
const QString QtWaitNotice::kCancel = QStringLiteral("Cancelar");

namespace {

// The mouse's buttons and wheel.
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

// What the user does to the windows. The window system's own close (the close box) counts; a
// close made by the program does not.
bool isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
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
        return isMouse(event);
    }
}

bool isKey(const QEvent* event, std::initializer_list<int> keys) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    for (int k : keys)
        if (k == key) return true;
    return false;
}

} // namespace

QtWaitNotice::~QtWaitNotice() {
    finished();
}

void QtWaitNotice::started() {
    if (holding_ || !qApp) return;
    holding_ = true;
    modalBefore_ = QApplication::activeModalWidget();
    qApp->installEventFilter(this);
}

void QtWaitNotice::show(std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    if (frame_) return;
    QWidget* host = windowInUse();
    frame_ = new QFrame(host, host ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint);
    frame_->setObjectName(QStringLiteral("AvisoEspera"));
    frame_->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame_->setLineWidth(2);
    frame_->setAutoFillBackground(true);
    frame_->setAccessibleName(kText);
    auto* text = new QLabel(kText, frame_);
    text->setObjectName(QStringLiteral("lblAguardando"));
    button_ = new QPushButton(kCancel, frame_);
    button_->setObjectName(QStringLiteral("cmdCancelarEspera"));
    button_->setAccessibleDescription(kText); // heard with the button, which takes the focus
    auto* layout = new QHBoxLayout(frame_);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    layout->addWidget(text);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &QtWaitNotice::cancel);
    frame_->adjustSize();
    place();
    frame_->raise();
    frame_->show();

    // The window's own focus, kept even while another application is active.
    focusBefore_ = host ? host->focusWidget() : QApplication::focusWidget();
    button_->setFocus(Qt::PopupFocusReason);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    cursorSet_ = true;
}

void QtWaitNotice::place() {
    if (QWidget* host = frame_->parentWidget()) {
        frame_->move((host->width() - frame_->width()) / 2, (host->height() - frame_->height()) / 2);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame_->move(screen->availableGeometry().center() - frame_->rect().center());
    }
}

void QtWaitNotice::finished() {
    cancel_ = nullptr;
    if (cursorSet_) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    if (frame_) {
        // The focus goes back first, so it never passes to another control of the window.
        if (focusBefore_ && insideNotice(frame_->window()->focusWidget()))
            focusBefore_->setFocus(Qt::PopupFocusReason);
        // Forgotten before it goes: the events of its destruction find no notice.
        QFrame* frame = frame_;
        frame_ = nullptr;
        button_ = nullptr;
        delete frame;
    }
    focusBefore_ = nullptr;
    modalBefore_ = nullptr;
    if (holding_) {
        qApp->removeEventFilter(this);
        holding_ = false;
    }
}

void QtWaitNotice::cancel() {
    if (cancel_) cancel_();
}

bool QtWaitNotice::insideNotice(QObject* object) const {
    if (!frame_ || !object || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == frame_ || frame_->isAncestorOf(widget);
}

// Input for a widget the user may use during the wait: the notice, or a box that a handler
// opened meanwhile (it must be answerable, or the wait could not end).
bool QtWaitNotice::takesInput(QWidget* widget) const {
    if (insideNotice(widget)) return true;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != modalBefore_ && (widget == modal || modal->isAncestorOf(widget));
}

bool QtWaitNotice::eventFilter(QObject* watched, QEvent* event) {
    if (frame_ && event->type() == QEvent::Resize && watched == frame_->parentWidget()) place();
    if (!holding_ || !isUserInput(event)) return false;
    if (event->type() == QEvent::Shortcut) return true; // a menu's or an action's key
    if (!watched->isWidgetType()) {
        // The mouse is judged at the window, before a click or the wheel gives a control the focus.
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !isMouse(event)) return false;
        QWidget* top = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) top = w;
        if (!top) return false;
        QWidget* target = top->childAt(static_cast<QSinglePointEvent*>(event)->position().toPoint());
        return !takesInput(target ? target : top);
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (!insideNotice(widget)) {
        if (takesInput(widget)) return false;
        // Accepted, the key is no shortcut: it comes to the focused control as a key, and is dropped there.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (isKey(event, {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})) {
            cancel();
            return true;
        }
        return !isKey(event, {Qt::Key_Space}); // Space presses the button; Tab stays on it
    case QEvent::KeyRelease:
        return !isKey(event, {Qt::Key_Space});
    default:
        return false; // the mouse on the notice
    }
}

} // namespace zalt
