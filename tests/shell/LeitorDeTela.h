#pragma once
// Where the focus is, as a screen reader finds it and as the keyboard has it.
//
// focoDoLeitor() walks the accessibility tree of the program the way a screen reader asks it:
// from the application to its focused window, to the focused element inside it, and in a grid to
// its focused cell. focoDoTeclado() is the widget with the keyboard and, in a grid, its current
// row. Both read "objectName", or "objectName:row" for a row of a grid; in a program whose tree
// follows the keyboard the two agree after every key.
#include <QString>

namespace zalt::test {

QString focoDoLeitor();
QString focoDoTeclado();

} // namespace zalt::test
