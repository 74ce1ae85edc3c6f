#pragma once
// Small pieces shared by the windows: picture buttons and the simulated Tab key.
#include <QString>
#include <QStyle>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zalt {

// A button that shows only a picture. Its Portuguese tooltip and accessible name say what
// it does (acao), so users, screen readers and desktop automation can tell it apart. It is
// never a dialog's default button: Enter in the boxes is handled by the windows themselves.
QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, QStyle::StandardPixmap figura,
                             const QString& acao);

// The caption of a line edit: a label with the edit as its buddy.
QLabel* criaRotulo(QWidget* parent, const QString& texto, QLineEdit* buddy);

// "{TAB}": a Tab key stroke sent to the widget, so the focus moves to the next control in
// the window's tab order, as if the user had pressed Tab.
void enviaTab(QWidget* widget);

} // namespace zalt
