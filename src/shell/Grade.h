#pragma once
// The setup shared by every grid of the program's windows, so that all of them behave alike
// for the mouse, the keyboard and screen readers:
//
//   configuraGrade(grade, {{"Ord. Fat.", 7.5}, {"Cliente", 31}, {"", 0}});
//
// - Columns: the given headers and widths; width 0 hides a column that carries data for the
//   window. A visible column is never narrower than its width nor than its header's text
//   (headers are never cut); when the grid is wider than the columns need, the extra room is
//   shared among the visible columns in proportion to their widths, so the grid fills the room
//   its window gives it. A cell whose text does not fit shows the whole text in a tooltip.
// - Keyboard: Tab and Shift+Tab leave the grid for the next/previous control of the window;
//   the arrow keys move between rows.
// - Selection: one whole row at most, and the current row is always the selected one,
//   whichever way the selection changed (mouse, keyboard, code, or a screen reader's select
//   action): what a window reads from currentRow() is the row the user sees highlighted. With
//   nothing selected no row is current.
// - Cells are read-only (check-box cells still toggle); no row-number column.
//
// Call it once, after creating the grid and before filling it; set the grid's own item
// delegate no later (the tooltips of cut texts live in the delegate set here).
#include <QString>
#include <QTableWidget>
#include <vector>

class QAbstractButton;

namespace zalt {

// The grid of the windows. Screen readers hear of its current cell only while the grid has the
// keyboard focus, and hear of it as the focus comes in: a reload or a search that moves the
// current row while the user works elsewhere does not pull the reader away from the control the
// keyboard is on.
class Grade : public QTableWidget {
public:
    explicit Grade(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void anunciaCelulaAtual();
};

// One column of a grid: header text and width in the grid's character units (the average
// character width of the grid's font); width 0: hidden.
struct ColunaGrade {
    QString cabecalho;
    double largura;
};

void configuraGrade(QTableWidget* grade, const std::vector<ColunaGrade>& colunas);

// The width the grid takes to show all its visible columns at their minimum width, with room
// for the frame and a vertical scroll bar: a window sizes itself from it when it opens.
int larguraNecessaria(const QTableWidget* grade);

// After a search that filled the grid: its first row current and selected, and the keyboard in
// the grid on it, so that the arrows move between rows and the keys of the grid act on the row
// the user sees. A grid left empty keeps the focus where it is.
void focaPrimeiraLinha(QTableWidget* grade);

// Enter (Return or the keypad's Enter) on a row of the grid presses the button, as a click
// would: the button acts on the grid's current row. A disabled button takes no Enter.
void enterNaGradePressiona(QTableWidget* grade, QAbstractButton* botao);

} // namespace zalt
