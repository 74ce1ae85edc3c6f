#pragma once
// Small pieces shared by the windows: picture buttons and the simulated Tab key.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStyle>
#include <initializer_list>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zalt {

// A button that shows only a picture. Its Portuguese tooltip and accessible name say what
// it does (acao), so users, screen readers and desktop automation can tell it apart. It is
// never a dialog's default button: Enter in the boxes is handled by the windows themselves.
// With the focus on it, Space or Enter presses it.
QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, QStyle::StandardPixmap figura,
                             const QString& acao);
QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, const QIcon& figura, const QString& acao);

// The caption of a line edit: a label with the edit as its buddy.
QLabel* criaRotulo(QWidget* parent, const QString& texto, QLineEdit* buddy);

// "{TAB}": a Tab key stroke sent to the widget, so the focus moves to the next control in
// the window's tab order, as if the user had pressed Tab.
void enviaTab(QWidget* widget);

// While it lives, the given controls of a window (its buttons, or a row of them) are disabled,
// so an action that runs nested event loops takes no second click; they are enabled again at
// its end. The keyboard focus that disabling moved off a control comes back to it, so a user
// working by keyboard stays on the button just pressed.
class ControlesDesligados {
public:
    ControlesDesligados(QWidget* janela, std::initializer_list<QWidget*> controles);
    ~ControlesDesligados();
    ControlesDesligados(const ControlesDesligados&) = delete;
    ControlesDesligados& operator=(const ControlesDesligados&) = delete;

private:
    QPointer<QWidget> janela_;
    std::vector<QPointer<QWidget>> desligados_;
    QPointer<QWidget> foco_;
};

} // namespace zalt
