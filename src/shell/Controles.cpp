#include "Controles.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zalt {

QPushButton* criaBotaoFigura(QWidget* parent, const QString& nome, QStyle::StandardPixmap figura,
                             const QString& acao) {
    auto* botao = new QPushButton(parent);
    botao->setObjectName(nome);
    botao->setIcon(parent->style()->standardIcon(figura));
    botao->setIconSize(QSize(32, 32));
    botao->setToolTip(acao);
    botao->setAccessibleName(acao);
    botao->setAutoDefault(false);
    botao->setDefault(false);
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

} // namespace zalt
