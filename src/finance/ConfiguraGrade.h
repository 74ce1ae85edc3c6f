#pragma once
// The result grids of the financial windows: read-only cells, one row selected at a time (the
// current row follows the selection, so a button acts on the row the user sees selected), Tab
// leaves the grid, designed headers and widths in character units (0: a hidden column that
// carries data; negative: the grid's default width).
#include <QString>
#include <span>

class QTableWidget;

namespace zalt {

struct ColunaGrade {
    const char* cabecalho; // UTF-8
    double largura;
};

void configuraGrade(QTableWidget* grade, std::span<const ColunaGrade> colunas, const QString& nomeAcessivel);

} // namespace zalt
