// The shared grid setup: Tab leaves the grid, the arrows move between rows, the current row
// follows the selection whichever way it changes, columns keep their widths as a minimum and
// share the room of a wider window, headers are never cut, cut texts show in a tooltip.
#include "shell/Grade.h"
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace zalt {
namespace {

const QString kLongo = QStringLiteral("Transportadora de cargas pesadas do interior paulista");

// A window as the grid windows are: a box before the grid, the grid, a button after it.
struct JanelaComGrade {
    JanelaComGrade() {
        antes = new QLineEdit(&janela);
        grade = new Grade(&janela);
        depois = new QPushButton(QStringLiteral("Ok"), &janela);
        auto* layout = new QVBoxLayout(&janela);
        layout->addWidget(antes);
        layout->addWidget(grade, 1);
        layout->addWidget(depois);
        configuraGrade(grade, {{QStringLiteral("Cód."), 5},
                               {QStringLiteral("Cabeçalho bem mais largo que a coluna"), 2},
                               {QStringLiteral("oculta"), 0},
                               {QStringLiteral("Nome"), 12}});
        grade->setRowCount(4);
        for (int l = 0; l < 4; ++l)
            for (int c = 0; c < 4; ++c)
                grade->setItem(l, c, new QTableWidgetItem(QStringLiteral("L%1C%2").arg(l).arg(c)));
        grade->item(3, 3)->setText(kLongo);
        janela.resize(400, 300);
        janela.show();
        QApplication::setActiveWindow(&janela);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    }

    QList<int> linhasSelecionadas() const {
        QList<int> linhas;
        for (const QModelIndex& i : grade->selectionModel()->selectedRows())
            linhas << i.row();
        return linhas;
    }
    int larguraDoCaractere() const { return grade->fontMetrics().averageCharWidth(); }

    QWidget janela;
    QLineEdit* antes;
    QTableWidget* grade;
    QPushButton* depois;
};

TEST(ShellGrade, TabEShiftTabSaemDaGradeSemMudarALinha) {
    JanelaComGrade j;
    j.grade->setCurrentCell(1, 0);
    j.grade->setFocus();
    ASSERT_TRUE(j.grade->hasFocus());

    QTest::keyClick(j.grade, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), j.depois);
    EXPECT_EQ(j.grade->currentRow(), 1);

    QTest::keyClick(j.depois, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), j.grade);
    QTest::keyClick(j.grade, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), j.antes);
    EXPECT_EQ(j.grade->currentRow(), 1);
    EXPECT_EQ(j.linhasSelecionadas(), QList<int>{1});
}

TEST(ShellGrade, SetasMudamALinhaEASelecaoVaiJunto) {
    JanelaComGrade j;
    j.grade->setCurrentCell(0, 0);
    j.grade->setFocus();
    const struct {
        Qt::Key tecla;
        int linha;
    } passos[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Right, 2}, {Qt::Key_Up, 1},
                  {Qt::Key_End, 1},  {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Down, 3}};
    for (const auto& passo : passos) {
        QTest::keyClick(j.grade, passo.tecla);
        EXPECT_EQ(j.grade->currentRow(), passo.linha) << passo.tecla;
        EXPECT_EQ(j.linhasSelecionadas(), QList<int>{passo.linha}) << passo.tecla;
        EXPECT_TRUE(j.grade->hasFocus());
    }
}

// Every way the selection changes moves the current row to it; a selection emptied leaves
// no row current, so no button can act on a row the user does not see highlighted.
TEST(ShellGrade, LinhaAtualSegueASelecaoPorQualquerCaminho) {
    auto tabelaAcessivel = [](QTableWidget* g) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(g);
        return a ? a->tableInterface() : nullptr;
    };
    auto clica = [](QTableWidget* g, int linha, Qt::KeyboardModifiers teclas) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, teclas, g->visualRect(g->model()->index(linha, 0)).center());
    };
    const struct {
        const char* caminho;
        std::function<void(QTableWidget*)> muda;
        int linha; // -1: nothing selected, no current row
    } casos[] = {
        {"leitor de tela seleciona a linha", [&](QTableWidget* g) { ASSERT_TRUE(tabelaAcessivel(g)->selectRow(2)); },
         2},
        // A single selection cannot be emptied by a screen reader: the row stays current.
        {"leitor de tela desmarca a linha", [&](QTableWidget* g) { tabelaAcessivel(g)->unselectRow(1); }, 1},
        {"modelo de seleção, sem linha atual",
         [](QTableWidget* g) {
             g->selectionModel()->select(g->model()->index(3, 1),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         },
         3},
        {"selectRow", [](QTableWidget* g) { g->selectRow(2); }, 2},
        {"clique do mouse", [&](QTableWidget* g) { clica(g, 3, Qt::NoModifier); }, 3},
        {"Ctrl+clique na linha marcada", [&](QTableWidget* g) { clica(g, 1, Qt::ControlModifier); }, -1},
        {"linha atual mudada sem selecionar",
         [](QTableWidget* g) {
             g->selectionModel()->setCurrentIndex(g->model()->index(2, 3), QItemSelectionModel::NoUpdate);
         },
         2},
        {"seleção limpa", [](QTableWidget* g) { g->clearSelection(); }, -1},
    };
    for (const auto& caso : casos) {
        JanelaComGrade j;
        j.grade->setCurrentCell(1, 0);
        caso.muda(j.grade);
        EXPECT_EQ(j.grade->currentRow(), caso.linha) << caso.caminho;
        EXPECT_EQ(j.linhasSelecionadas(), caso.linha < 0 ? QList<int>{} : QList<int>{caso.linha}) << caso.caminho;
        if (caso.linha >= 0) {
            EXPECT_FALSE(j.grade->isColumnHidden(j.grade->currentColumn())) << caso.caminho;
        }
    }
}

TEST(ShellGrade, ColunasTemLarguraMinimaCabecalhoInteiroECrescemComAJanela) {
    JanelaComGrade j;
    QHeaderView* cabecalho = j.grade->horizontalHeader();
    EXPECT_EQ(j.grade->columnCount(), 4);
    EXPECT_TRUE(j.grade->isColumnHidden(2));
    EXPECT_FALSE(j.grade->verticalHeader()->isVisible());
    EXPECT_EQ(j.grade->horizontalHeaderItem(1)->text(), QStringLiteral("Cabeçalho bem mais largo que a coluna"));

    // Narrow window: the columns stay at their minimum and a scroll bar gives the rest.
    j.janela.resize(150, 300);
    QApplication::processEvents();
    const int minimo0 = j.grade->columnWidth(0);
    const int minimo1 = j.grade->columnWidth(1);
    const int minimo3 = j.grade->columnWidth(3);
    EXPECT_GE(minimo0, 5 * j.larguraDoCaractere());
    EXPECT_GE(minimo3, 12 * j.larguraDoCaractere());
    EXPECT_GT(minimo1, 10 * j.larguraDoCaractere()); // its header, not its 2 characters, sets it
    const QFontMetrics letras(cabecalho->font());
    EXPECT_GE(minimo1, letras.horizontalAdvance(j.grade->horizontalHeaderItem(1)->text()));
    EXPECT_GT(cabecalho->length(), j.grade->viewport()->width());

    // Wide window: the columns fill the grid exactly, the room beyond the minimums shared in
    // proportion to them (rounding gives the last column up to a pixel per column more).
    const int soma = minimo0 + minimo1 + minimo3;
    for (const int largura : {900, 1400, 700}) {
        j.janela.resize(largura, 300);
        QApplication::processEvents();
        const int extra = j.grade->viewport()->width() - soma;
        ASSERT_GT(extra, 0) << largura;
        EXPECT_EQ(cabecalho->length(), j.grade->viewport()->width()) << largura;
        EXPECT_NEAR(j.grade->columnWidth(0), minimo0 + double(extra) * minimo0 / soma, 1) << largura;
        EXPECT_NEAR(j.grade->columnWidth(1), minimo1 + double(extra) * minimo1 / soma, 1) << largura;
        EXPECT_NEAR(j.grade->columnWidth(3), minimo3 + double(extra) * minimo3 / soma, 3) << largura;
        EXPECT_FALSE(j.grade->horizontalScrollBar()->isVisible()) << largura;
    }

    // Back to narrow: the minimums again.
    j.janela.resize(150, 300);
    QApplication::processEvents();
    EXPECT_EQ(j.grade->columnWidth(0), minimo0);
    EXPECT_EQ(j.grade->columnWidth(1), minimo1);
    EXPECT_EQ(j.grade->columnWidth(3), minimo3);
}

TEST(ShellGrade, LarguraNecessariaMostraTodasAsColunasSemRolagemLateral) {
    JanelaComGrade j;
    j.grade->setRowCount(60); // a vertical scroll bar
    j.janela.resize(150, 300);
    QApplication::processEvents();
    const int minimos = j.grade->horizontalHeader()->length();
    const int necessaria = larguraNecessaria(j.grade);
    EXPECT_GT(necessaria, minimos);
    j.grade->setFixedWidth(necessaria);
    QApplication::processEvents();
    ASSERT_TRUE(j.grade->verticalScrollBar()->isVisible());
    EXPECT_GE(j.grade->viewport()->width(), minimos);
    EXPECT_FALSE(j.grade->horizontalScrollBar()->isVisible());
}

// After a search: the keyboard on the first row, selected and in sight; an empty grid leaves the
// keyboard where it was.
TEST(ShellGrade, DepoisDaPesquisaOTecladoFicaNaPrimeiraLinha) {
    JanelaComGrade j;
    j.grade->setRowCount(40);
    j.grade->setCurrentCell(39, 0);
    j.antes->setFocus();
    focaPrimeiraLinha(j.grade);
    EXPECT_EQ(QApplication::focusWidget(), j.grade);
    EXPECT_EQ(j.grade->currentRow(), 0);
    EXPECT_EQ(j.linhasSelecionadas(), QList<int>{0});
    EXPECT_EQ(j.grade->rowAt(0), 0) << "the first row in sight";
    QTest::keyClick(j.grade, Qt::Key_Down);
    EXPECT_EQ(j.grade->currentRow(), 1);

    j.grade->setRowCount(0);
    j.depois->setFocus();
    focaPrimeiraLinha(j.grade);
    EXPECT_EQ(QApplication::focusWidget(), j.depois);
}

// Enter (either key) on a row presses the button given, once per key; a disabled button takes no
// Enter; with no row current the grid lets Enter go.
TEST(ShellGrade, EnterNaLinhaPressionaOBotao) {
    JanelaComGrade j;
    int cliques = 0;
    QObject::connect(j.depois, &QPushButton::clicked, [&] { ++cliques; });
    enterNaGradePressiona(j.grade, j.depois);
    j.grade->setFocus();
    j.grade->selectRow(2);
    QTest::keyClick(j.grade, Qt::Key_Return);
    QTest::keyClick(j.grade, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(cliques, 2);
    EXPECT_EQ(j.grade->currentRow(), 2);
    QTest::keyClick(j.grade, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(cliques, 2);

    j.depois->setEnabled(false);
    QTest::keyClick(j.grade, Qt::Key_Return);
    EXPECT_EQ(cliques, 2);
    j.depois->setEnabled(true);

    j.grade->clearSelection();
    ASSERT_EQ(j.grade->currentRow(), -1);
    QTest::keyClick(j.grade, Qt::Key_Return);
    EXPECT_EQ(cliques, 2);
}

// A cell too narrow for its text shows the whole text in a tooltip; a cell whose text fits
// shows none; a cell's own tooltip wins.
TEST(ShellGrade, TextoCortadoApareceNaDica) {
    JanelaComGrade j;
    j.janela.resize(300, 300);
    QApplication::processEvents();
    auto dica = [&](int linha, int coluna) {
        const QPoint ponto = j.grade->visualRect(j.grade->model()->index(linha, coluna)).center();
        QHelpEvent evento(QEvent::ToolTip, ponto, j.grade->viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(j.grade->viewport(), &evento);
    };
    dica(0, 3); // "L0C3" fits
    EXPECT_FALSE(QToolTip::isVisible());
    dica(3, 3);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), kLongo);
    j.grade->item(3, 3)->setToolTip(QStringLiteral("dica própria"));
    dica(3, 3);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("dica própria"));
    QToolTip::hideText();
}

} // namespace
} // namespace zalt
