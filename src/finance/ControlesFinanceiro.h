#pragma once
// Pieces shared by the financial windows.
#include <QString>

class QLabel;
class QTableWidget;
class QWidget;

namespace zalt {

// The heading of a window: bold, larger than the other texts.
QLabel* criaTitulo(QWidget* parent, const QString& texto);

// Space in the grid ticks or unticks the check box of the selected row (column `colunaMarca`),
// whichever of its cells is current.
void espacoMarcaLinha(QTableWidget* grade, int colunaMarca);

} // namespace zalt
