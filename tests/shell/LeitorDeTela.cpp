#include "shell/LeitorDeTela.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QWidget>

namespace zalt::test {

namespace {

QString nomeDaLinha(const QObject* objeto, int linha) {
    return objeto->objectName() + QLatin1Char(':') + QString::number(linha);
}

} // namespace

QString focoDoLeitor() {
    QAccessibleInterface* foco = QAccessible::queryAccessibleInterface(qApp);
    for (int passo = 0; foco && passo < 32; ++passo) {
        QAccessibleInterface* dentro = foco->focusChild();
        if (!dentro || dentro == foco) break;
        foco = dentro;
    }
    if (!foco || !foco->state().focused) return {};
    if (const QAccessibleTableCellInterface* celula = foco->tableCellInterface())
        return nomeDaLinha(foco->parent()->object(), celula->rowIndex());
    return foco->object() ? foco->object()->objectName() : QString();
}

QString focoDoTeclado() {
    const QWidget* foco = QApplication::focusWidget();
    if (!foco) return {};
    if (const auto* grade = qobject_cast<const QAbstractItemView*>(foco))
        return nomeDaLinha(grade, grade->currentIndex().row());
    return foco->objectName();
}

} // namespace zalt::test
