#pragma once
// Pieces shared by the financial windows.
//
// The result grids of the financial windows: read-only cells, one row selected at a time (the
// current row follows the selection, so a button acts on the row the user sees selected), Tab
// leaves the grid, designed headers and widths in character units (0: a hidden column that
// carries data; negative: the grid's default width).
#include <QString>
#include <span>

class QLabel;
class QTableWidget;
class QWidget;

namespace zalt {

struct ColunaGrade {
    const char* cabecalho; // UTF-8
    double largura;
};

void configuraGrade(QTableWidget* grade, std::span<const ColunaGrade> colunas, const QString& nomeAcessivel);

// The heading of a window: bold, larger than the other texts.
QLabel* criaTitulo(QWidget* parent, const QString& texto);

} // namespace zalt
