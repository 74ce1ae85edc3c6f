#include "QtWaitNotice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScreen>

namespace zalt {

const QString QtWaitNotice::kText = QStringLiteral("Aguardando o servidor...");
const QString QtWaitNotice::kWriteText = QStringLiteral("Registrando no servidor...");
const QString QtWaitNotice::kCancel = QStringLiteral("Cancelar");

namespace {

const QString kEscCancela = QStringLiteral("Esc: Cancelar");

// Keeps the notice over the middle of its window as the window is resized.
class Centraliza : public QObject {
public:
    Centraliza(QFrame* notice, QWidget* host) : QObject(notice), notice_(notice) {
        host->installEventFilter(this);
    }
    static void place(QFrame* notice) {
        if (const QWidget* host = notice->parentWidget()) {
            notice->move((host->width() - notice->width()) / 2, (host->height() - notice->height()) / 2);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            notice->move(screen->availableGeometry().center() - notice->rect().center());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) place(notice_);
        return QObject::eventFilter(watched, event);
    }

private:
    QFrame* notice_;
};

} // namespace

QtWaitNotice::QtWaitNotice() : QtWaitNotice(platformBeeper_) {}

QtWaitNotice::QtWaitNotice(Beeper& beeper) : gate_(beeper) {
    ending_.setSingleShot(true);
    ending_.setInterval(0);
    connect(&ending_, &QTimer::timeout, this, &QtWaitNotice::endAction);
    gate_.setEscape([this] {
        if (!frame_ || !cancel_) return false;
        cancel();
        return true;
    });
}

QtWaitNotice::~QtWaitNotice() {
    ending_.stop();
    removeNotice(); // and the gate drops what it still holds
}

void QtWaitNotice::started() {
    ending_.stop(); // the same action goes on
    if (!gate_.holding()) gate_.hold();
    waiting_ = true;
}

void QtWaitNotice::show(std::function<void()> cancel) {
    if (!waiting_) return;
    cancel_ = std::move(cancel);
    write_ = !cancel_;
    if (frame_) {
        describe();
        return;
    }
    appear();
}

void QtWaitNotice::finished() {
    waiting_ = false;
    cancel_ = nullptr;
    if (gate_.holding()) ending_.start();
}

void QtWaitNotice::endAction() {
    removeNotice();
    gate_.release();
}

void QtWaitNotice::appear() {
    QWidget* host = windowInUse();
    frame_ = new QFrame(host, host ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint);
    frame_->setObjectName(QStringLiteral("AvisoEspera"));
    frame_->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame_->setLineWidth(2);
    frame_->setAutoFillBackground(true);
    // With the focus here, a dead key still composes its character; the gate keeps it for the box.
    frame_->setAttribute(Qt::WA_InputMethodEnabled);
    label_ = new QLabel(frame_);
    label_->setObjectName(QStringLiteral("lblAguardando"));
    button_ = new QPushButton(kCancel, frame_);
    button_->setObjectName(QStringLiteral("cmdCancelarEspera"));
    button_->setFocusPolicy(Qt::NoFocus); // the notice takes no key but Esc
    button_->setToolTip(QStringLiteral("Esc"));
    auto* layout = new QHBoxLayout(frame_);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    layout->addWidget(label_);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &QtWaitNotice::cancel);
    if (host) new Centraliza(frame_, host);
    describe();
    frame_->raise();
    frame_->show();

    // The window's own focus, kept even while another application is active.
    focusBefore_ = host ? host->focusWidget() : QApplication::focusWidget();
    gate_.setNotice(frame_, focusBefore_);
    frame_->setFocus(Qt::PopupFocusReason);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    cursorSet_ = true;
}

// The notice speaks of the request now waiting: a read can be cancelled, a write cannot.
void QtWaitNotice::describe() {
    label_->setText(write_ ? kWriteText : kText);
    button_->setVisible(!write_);
    frame_->setAccessibleName(label_->text());
    frame_->setAccessibleDescription(write_ ? QString() : kEscCancela);
    frame_->adjustSize();
    Centraliza::place(frame_);
}

void QtWaitNotice::removeNotice() {
    if (cursorSet_) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    gate_.setNotice(nullptr, nullptr);
    if (frame_) {
        // The focus goes back first, so it never passes to another control of the window.
        const QWidget* focus = frame_->window()->focusWidget();
        if (focusBefore_ && focus && (focus == frame_ || frame_->isAncestorOf(focus)))
            focusBefore_->setFocus(Qt::PopupFocusReason);
        // Forgotten before it goes: the events of its destruction find no notice.
        QFrame* frame = frame_;
        frame_ = nullptr;
        delete frame;
    }
    focusBefore_ = nullptr;
}

void QtWaitNotice::cancel() {
    if (cancel_) cancel_();
}

} // namespace zalt
