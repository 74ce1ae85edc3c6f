/*
 * Sets up a QTableWidget as a read-only result grid where one whole row is selected at a time and
 * Tab leaves the grid. Each column's header and width come from its ColunaGrade entry. The width
 * is counted in average character widths: 0 hides the column and a negative value keeps the grid's
 * default. A selectionChanged handler moves the current cell onto the selected row.
 */
#include "ConfiguraGrade.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <algorithm>

namespace zalt {

void configuraGrade(QTableWidget* grade, std::span<const ColunaGrade> colunas, const QString& nomeAcessivel) {
    grade->setAccessibleName(nomeAcessivel);
    grade->setColumnCount(static_cast<int>(colunas.size()));
    grade->verticalHeader()->setVisible(false);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setTabKeyNavigation(false);
    grade->setWordWrap(false);
    // Converts character units to pixels. For example, with an average width of 7 px and largura
    // 4.12: 4.12*7 = 28.84, plus 0.5 rounds to 29, plus 6 gives 35 px. The 16 px floor only
    // matters for very narrow columns.
    const int caractere = grade->fontMetrics().averageCharWidth();
    for (int c = 0; c < static_cast<int>(colunas.size()); ++c) {
        const ColunaGrade& coluna = colunas[static_cast<std::size_t>(c)];
        grade->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(coluna.cabecalho)));
        if (coluna.largura == 0)
            grade->setColumnHidden(c, true);
        else if (coluna.largura > 0)
            grade->setColumnWidth(c, std::max(int(coluna.largura * caractere + 0.5) + 6, 16));
    }
    // The current row is the selected one, whichever way the selection changed.
    QObject::connect(grade->selectionModel(), &QItemSelectionModel::selectionChanged, grade, [grade] {
        const QModelIndexList linhas = grade->selectionModel()->selectedRows();
        // NoUpdate moves the current cell without touching the selection, so this handler does not
        // trigger itself again. The column stays where it was, or becomes 0 when no cell was
        // current (currentColumn -1).
        if (!linhas.isEmpty() && grade->currentRow() != linhas.first().row())
            grade->setCurrentCell(linhas.first().row(), std::max(grade->currentColumn(), 0),
                                  QItemSelectionModel::NoUpdate);
    });
}

} // namespace zalt
