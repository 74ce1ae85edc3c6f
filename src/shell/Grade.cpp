#include "Grade.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <algorithm>

namespace zalt {

namespace {

// Shows the whole text of a cell that is too narrow for it, unless the cell has a tooltip of
// its own.
class DelegadoGrade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event && event->type() == QEvent::ToolTip && index.isValid() &&
            index.data(Qt::ToolTipRole).toString().isEmpty()) {
            const QString texto = index.data(Qt::DisplayRole).toString();
            if (!texto.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
                QToolTip::showText(event->globalPos(), texto, view, option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

// Keeps a configured grid's column widths and its current row in step with the window.
class AjusteGrade : public QObject {
    Q_OBJECT
public:
    AjusteGrade(QTableWidget* grade, std::vector<double> larguras)
        : QObject(grade), grade_(grade), viewport_(grade->viewport()), larguras_(std::move(larguras)) {
        viewport_->installEventFilter(this);
        grade_->installEventFilter(this);
        QItemSelectionModel* selecao = grade_->selectionModel();
        connect(selecao, &QItemSelectionModel::selectionChanged, this, &AjusteGrade::selecaoMudou);
        connect(selecao, &QItemSelectionModel::currentChanged, this, &AjusteGrade::atualMudou);
    }

    // A visible column's minimum width in pixels: its width in characters, and never less
    // than its header needs.
    int minima(int coluna) const {
        const int caractere = grade_->fontMetrics().averageCharWidth();
        const int designada = int(larguras_[std::size_t(coluna)] * caractere + 0.5) + 6;
        return std::max(designada, grade_->horizontalHeader()->sectionSizeHint(coluna));
    }

    int somaMinimas() const {
        int soma = 0;
        for (std::size_t c = 0; c < larguras_.size(); ++c)
            if (larguras_[c] > 0) soma += minima(int(c));
        return soma;
    }

    // Every visible column at least its minimum; room beyond that shared in proportion.
    void distribui() {
        if (distribuindo_) return;
        distribuindo_ = true;
        const int soma = somaMinimas();
        const qint64 extra = std::max(0, grade_->viewport()->width() - soma);
        int ultima = -1;
        for (std::size_t c = 0; c < larguras_.size(); ++c)
            if (larguras_[c] > 0) ultima = int(c);
        qint64 dado = 0;
        for (int c = 0; c <= ultima; ++c) {
            if (larguras_[std::size_t(c)] <= 0) continue;
            const int minimo = minima(c);
            const qint64 parte = c == ultima ? extra - dado : (soma > 0 ? extra * minimo / soma : 0);
            dado += parte;
            grade_->horizontalHeader()->resizeSection(c, minimo + int(parte));
        }
        distribuindo_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type tipo = event->type();
        // The viewport kept from the setup: while the grid is being destroyed its events still
        // arrive here, and asking the half-destroyed grid for its viewport is not allowed.
        if ((watched == viewport_ && tipo == QEvent::Resize) ||
            (watched == grade_ && (tipo == QEvent::FontChange || tipo == QEvent::StyleChange)))
            distribui();
        return false;
    }

private:
    // The selection moved (by any path): the current row goes with it; no selection, no
    // current row.
    void selecaoMudou() {
        QItemSelectionModel* selecao = grade_->selectionModel();
        const QModelIndex atual = selecao->currentIndex();
        const QModelIndexList escolhidas = selecao->selectedIndexes();
        if (escolhidas.isEmpty()) {
            if (atual.isValid()) selecao->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            return;
        }
        const int linha = escolhidas.front().row();
        if (atual.isValid() && atual.row() == linha) return;
        const int coluna = atual.isValid() && !grade_->isColumnHidden(atual.column()) ? atual.column()
                                                                                      : primeiraVisivel();
        selecao->setCurrentIndex(grade_->model()->index(linha, coluna), QItemSelectionModel::NoUpdate);
    }

    // The current row moved without the selection (a path that does not select): the
    // selection goes with it.
    void atualMudou(const QModelIndex& atual) {
        if (!atual.isValid()) return;
        QItemSelectionModel* selecao = grade_->selectionModel();
        if (selecao->isRowSelected(atual.row(), QModelIndex())) return;
        selecao->select(atual, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    int primeiraVisivel() const {
        for (int c = 0; c < grade_->columnCount(); ++c)
            if (!grade_->isColumnHidden(c)) return c;
        return 0;
    }

    QTableWidget* grade_;
    QObject* viewport_;
    std::vector<double> larguras_;
    bool distribuindo_ = false;
};

// Enter on a row of the grid presses the button.
class EnterNaGrade : public QObject {
public:
    EnterNaGrade(QTableWidget* grade, QAbstractButton* botao)
        : QObject(grade), grade_(grade), botao_(botao) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) return false;
        if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || grade_->currentRow() < 0)
            return false;
        if (botao_ && botao_->isEnabled() && !tecla->isAutoRepeat()) botao_->click();
        return true;
    }

private:
    QTableWidget* grade_;
    QPointer<QAbstractButton> botao_;
};

} // namespace

Grade::Grade(QWidget* parent) : QTableWidget(parent) {}

void Grade::currentChanged(const QModelIndex& atual, const QModelIndex& anterior) {
    // The table view tells screen readers that the new current cell has the focus: true only
    // while the grid has it. Otherwise only the view's own bookkeeping runs.
    if (hasFocus())
        QTableWidget::currentChanged(atual, anterior);
    else
        QAbstractItemView::currentChanged(atual, anterior);
}

void Grade::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // The focus event of the grid as a whole goes out after this handler: the current cell is
    // told right after it, so the reader lands on the row.
    QMetaObject::invokeMethod(this, &Grade::anunciaCelulaAtual, Qt::QueuedConnection);
}

void Grade::anunciaCelulaAtual() {
    const QModelIndex atual = currentIndex();
    if (!hasFocus() || !atual.isValid() || !QAccessible::isActive()) return;
    QAccessibleInterface* tabela = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* celulas = tabela ? tabela->tableInterface() : nullptr;
    QAccessibleInterface* celula = celulas ? celulas->cellAt(atual.row(), atual.column()) : nullptr;
    if (!celula) return;
    QAccessibleEvent foco(this, QAccessible::Focus);
    foco.setChild(tabela->indexOfChild(celula));
    QAccessible::updateAccessibility(&foco);
}

void configuraGrade(QTableWidget* grade, const std::vector<ColunaGrade>& colunas) {
    grade->setColumnCount(int(colunas.size()));
    grade->verticalHeader()->setVisible(false);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setTabKeyNavigation(false); // Tab leaves the grid; the arrows move inside it
    grade->setWordWrap(false);
    grade->setItemDelegate(new DelegadoGrade(grade));
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grade->horizontalHeader()->setStretchLastSection(false);
    grade->horizontalHeader()->setTextElideMode(Qt::ElideNone);

    std::vector<double> larguras;
    for (int c = 0; c < int(colunas.size()); ++c) {
        grade->setHorizontalHeaderItem(c, new QTableWidgetItem(colunas[std::size_t(c)].cabecalho));
        larguras.push_back(std::max(0.0, colunas[std::size_t(c)].largura));
        grade->setColumnHidden(c, larguras.back() <= 0);
    }
    delete grade->findChild<AjusteGrade*>(QString(), Qt::FindDirectChildrenOnly);
    (new AjusteGrade(grade, std::move(larguras)))->distribui();
}

int larguraNecessaria(const QTableWidget* grade) {
    const auto* ajuste = grade->findChild<AjusteGrade*>(QString(), Qt::FindDirectChildrenOnly);
    const int colunas = ajuste ? ajuste->somaMinimas() : grade->horizontalHeader()->length();
    return colunas + 2 * grade->frameWidth() + grade->verticalScrollBar()->sizeHint().width();
}

void focaPrimeiraLinha(QTableWidget* grade) {
    if (grade->rowCount() == 0) return;
    grade->selectRow(0); // current with it (configuraGrade)
    grade->scrollToTop();
    grade->setFocus(Qt::OtherFocusReason);
}

void enterNaGradePressiona(QTableWidget* grade, QAbstractButton* botao) {
    grade->installEventFilter(new EnterNaGrade(grade, botao));
}

} // namespace zalt

#include "Grade.moc"
