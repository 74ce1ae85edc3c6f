#include "Icones.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace zalt {

namespace {

// Drawn on a 64 x 64 grid at each size the buttons use.
QIcon desenha(const std::function<void(QPainter&)>& pinta) {
    QIcon icone;
    for (const int lado : {16, 24, 32, 48, 64}) {
        QPixmap figura(lado, lado);
        figura.fill(Qt::transparent);
        QPainter p(&figura);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(lado / 64.0, lado / 64.0);
        pinta(p);
        p.end();
        icone.addPixmap(figura);
    }
    return icone;
}

void folha(QPainter& p, const QRectF& r, const QColor& linhas) {
    p.setPen(QPen(QColor(0x45, 0x4f, 0x5c), 2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(linhas, 3));
    for (qreal y = r.top() + 8; y < r.bottom() - 4; y += 7)
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6, y));
}

} // namespace

QIcon iconeImprimir() {
    static const QIcon icone = desenha([](QPainter& p) {
        folha(p, QRectF(17, 4, 30, 22), QColor(0x9a, 0xa5, 0xb1)); // paper waiting behind
        p.setPen(QPen(QColor(0x1d, 0x3c, 0x5e), 2));
        p.setBrush(QColor(0x2f, 0x6d, 0xb5));
        p.drawRoundedRect(QRectF(4, 22, 56, 26), 5, 5); // body
        p.setBrush(QColor(0x3c, 0xc4, 0x4a));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(50, 30), 3, 3); // power light
        folha(p, QRectF(14, 38, 36, 23), QColor(0x2f, 0x6d, 0xb5)); // printed sheet
    });
    return icone;
}

QIcon iconeCancelarDocumento() {
    static const QIcon icone = desenha([](QPainter& p) {
        folha(p, QRectF(8, 3, 36, 48), QColor(0x9a, 0xa5, 0xb1));
        p.setPen(QPen(QColor(0x8e, 0x10, 0x10), 2));
        p.setBrush(QColor(0xd3, 0x23, 0x23));
        p.drawEllipse(QPointF(44, 44), 17, 17);
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(37, 37), QPointF(51, 51));
        p.drawLine(QPointF(51, 37), QPointF(37, 51));
    });
    return icone;
}

} // namespace zalt
