#include "ControlesFinanceiro.h"

#include <QLabel>

namespace zalt {

QLabel* criaTitulo(QWidget* parent, const QString& texto) {
    auto* titulo = new QLabel(texto, parent);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    titulo->setTextFormat(Qt::PlainText);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    fonte.setPointSizeF(fonte.pointSizeF() * 1.3);
    titulo->setFont(fonte);
    return titulo;
}

} // namespace zalt
