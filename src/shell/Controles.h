#pragma once
// Small pieces shared by the windows: picture buttons, the simulated Tab key and the reading of
// a list reply.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStyle>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zalt {

class Contexto;
class ReplyDocument;

// A button that shows only a picture. Its Portuguese tooltip and accessible name say what
// it does (acao), so users, screen readers and desktop automation can tell it apart. It is
// never a dialog's default button: Enter in the boxes is handled by the windows themselves.
// With the focus on it, Space or Enter presses it.
QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, QStyle::StandardPixmap figura,
                             const QString& acao);
QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, const QIcon& figura, const QString& acao);

// With the focus on the button, Enter presses it as Space does.
void enterPressiona(QAbstractButton* botao);

// Esc in the window presses its way out (its Voltar, Fechar or Cancelar button), so that it
// closes with the same checks and the same end as a click. `saidas`: the window's way-out buttons;
// the first one shown takes the key (a window that shows one or another by its state lists both).
// A disabled button takes no Esc, as it takes no click; with none shown, Esc does nothing (and a
// dialog does not close by itself). A control that uses Esc itself (an open list) keeps it.
void escPressiona(QWidget* janela, std::initializer_list<QAbstractButton*> saidas);

// The caption of a line edit: a label with the edit as its buddy.
QLabel* criaRotulo(QWidget* parent, const QString& texto, QLineEdit* buddy);

// From now on every combo box of the program is named for screen readers by its label (its
// accessible name when one is set, else the label that has it as its buddy), and reads the entry
// chosen as its value: on Linux Qt names a combo box by that entry ("--------"). Once, at start.
void nomeiaCombosPeloRotulo();

// For the show event of a window that waits for the server there (its first load), before the
// wait: hands the window's geometry to the window system at once. Qt hands it over only after the
// show event; a wait inside it (a nested event loop) meanwhile takes X11's report of the size the
// native window was created with (100x30) as the window's own, and with no window manager to
// enforce the layout's minimum the window stays that small on screen.
void sincronizaGeometria(QWidget* janela);

// "{TAB}": a Tab key stroke sent to the widget, so the focus moves to the next control in
// the window's tab order, as if the user had pressed Tab.
void enviaTab(QWidget* widget);

// A request key and the box whose text it carries: a refusal that names the key names the box
// as the user sees it (its accessible name) instead.
struct CaixaDaChave {
    QString chave;
    QWidget* caixa = nullptr;
};

// True when the reply holds a recordset ("xml/rs:data"). Otherwise the server answered with a
// status document (a refusal, a date it could not read): its text, or that the reply could not
// be read, is shown with the exclamation icon, and the caller keeps what it shows. Each request
// key of `caixas` that the text names is written as its box's name between quotes, and the focus
// goes to the first box named.
bool respostaComLinhas(Contexto& ctx, const ReplyDocument& doc, const std::vector<CaixaDaChave>& caixas = {});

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
