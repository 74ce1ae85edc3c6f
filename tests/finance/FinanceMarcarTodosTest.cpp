// The tick-all control of a grid while its window is torn down: whatever goes first (the window
// with everything in it, the grid alone, the button alone), nothing reads a grid that is being
// destroyed. Under the sanitizers of scripts/test.sh --sanitize a read of the half-destroyed grid
// is reported; here the button is also seen to stay usable without its grid.
#include "finance/ControlesFinanceiro.h"

#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zalt;

namespace {

// A grid of three ticked rows and its tick-all button; the grid is a child of `janela` if given.
QToolButton* gradeComLinhas(QWidget* janela, QTableWidget*& grade) {
    grade = new QTableWidget(0, 2, janela);
    QToolButton* botao = criaMarcarTodos(grade);
    for (int r = 0; r < 3; ++r) {
        grade->insertRow(r);
        grade->setItem(r, kColunaMarca, celulaMarca(QStringLiteral("Linha %1").arg(r + 1)));
        marcaLinha(grade, r, true);
    }
    return botao;
}

TEST(FinanceMarcarTodos, TheWindowClosesWithRowsInItsGridWhateverGoesFirst) {
    struct Case {
        const char* ordem;
        std::function<void(QWidget* janela, QTableWidget* grade, QToolButton* botao)> fecha;
    } cases[] = {
        {"the window", [](QWidget* janela, QTableWidget*, QToolButton*) { delete janela; }},
        {"the grid moved after the button",
         [](QWidget* janela, QTableWidget* grade, QToolButton*) {
             grade->setParent(nullptr); // back in as the window's last child: it goes last
             grade->setParent(janela);
             delete janela;
         }},
        {"the button, then the window",
         [](QWidget* janela, QTableWidget*, QToolButton* botao) {
             delete botao;
             delete janela;
         }},
        {"the grid, then the window",
         [](QWidget* janela, QTableWidget* grade, QToolButton*) {
             delete grade;
             delete janela;
         }},
    };
    for (const Case& c : cases) {
        auto* janela = new QWidget;
        QTableWidget* grade = nullptr;
        QPointer<QToolButton> botao = gradeComLinhas(janela, grade);
        janela->show();
        ASSERT_TRUE(botao->isEnabled()) << c.ordem;
        c.fecha(janela, grade, botao);
        EXPECT_TRUE(botao.isNull()) << c.ordem;
    }
}

TEST(FinanceMarcarTodos, AGridGoneBeforeItsWindowLeavesItsButtonDisabledAndHarmless) {
    QWidget janela;
    QTableWidget* grade = nullptr;
    QPointer<QToolButton> botao = gradeComLinhas(&janela, grade);
    janela.show();
    ASSERT_TRUE(botao->isEnabled());
    delete grade;
    ASSERT_FALSE(botao.isNull());
    EXPECT_FALSE(botao->isEnabled());
    QTest::mouseClick(botao, Qt::LeftButton); // ticks nothing, reads nothing
}

TEST(FinanceMarcarTodos, AGridWithoutAWindowGoesWithItsButton) {
    QTableWidget* grade = nullptr;
    QPointer<QToolButton> botao = gradeComLinhas(nullptr, grade);
    EXPECT_EQ(botao->parentWidget(), grade);
    grade->show();
    delete grade;
    EXPECT_TRUE(botao.isNull());
}

} // namespace
