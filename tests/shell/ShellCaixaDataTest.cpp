#include "shell/CaixaData.h"
#include "shell/ContextoTeste.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using zalt::CaixaData;
using zalt::CompletaData;

TEST(ShellCompletaData, CompletesTheDigitsWithTodaysMonthAndYear) {
    const QDate hoje(2010, 12, 14);
    const struct {
        const char* digitado;
        const char* completo;
    } casos[] = {
        {"", ""},
        {"5", "05/12/2010"},
        {"15", "15/12/2010"},
        {"153", "15/03/2010"},
        {"1503", "15/03/2010"},
        {"15039", "15/03/2009"},
        {"150309", "15/03/2009"},
        {"150399", "15/03/2099"}, // a two-digit year is of this century
        {"1503209", "15/03/2209"},
        {"1503009", "15/03/2009"},
        {"15032009", "15/03/2009"},
        {"150320091", "15/03/2009"}, // past the eighth character nothing counts
        {"99999999", "99/99/9999"},  // nothing is validated
        {"31022009", "31/02/2009"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CompletaData(QString::fromLatin1(c.digitado), hoje), QString::fromLatin1(c.completo))
            << c.digitado;
}

TEST(ShellCompletaData, KeepsAPieceThatIsNotAllDigitsAsTyped) {
    EXPECT_EQ(CompletaData(QStringLiteral("1,"), QDate(2009, 1, 7)), QStringLiteral("1,/01/2009"));
}

namespace {

// A window with a date box between two other boxes, as the search windows have them.
struct JanelaComData {
    explicit JanelaComData(zalt::Contexto& ctx) : data(new CaixaData(ctx, &janela)) {
        auto* layout = new QVBoxLayout(&janela);
        layout->addWidget(antes);
        layout->addWidget(data);
        layout->addWidget(depois);
        janela.show();
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
    }
    QWidget janela;
    QLineEdit* antes = new QLineEdit(&janela);
    CaixaData* data;
    QLineEdit* depois = new QLineEdit(&janela);
};

} // namespace

TEST(ShellCaixaData, EntryShowsTheDigitsSelectedAndLeavingCompletesThem) {
    zalt::test::ContextoTeste t;
    t.clock.set(QDate(2010, 12, 14));
    JanelaComData j(t.ctx);
    j.data->setText(QStringLiteral("15/03/2009"));

    j.data->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QStringLiteral("15032009"));
    EXPECT_EQ(j.data->selectedText(), QStringLiteral("15032009"));
    EXPECT_EQ(j.data->maxLength(), 8);

    QTest::keyClicks(j.data, "1");
    EXPECT_EQ(j.data->text(), QStringLiteral("1"));
    int completadas = 0;
    QObject::connect(j.data, &CaixaData::completada, [&] { ++completadas; });
    j.depois->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QStringLiteral("01/12/2010"));
    EXPECT_EQ(j.data->maxLength(), 10);
    EXPECT_EQ(completadas, 1);
}

TEST(ShellCaixaData, EnterMovesOnCompletesAndBeeps) {
    zalt::test::ContextoTeste t;
    t.clock.set(QDate(2010, 12, 14));
    JanelaComData j(t.ctx);
    j.data->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(j.data, "1503");
    QTest::keyClick(j.data, Qt::Key_Return);
    EXPECT_TRUE(j.depois->hasFocus());
    EXPECT_EQ(j.data->text(), QStringLiteral("15/03/2010"));
    EXPECT_EQ(t.beeper.count(), 1);
}

TEST(ShellCaixaData, KeyFilterPerKind) {
    zalt::test::ContextoTeste t;
    QWidget janela;
    auto* valor = new CaixaData(t.ctx, &janela);
    auto* numero = new CaixaData(t.ctx, &janela, CaixaData::Teclas::Numero);
    janela.show();
    QTest::keyClicks(valor, "1a,2");
    EXPECT_EQ(valor->text(), QStringLiteral("1,2"));
    EXPECT_EQ(t.beeper.count(), 1);
    QTest::keyClicks(numero, "1,2-");
    EXPECT_EQ(numero->text(), QStringLiteral("12"));
    EXPECT_EQ(t.beeper.count(), 3);
}

TEST(ShellCaixaData, LeavingAnEmptyBoxKeepsItEmpty) {
    zalt::test::ContextoTeste t;
    JanelaComData j(t.ctx);
    j.data->setFocus(Qt::TabFocusReason);
    j.depois->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QString());
}

// A window acting while the box keeps the focus completes the digits whole (ten characters,
// past the eight of typing), once: leaving afterwards keeps the date; entering again starts over.
TEST(ShellCaixaData, CompletingWhileTheBoxKeepsTheFocus) {
    zalt::test::ContextoTeste t;
    t.clock.set(QDate(2010, 12, 14));
    JanelaComData j(t.ctx);
    j.data->setText(QStringLiteral("15/03/2009"));
    j.data->completa(); // without the focus: nothing to complete
    EXPECT_EQ(j.data->text(), QStringLiteral("15/03/2009"));

    j.data->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(j.data, "31122009");
    int completadas = 0;
    QObject::connect(j.data, &CaixaData::completada, [&] { ++completadas; });
    j.data->completa();
    EXPECT_EQ(j.data->text(), QStringLiteral("31/12/2009"));
    EXPECT_EQ(j.data->maxLength(), 10);
    j.data->completa();
    EXPECT_EQ(j.data->text(), QStringLiteral("31/12/2009"));
    j.depois->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QStringLiteral("31/12/2009"));
    EXPECT_EQ(completadas, 0);

    j.data->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QStringLiteral("31122009"));
    QTest::keyClicks(j.data, "5");
    j.depois->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.data->text(), QStringLiteral("05/12/2010"));
    EXPECT_EQ(completadas, 1);
}
