#include "printing/KeyFilters.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace zalt {

namespace {

constexpr int kBackspace = 8;
constexpr int kComma = 44;

bool isDigitCode(int key) {
    return key >= '0' && key <= '9';
}

int keepOrDrop(int& key, bool keep, Beeper& beeper) {
    if (keep) return key;
    key = 0;
    beeper.beep();
    return 0;
}

} // namespace

int ValidaTeclaValor(int& key, Beeper& beeper) {
    return keepOrDrop(key, isDigitCode(key) || key == kBackspace || key == kComma, beeper);
}

int ValidaTeclaNumero(int& key, Beeper& beeper) {
    return keepOrDrop(key, isDigitCode(key) || key == kBackspace, beeper);
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    QString text;
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) return false;
        text = keyEvent->text();
    } else if (event->type() == QEvent::InputMethod) {
        // A character composed with a dead key (or by an input method) is typed like any other.
        text = static_cast<QInputMethodEvent*>(event)->commitString();
    } else {
        return QObject::eventFilter(watched, event);
    }
    // Editing keys and shortcuts carry no text or a control character (Backspace, Delete,
    // Ctrl+C...): they are not typed characters and pass untouched.
    if (text.isEmpty() || text.front().unicode() < 32 || text.front().unicode() == 127) return false;
    for (QChar c : text) {
        int code = c.unicode();
        if (kind_ == Kind::Valor)
            ValidaTeclaValor(code, beeper_);
        else
            ValidaTeclaNumero(code, beeper_);
        if (code == 0) { // dropped: the box never sees the key
            if (event->type() == QEvent::KeyPress) return true;
            // The composition itself still ends in the box, without its character.
            static_cast<QInputMethodEvent*>(event)->setCommitString(QString());
            return false;
        }
    }
    return false;
}

} // namespace zalt
