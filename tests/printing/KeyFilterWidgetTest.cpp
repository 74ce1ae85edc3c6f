/*
 * Sends real key events into a QLineEdit that has a KeyFilter installed as its event filter. It
 * then checks the box's text and how many times the CountingBeeper sounded. Valor lets digits and
 * the comma through, Numero only digits. Each dropped key beeps once, while Enter and the editing
 * keys pass silently.
 */
#include "printing/KeyFilters.h"
#include "support/CountingBeeper.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PrintingKeyFilterBox : public ::testing::Test {
protected:
    // Must run before any typing. The box is shown so QTest's key events reach it.
    void use(zalt::KeyFilter::Kind kind) {
        filter = std::make_unique<zalt::KeyFilter>(kind, beeper);
        box.installEventFilter(filter.get());
        box.show();
    }
    zalt::test::CountingBeeper beeper;
    QLineEdit box;
    // Members are destroyed in reverse order, so the filter goes before the box it watches and the
    // beeper it was given.
    std::unique_ptr<zalt::KeyFilter> filter;
};

} // namespace

TEST_F(PrintingKeyFilterBox, ValorLetsAnAmountThrough) {
    use(zalt::KeyFilter::Kind::Valor);
    QTest::keyClicks(&box, "12,5");
    EXPECT_EQ(box.text(), QStringLiteral("12,5"));
    EXPECT_EQ(beeper.count(), 0);
}

TEST_F(PrintingKeyFilterBox, ValorDropsPointAndLettersWithABeepEach) {
    use(zalt::KeyFilter::Kind::Valor);
    // The point and the letter are each dropped with a beep, leaving 15.
    QTest::keyClicks(&box, "1.5a");
    EXPECT_EQ(box.text(), QStringLiteral("15"));
    EXPECT_EQ(beeper.count(), 2);
}

TEST_F(PrintingKeyFilterBox, NumeroDropsTheComma) {
    use(zalt::KeyFilter::Kind::Numero);
    // Both the comma and the minus are refused here, hence two beeps.
    QTest::keyClicks(&box, "12,5-");
    EXPECT_EQ(box.text(), QStringLiteral("125"));
    EXPECT_EQ(beeper.count(), 2);
}

TEST_F(PrintingKeyFilterBox, AccentedCharacterIsDropped) {
    use(zalt::KeyFilter::Kind::Valor);
    // A key with no Qt key code but the text ç is still dropped and beeps once.
    QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QStringLiteral("ç"), Qt::NoModifier);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(beeper.count(), 1);
}

TEST_F(PrintingKeyFilterBox, EnterAndEditingKeysPass) {
    use(zalt::KeyFilter::Kind::Valor);
    QSignalSpy returns(&box, &QLineEdit::returnPressed);
    // Trace: 123, Backspace gives 12, Left puts the cursor between 1 and 2, Delete leaves 1, Home
    // then 9 gives 91. Return and Enter each emit returnPressed once.
    QTest::keyClicks(&box, "123");
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_9);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Enter);
    EXPECT_EQ(box.text(), QStringLiteral("91"));
    EXPECT_EQ(returns.count(), 2);
    EXPECT_EQ(beeper.count(), 0);
}
