#pragma once
// Pieces shared by the financial windows.
#include <QString>

class QLabel;
class QWidget;

namespace zalt {

// The heading of a window: bold, larger than the other texts.
QLabel* criaTitulo(QWidget* parent, const QString& texto);

} // namespace zalt
