/*
 * Builds the widgets and helpers the financial windows share. These are the bold window title, the
 * check column of result grids, and list and company-data loaders. The grid helpers all work on
 * column kColunaMarca. celulaMarca creates the check cell, linhaMarcada and marcaLinha read and
 * set it, marcaTodasPelaUltima flips every row, and the tick-all button and the Space filter both
 * end in these calls. The tick-all button gets a SegueCabecalho helper that keeps it over that
 * column's header. The loaders go through the context's gateway; carregaCombo restores the earlier
 * choice through escolhePorDado.
 */
#include "ControlesFinanceiro.h"

#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"
#include "shell/Contexto.h"
#include "shell/Controles.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

namespace zalt {

// Plain text, so any markup in texto is shown literally. The size is 1.3 times the inherited one,
// so a 9 pt font becomes 11.7 pt.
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

// Without ItemIsEditable the cell has no text editor; only its check state can change.
QTableWidgetItem* celulaMarca(const QString& acessivel) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::AccessibleTextRole, acessivel);
    return item;
}

// Gives false both for an unticked row and for a row with no item in the check column, such as a
// row outside the grid.
bool linhaMarcada(const QTableWidget* grade, int linha) {
    const QTableWidgetItem* item = grade->item(linha, kColunaMarca);
    return item && item->checkState() == Qt::Checked;
}

void marcaLinha(QTableWidget* grade, int linha, bool sim) {
    if (QTableWidgetItem* item = grade->item(linha, kColunaMarca))
        item->setCheckState(sim ? Qt::Checked : Qt::Unchecked);
}

// Every row takes the opposite of the last row's state, whatever the others hold. With 3 rows and
// the last ticked, marcar is false and all three end unticked. With the last unticked, all three
// end ticked.
void marcaTodasPelaUltima(QTableWidget* grade, int coluna) {
    const int linhas = grade->rowCount();
    if (coluna != kColunaMarca || linhas == 0) return;
    const bool marcar = !linhaMarcada(grade, linhas - 1);
    for (int r = 0; r < linhas; ++r)
        marcaLinha(grade, r, marcar);
}

namespace {

// Keeps the tick-all button over the check column's header as the columns are sized and scrolled
// and as the grid moves in its window. The button is hidden while that header is scrolled out of
// sight, so Tab never lands on a button nobody sees, and disabled while the grid has no rows.
// It reads the header and the model, never the grid itself, and stops once the grid announces its
// destruction: the grid's header and model go after it (the model resets as it goes), and the
// grid's own parts may be gone by the time they signal.
class SegueCabecalho : public QObject {
public:
    // Parented to the button, so it is deleted with the button. It only keeps pointers to the
    // header and the button.
    SegueCabecalho(QTableWidget* grade, QToolButton* botao)
        : QObject(botao), cabecalho_(grade->horizontalHeader()), botao_(botao) {
        // After the grid is gone, posiciona and habilita do nothing and the button stays disabled
        // for good.
        connect(grade, &QObject::destroyed, this, [this] {
            ativo_ = false;
            botao_->setEnabled(false);
        });
    }

    void posiciona() {
        if (!ativo_) return;
        // The x is relative to the header's viewport and turns negative when the section is
        // scrolled off to the left.
        const int x = cabecalho_->sectionViewportPosition(kColunaMarca);
        const int largura = cabecalho_->sectionSize(kColunaMarca);
        // The button's parent is the grid's parent or the grid itself, and both are ancestors of
        // the header viewport, as mapTo needs.
        const QPoint canto = cabecalho_->viewport()->mapTo(botao_->parentWidget(), QPoint(x, 0));
        botao_->setGeometry(canto.x(), canto.y(), largura, cabecalho_->height());
        // Shown only when the whole section fits in the viewport. With x = -5 it is hidden. With x
        // = 0, width 20 and a viewport 15 px wide it is also hidden, because 20 > 15.
        botao_->setVisible(!cabecalho_->isSectionHidden(kColunaMarca) && x >= 0 &&
                           x + largura <= cabecalho_->viewport()->width());
        // The button is a sibling of the grid, so raise keeps it drawn above the grid's header.
        botao_->raise();
    }
    void habilita(const QAbstractItemModel* modelo) {
        if (ativo_) botao_->setEnabled(modelo->rowCount() > 0);
    }

    // Watches both the grid (moves within the window) and the header (resizes). The event is
    // always passed on, never consumed.
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Move || evento->type() == QEvent::Resize || evento->type() == QEvent::Show)
            posiciona();
        return QObject::eventFilter(objeto, evento);
    }

private:
    QHeaderView* cabecalho_;
    QToolButton* botao_;
    bool ativo_ = true;
};

} // namespace

QToolButton* criaMarcarTodos(QTableWidget* grade) {
    // A child of the window, not of the header: a screen reader walking the window finds it there
    // (the header's children are not in the grid's accessible tree).
    auto* botao = new QToolButton(grade->parentWidget() ? grade->parentWidget() : grade);
    botao->setObjectName(QStringLiteral("cmdMarcarTodos"));
    botao->setIcon(botao->style()->standardIcon(QStyle::SP_DialogApplyButton));
    botao->setAutoRaise(true);
    botao->setFocusPolicy(Qt::StrongFocus);
    botao->setToolTip(QStringLiteral("Marcar todos"));
    botao->setAccessibleName(QStringLiteral("Marcar todos"));
    botao->setAccessibleDescription(
        QStringLiteral("Marca todas as linhas, ou desmarca todas quando a última está marcada"));
    enterPressiona(botao);
    // Clicking behaves exactly like clicking the check column's header.
    QObject::connect(botao, &QToolButton::clicked, grade,
                     [grade] { marcaTodasPelaUltima(grade, kColunaMarca); });

    auto* segue = new SegueCabecalho(grade, botao);
    QHeaderView* cabecalho = grade->horizontalHeader();
    const auto posiciona = [segue] { segue->posiciona(); };
    // Section resizes, header geometry changes and horizontal scrolling all reposition the button.
    // The connections die with segue, and so with the button.
    QObject::connect(cabecalho, &QHeaderView::sectionResized, segue, posiciona);
    QObject::connect(cabecalho, &QHeaderView::geometriesChanged, segue, posiciona);
    QObject::connect(grade->horizontalScrollBar(), &QScrollBar::valueChanged, segue, posiciona);
    grade->installEventFilter(segue);
    cabecalho->installEventFilter(segue);
    // Row inserts, removals and model resets change the enabled state, so an empty grid disables
    // the button.
    QAbstractItemModel* modelo = grade->model();
    const auto habilita = [segue, modelo] { segue->habilita(modelo); };
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, segue, habilita);
    QObject::connect(modelo, &QAbstractItemModel::rowsRemoved, segue, habilita);
    QObject::connect(modelo, &QAbstractItemModel::modelReset, segue, habilita);
    // No signal reports the starting state, so the first placement and enabled state are set here.
    segue->posiciona();
    segue->habilita(modelo);
    return botao;
}

namespace {

class EspacoMarca : public QObject {
public:
    // Parented to the grid, so the filter lives as long as the grid does.
    EspacoMarca(QTableWidget* grade, int coluna) : QObject(grade), grade_(grade), coluna_(coluna) {}

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        // Any event other than a Space key press goes through untouched.
        if (evento->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(evento)->key() != Qt::Key_Space)
            return QObject::eventFilter(objeto, evento);
        // With no current row (-1), or no item in the check column, Space falls through to the
        // grid's normal handling.
        QTableWidgetItem* item =
            grade_->currentRow() >= 0 ? grade_->item(grade_->currentRow(), coluna_) : nullptr;
        if (!item) return QObject::eventFilter(objeto, evento);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Consuming the key keeps the grid from handling the same Space press after the tick has
        // been flipped here.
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

std::vector<CaixaDaChave> caixasDasDatas(QWidget* vencimentoDe, QWidget* vencimentoAte, QWidget* emissaoDe,
                                         QWidget* emissaoAte) {
    // The keys are the request's date parameter names, paired in order with the boxes the user
    // sees them in.
    return {{QStringLiteral("DT_VNC_DE"), vencimentoDe},
            {QStringLiteral("DT_VNC_ATE"), vencimentoAte},
            {QStringLiteral("DT_EMS_DE"), emissaoDe},
            {QStringLiteral("DT_EMS_ATE"), emissaoAte}};
}

bool carregaCombo(Contexto& ctx, QComboBox* combo, const RequestUrl& url, const QString& primeiro,
                  const char* campoTexto, const char* campoId) {
    ReplyDocument doc;
    // Returns on a failed load or a reply without rows before the combo is touched, so its entries
    // stay as they were.
    if (!ctx.gateway.CarregaXML(url, doc, falhaInternetQuatroBrancos(QStringLiteral("0009")))) return false;
    if (!respostaComLinhas(ctx, doc)) return false;
    // Read before clear(), which drops the current entry along with all the others.
    const QVariant escolhido = combo->currentData();
    combo->clear();
    // Datum 0 marks the leading entry, such as "all" or "none", which the callers treat as no
    // filter.
    combo->addItem(primeiro, qint64(0));
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    const int linhas = static_cast<int>(doc.recordsetRows().size());
    for (int i = 0; i < linhas; ++i)
        combo->addItem(LeTexto(dados, i, QLatin1String(campoTexto)),
                       LeTexto(dados, i, QLatin1String(campoId)).trimmed().toLongLong());
    escolhePorDado(combo, escolhido);
    return true;
}

void escolhePorDado(QComboBox* combo, const QVariant& dado) {
    // An invalid datum (nothing chosen before) or a datum missing from the new list gives index 0.
    // For example, a previous datum 12 absent from the reloaded list falls back to the leading
    // entry.
    const int i = dado.isValid() ? combo->findData(dado) : -1;
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

bool carregaDadosEmpresa(Contexto& ctx, ReplyDocument& doc) {
    const DadosSessao& s = ctx.sessao;
    // The establishment comes from the session, so the data is always that of the user's own
    // establishment.
    const RequestUrl url = ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_dados_empresa"))
                               .add(QStringLiteral("Id_Etb_Zalt"), qint64(s.gIdEstabelecimento))
                               .serverName(s.gServerName);
    return ctx.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")));
}

} // namespace zalt
