#include "labels/ControlesEtiquetas.h"

#include "labels/RegistroEtiqueta.h"
#include "printing/KeyFilters.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zalt {

namespace {

// Enter moves on and is then refused like any key the box does not take.
class EnterPassaAdiante : public QObject {
public:
    EnterPassaAdiante(Contexto& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
        enviaTab(static_cast<QWidget*>(watched));
        ctx_.beeper.beep();
        return true;
    }

private:
    Contexto& ctx_;
};

} // namespace

void instalaFiltroFaixa(QLineEdit* caixa, Contexto& ctx) {
    caixa->installEventFilter(new KeyFilter(KeyFilter::Kind::Valor, ctx.beeper, caixa));
    caixa->installEventFilter(new EnterPassaAdiante(ctx, caixa)); // the last installed sees keys first
}

void configuraGrade(QTableWidget* grade) {
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setTabKeyNavigation(false);
    grade->verticalHeader()->setVisible(false);
    grade->setFocusPolicy(Qt::StrongFocus);
}

void larguraColunas(QTableWidget* grade, std::initializer_list<double> larguras) {
    const double caractere = QFontMetricsF(grade->font()).averageCharWidth();
    int coluna = 0;
    for (double l : larguras)
        grade->setColumnWidth(coluna++, static_cast<int>(l * caractere + 0.5));
}

void avisoZAlt(Contexto& ctx, const QString& texto) {
    ctx.boxes.show(texto, QStringLiteral("ZAlt"), MsgIcon::Information);
}

bool numeroDaCaixa(Contexto& ctx, QLineEdit* caixa, const QString& rotulo, QString& valor) {
    if (leNumeroBr(caixa->text(), &valor)) return true;
    avisoZAlt(ctx, rotulo + QStringLiteral(" não é um número válido!  "));
    caixa->setFocus();
    return false;
}

QWidget* comRotulo(QWidget* parent, const QString& texto, QWidget* controle, const QString& nomeRotulo) {
    auto* bloco = new QWidget(parent);
    auto* rotulo = new QLabel(texto, bloco);
    rotulo->setObjectName(nomeRotulo);
    rotulo->setBuddy(controle);
    controle->setAccessibleName(QString(texto).remove(u'&'));
    auto* layout = new QVBoxLayout(bloco);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rotulo);
    layout->addWidget(controle);
    return bloco;
}

} // namespace zalt
