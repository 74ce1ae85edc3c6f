#pragma once
// The wait notice on Qt Widgets. From started() to finished() the program's windows take no
// input: clicks, keys, the wheel, shortcuts and the close box are dropped, not queued, so a
// second click does nothing. show() puts a small framed notice over the middle of the window in
// use, as a child of it (the window stays active): "Aguardando o servidor..." and a "Cancelar"
// button that takes the keyboard focus (moved as a popup moves it, so the window's boxes do not
// take it for the user leaving them); Cancelar, Enter or Esc cancel. The busy-with-pointer cursor
// shows while the notice does. When the wait ends the focus goes back where it was.
#include "WaitNotice.h"
#include <QFrame>
#include <QPointer>
#include <QPushButton>

namespace zalt {

class QtWaitNotice : public QObject, public WaitNotice {
    Q_OBJECT
public:
    static const QString kText;   // "Aguardando o servidor..."
    static const QString kCancel; // "Cancelar"

    QtWaitNotice() = default;
    ~QtWaitNotice() override;

    void started() override;
    void show(std::function<void()> cancel) override;
    void finished() override;

    // The notice while it shows (null otherwise) and its button.
    QFrame* notice() const { return frame_; }
    QPushButton* cancelButton() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool insideNotice(QObject* object) const;
    bool takesInput(QWidget* widget) const;
    void place();
    void cancel();

    bool holding_ = false;
    bool cursorSet_ = false;
    QPointer<QFrame> frame_;
    QPointer<QPushButton> button_;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> modalBefore_; // the modal window of the wait's start, if any
    std::function<void()> cancel_;
};

} // namespace zalt
