#include "Controles.h"
#include "Contexto.h"
#include "server/ReplyDocument.h"
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>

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
        auto* botao = static_cast<QAbstractButton*>(watched);
        if (botao->isEnabled() && !tecla->isAutoRepeat()) botao->click();
        return true;
    }
};

// Esc that reached the window (no control used it) presses the window's way out.
class EscPressiona : public QObject {
public:
    EscPressiona(QWidget* janela, std::initializer_list<QAbstractButton*> saidas) : QObject(janela) {
        for (QAbstractButton* b : saidas)
            saidas_.emplace_back(b);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() != Qt::Key_Escape || tecla->modifiers() != Qt::NoModifier) return false;
        auto* janela = static_cast<QWidget*>(watched);
        for (const QPointer<QAbstractButton>& b : saidas_) {
            if (!b || !b->isVisibleTo(janela)) continue;
            if (b->isEnabled() && !tecla->isAutoRepeat()) b->click();
            break;
        }
        return true;
    }

private:
    std::vector<QPointer<QAbstractButton>> saidas_;
};

// What a screen reader gets from a combo box: its label as its name, the entry chosen as its value,
// the list as its child, the list opened and closed by its action.
class ComboAcessivel : public QAccessibleWidget {
public:
    explicit ComboAcessivel(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text tipo) const override {
        if (tipo == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(tipo); // the name: its own, else its label's
    }
    QAccessible::State state() const override {
        QAccessible::State estado = QAccessibleWidget::state();
        estado.expandable = true;
        estado.expanded = combo()->view()->isVisible();
        return estado;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int indice) const override {
        return indice == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* filho) const override {
        return filho && filho->object() == combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& acao) override {
        if (acao != showMenuAction() && acao != pressAction()) return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* fabricaCombo(const QString& classe, QObject* objeto) {
    auto* combo = qobject_cast<QComboBox*>(objeto);
    if (classe != QLatin1String("QComboBox") || !combo) return nullptr;
    return new ComboAcessivel(combo);
}

} // namespace

void nomeiaCombosPeloRotulo() {
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaCombo);
        return true;
    }();
    Q_UNUSED(instalada);
}

void escPressiona(QWidget* janela, std::initializer_list<QAbstractButton*> saidas) {
    janela->installEventFilter(new EscPressiona(janela, saidas));
}

void enterPressiona(QAbstractButton* botao) {
    botao->installEventFilter(new EnterPressiona(botao));
}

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
    enterPressiona(botao);
    return botao;
}

QLabel* criaRotulo(QWidget* parent, const QString& texto, QLineEdit* buddy) {
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setBuddy(buddy);
    return rotulo;
}

void sincronizaGeometria(QWidget* janela) {
    if (QWindow* nativa = janela->windowHandle()) nativa->setGeometry(janela->geometry());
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

bool respostaComLinhas(Contexto& ctx, const ReplyDocument& doc, const std::vector<CaixaDaChave>& caixas) {
    if (doc.selectSingleNode("xml/rs:data")) return true;
    const QString status = doc.status();
    if (status.isEmpty() || status == QLatin1String("OK")) {
        ctx.boxes.show(QStringLiteral("A resposta do servidor não pôde ser lida. "), {},
                       MsgIcon::Exclamation);
        return false;
    }
    QString texto = status;
    QWidget* primeira = nullptr;
    for (const CaixaDaChave& c : caixas) {
        // The key as a whole word: DT_VNC_DE is not part of DT_VNC_DE_X.
        const QRegularExpression chave(QStringLiteral("(?<![A-Za-z0-9_])") +
                                       QRegularExpression::escape(c.chave) +
                                       QStringLiteral("(?![A-Za-z0-9_])"));
        if (!texto.contains(chave)) continue;
        texto.replace(chave, QLatin1Char('"') + c.caixa->accessibleName() + QLatin1Char('"'));
        if (!primeira) primeira = c.caixa;
    }
    ctx.boxes.show(texto, {}, MsgIcon::Exclamation);
    if (primeira) primeira->setFocus();
    return false;
}

} // namespace zalt
