#include "Controles.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zalt {

namespace {

// Enter on a focused button presses it, as Space does. (A button that is not auto-default
// ignores Enter, and a dialog would give the key to its default button instead.)
class EnterPressiona : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) return false;
        if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* botao = static_cast<QPushButton*>(watched);
        if (botao->isEnabled() && !tecla->isAutoRepeat()) botao->click();
        return true;
    }
};

} // namespace

QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, QStyle::StandardPixmap figura,
                             const QString& acao) {
    return criaBotaoFigura(parent, nome, parent->style()->standardIcon(figura), acao);
}

QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, const QIcon& figura, const QString& acao) {
    auto* botao = new QPushButton(parent);
    botao->setObjectName(nome);
    botao->setIcon(figura);
    botao->setIconSize(QSize(32, 32));
    botao->setToolTip(acao);
    botao->setAccessibleName(acao);
    botao->setAutoDefault(false);
    botao->setDefault(false);
    botao->installEventFilter(new EnterPressiona(botao));
    return botao;
}

QLabel* criaRotulo(QWidget* parent, const QString& texto, QLineEdit* buddy) {
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setBuddy(buddy);
    return rotulo;
}

void enviaTab(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(widget, &release);
}

ControlesDesligados::ControlesDesligados(QWidget* janela, std::initializer_list<QWidget*> controles)
    : janela_(janela) {
    QWidget* foco = QApplication::focusWidget();
    if (foco && janela->isAncestorOf(foco)) foco_ = foco;
    for (QWidget* c : controles) {
        if (!c->isEnabled()) continue;
        desligados_.emplace_back(c);
        c->setEnabled(false);
    }
}

ControlesDesligados::~ControlesDesligados() {
    for (const QPointer<QWidget>& c : desligados_)
        if (c) c->setEnabled(true);
    if (!janela_ || !foco_ || !foco_->isEnabled() || !foco_->isVisible()) return;
    // Only a focus that the disabling cleared or moved inside the window is taken back.
    QWidget* agora = QApplication::focusWidget();
    if (!agora || (agora != foco_ && janela_->isAncestorOf(agora))) foco_->setFocus(Qt::OtherFocusReason);
}

} // namespace zalt
