#pragma once
// Windows-1252, one byte per character; a character it cannot hold becomes "?"
// (never a control byte).
#include <QByteArray>
#include <QString>

namespace zalt {

QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);

} // namespace zalt
