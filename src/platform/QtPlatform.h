#pragma once
// The real desktop services on Qt Widgets: message boxes, beep, busy cursor, the window in use.
#include "Beeper.h"
#include "MessageBoxes.h"

class QWidget;

namespace zalt {

// The window the user works in: the active modal window, else the active window, else a
// visible window of the program (a modal one first); null when none is visible.
QWidget* windowInUse();

// Qt's own texts (the boxes' "Sim" and "Não", "Cancelar"...) in Brazilian Portuguese, whatever the
// system's language: Qt's translation of them, installed in the application. False when it is not
// installed (Debian: qt6-translations-l10n); Qt's texts stay in English then.
bool instalaTraducaoQt();

// QMessageBox with Qt::PlainText always; the program's title where none is given.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    MsgAnswer show(const QString& text, const QString& title = {}, MsgIcon icon = MsgIcon::None,
                   MsgButtons buttons = MsgButtons::Ok) override;

private:
    QWidget* parent_;
};

class QtBeeper : public Beeper {
public:
    void beep() override;
};

// The busy (wait) cursor while the object lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false; // false without a QGuiApplication
};

} // namespace zalt
