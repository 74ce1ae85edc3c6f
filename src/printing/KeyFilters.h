#pragma once
// Keystroke filters for boxes that take amounts and numbers. A dropped key becomes 0 and
// the beep sounds; the filters see typed characters only (keys, and characters composed with a
// dead key or an input method).
#include "platform/Beeper.h"
#include <QObject>

namespace zalt {

// Digits, Backspace (8) and the comma (44).
int ValidaTeclaValor(int& key, Beeper& beeper);
// Digits and Backspace.
int ValidaTeclaNumero(int& key, Beeper& beeper);

// The same filters as an event filter for any line edit: installed on the box, it drops
// every typed character the filter refuses (with the beep), a composed one too. Enter and Return,
// and keys without text (arrows, Delete...), pass untouched: the box handles Enter before the filter.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    enum class Kind { Valor, Numero };
    KeyFilter(Kind kind, Beeper& beeper, QObject* parent = nullptr)
        : QObject(parent), kind_(kind), beeper_(beeper) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind kind_;
    Beeper& beeper_;
};

} // namespace zalt
