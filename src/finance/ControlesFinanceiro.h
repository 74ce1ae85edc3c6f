#pragma once
// Pieces shared by the financial windows.
#include "shell/Controles.h" // respostaComLinhas and the keys it names as boxes

#include <QString>
#include <QVariant>
#include <vector>

class QComboBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QWidget;

namespace zalt {

class Contexto;
class ReplyDocument;
class RequestUrl;

// The heading of a window: bold, larger than the other texts.
QLabel* criaTitulo(QWidget* parent, const QString& texto);

// ---- Grids whose first column ticks the rows to print ----------------------------------------

constexpr int kColunaMarca = 0;

// The unticked check-box cell of a new row; `acessivel` is what a screen reader names it.
QTableWidgetItem* celulaMarca(const QString& acessivel);
bool linhaMarcada(const QTableWidget* grade, int linha);
void marcaLinha(QTableWidget* grade, int linha, bool sim);
// The header click of the check column: every row takes the opposite of the last row's tick.
// Other columns and an empty grid do nothing.
void marcaTodasPelaUltima(QTableWidget* grade, int coluna);

// The tick-all control of a grid: a button of the grid's window over the header of the check
// column, named "Marcar todos" for screen readers, reached by Tab (the window puts it in its tab
// order, before the grid) and pressed by Space, Enter or a click; it does what a click on that
// header does. Hidden while that header is scrolled out of sight, disabled while the grid is empty.
QToolButton* criaMarcarTodos(QTableWidget* grade);

// Space in the grid ticks or unticks the check box of the selected row (column `colunaMarca`),
// whichever of its cells is current.
void espacoMarcaLinha(QTableWidget* grade, int colunaMarca);

// ---- Replies and lists -----------------------------------------------------------------------

// The date keys of the two search requests and their boxes, for respostaComLinhas (shell/Controles.h).
std::vector<CaixaDaChave> caixasDasDatas(QWidget* vencimentoDe, QWidget* vencimentoAte, QWidget* emissaoDe,
                                         QWidget* emissaoAte);

// Fills a combo from a list request: `primeiro` with item datum 0, then one entry per reply row,
// its text the field `campoTexto` and its datum the field `campoId` as a whole number. The entry
// chosen before stays chosen when the new list still holds its datum; otherwise (and on the first
// load) the first entry is chosen. A failed load (the gateway shows the four-blank failure text)
// or a refusal leaves the combo as it was, and gives false.
bool carregaCombo(Contexto& ctx, QComboBox* combo, const RequestUrl& url, const QString& primeiro,
                  const char* campoTexto, const char* campoId);

// Chooses the entry whose item datum is `dado`, else the first.
void escolhePorDado(QComboBox* combo, const QVariant& dado);

// The data of the user's establishment (sel_dados_empresa) through the gateway, with the
// one-blank failure text. False when the load failed (the gateway has said why).
bool carregaDadosEmpresa(Contexto& ctx, ReplyDocument& doc);

} // namespace zalt
