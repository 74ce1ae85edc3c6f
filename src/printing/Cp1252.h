#pragma once
// Windows-1252, one byte per character; a character it cannot hold becomes "?"
// (never a control byte). Control characters below 32 are characters like any other and
// keep their byte, so printer codes (ESC, SI...) written inside a text reach the printer.
// Each UTF-16 unit gives one byte, so the byte count always equals the text's length.
#include <QByteArray>
#include <QString>

namespace zalt {

QByteArray toCp1252(const QString& text);
// The same, appended to out.
void appendCp1252(QByteArray& out, QStringView text);
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which have no character, give U+0081 and so on.
QString fromCp1252(const QByteArray& bytes);

} // namespace zalt
