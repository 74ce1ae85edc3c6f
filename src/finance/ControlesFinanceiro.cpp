#include "ControlesFinanceiro.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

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

namespace {

class EspacoMarca : public QObject {
public:
    EspacoMarca(QTableWidget* grade, int coluna) : QObject(grade), grade_(grade), coluna_(coluna) {}

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(evento)->key() != Qt::Key_Space)
            return QObject::eventFilter(objeto, evento);
        QTableWidgetItem* item =
            grade_->currentRow() >= 0 ? grade_->item(grade_->currentRow(), coluna_) : nullptr;
        if (!item) return QObject::eventFilter(objeto, evento);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QTableWidget* grade_;
    int coluna_;
};

} // namespace

void espacoMarcaLinha(QTableWidget* grade, int colunaMarca) {
    grade->installEventFilter(new EspacoMarca(grade, colunaMarca));
}

} // namespace zalt
