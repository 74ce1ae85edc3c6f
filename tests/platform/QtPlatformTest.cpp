/*
 * Tests the message boxes and busy cursor from QtPlatform. Each message-box test goes through
 * showAndDrive, which starts a polling timer before the blocking show call. The timer's slot then
 * runs inside the box's modal loop. It records what the box displays into a SeenBox, then presses
 * a button or Escape. The test compares those values and the returned MsgAnswer with the expected
 * Qt mapping.
 */
#include "platform/QtPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace zalt {
namespace {

// Filled only if the timer finds a modal QMessageBox; seen stays false otherwise, which each
// test's ASSERT_TRUE(seen.seen) catches before checking the other fields.
struct SeenBox {
    bool seen = false;
    QString text;
    QString title;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Shows one box through QtMessageBoxes; a timer waits for it to become the active modal
// widget, notes what it shows and then acts on it (gives up after 5 s and closes it).
MsgAnswer showAndDrive(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                       const std::function<void(QMessageBox*)>& act, SeenBox& seen) {
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Null until show() has opened the box, so early ticks only check the clock and return.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (clock.elapsed() > 5000) timer.stop();
            return;
        }
        // Stopped before recording and acting, so no later tick handles the same box a second
        // time.
        timer.stop();
        seen = {true,        box->text(),           box->windowTitle(), box->textFormat(),
                box->icon(), box->standardButtons()};
        act(box);
        // done(Cancel) ends the modal loop, so show returns even when act left the box open.
        if (box->isVisible()) box->done(QMessageBox::Cancel); // never leave the test waiting
    });
    // Started before show because show blocks; the 10 ms ticks fire from inside the box's own
    // event loop.
    timer.start(10);
    QtMessageBoxes boxes;
    return boxes.show(text, title, icon, buttons);
}

void click(QMessageBox* box, QMessageBox::StandardButton which) {
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// Qt's own texts in Portuguese: the question that cancels a billing order is answered "Sim" or "Não".
TEST(PlatformMessageBoxes, QtsOwnButtonsReadInPortuguese) {
    // Must succeed before the box exists, so Qt's standard buttons are built with the translated
    // texts.
    ASSERT_TRUE(instalaTraducaoQt());
    QStringList textos;
    SeenBox seen;
    const MsgAnswer answer = showAndDrive(
        QStringLiteral("Cancela a ordem?"), QString(), MsgIcon::Question, MsgButtons::YesNo,
        [&](QMessageBox* b) {
            for (const QAbstractButton* botao : b->buttons())
                textos << QString(botao->text()).remove(QLatin1Char('&'));
            click(b, QMessageBox::No);
        },
        seen);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(answer, MsgAnswer::No);
    // Sorted so the check does not depend on the order in which buttons() lists them.
    textos.sort();
    EXPECT_EQ(textos, (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
}

TEST(PlatformMessageBoxes, MarkupIsShownAsPlainTextUnderTheProgramTitle) {
    SeenBox seen;
    const MsgAnswer answer = showAndDrive(
        QStringLiteral("<b>x</b> & <i>y</i>"), QString(), MsgIcon::Critical, MsgButtons::Ok,
        [](QMessageBox* b) { click(b, QMessageBox::Ok); }, seen);
    ASSERT_TRUE(seen.seen);
    // With PlainText the tags and the '&' show literally, as the next check confirms; the empty
    // title passed in comes out as the program title.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, QStringLiteral("<b>x</b> & <i>y</i>"));
    EXPECT_EQ(seen.title, QStringLiteral("ZaltEmissao"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(answer, MsgAnswer::Ok);
}

TEST(PlatformMessageBoxes, CarriageReturnsBreakTheLinesOfTheBox) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"  UM ! \r  DOIS\r\r  TRES  \r\r", "  UM ! \n  DOIS\n\n  TRES  \n\n"}, // CR alone
        {"Erro\r\nlinha", "Erro\nlinha"},                                       // CR LF: one break
        {"Erro\nlinha", "Erro\nlinha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SeenBox seen;
        showAndDrive(
            QString::fromLatin1(c.text), QString(), MsgIcon::Information, MsgButtons::Ok,
            [](QMessageBox* b) { click(b, QMessageBox::Ok); }, seen);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.text, QString::fromLatin1(c.shown));
    }
}

TEST(PlatformMessageBoxes, IconsButtonsAndAnswersAreMapped) {
    struct Case {
        MsgIcon icon;
        MsgButtons buttons;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
        QMessageBox::StandardButton press; // NoButton: Escape
        MsgAnswer answer;
    };
    // The last two cases press Escape. On YesNoCancel it answers Cancel; on a box with only Ok it
    // answers Ok.
    const std::vector<Case> cases = {
        {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, MsgAnswer::No},
        {MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, MsgAnswer::Yes},
        {MsgIcon::Exclamation, MsgButtons::OkCancel, QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, MsgAnswer::Cancel},
        {MsgIcon::Information, MsgButtons::YesNoCancel, QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton, MsgAnswer::Cancel},
        {MsgIcon::None, MsgButtons::Ok, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::NoButton,
         MsgAnswer::Ok},
    };
    for (const Case& c : cases) {
        // The press is traced because the first two cases share icon and buttons and differ only
        // in it.
        SCOPED_TRACE(static_cast<int>(c.press));
        SeenBox seen;
        const MsgAnswer answer = showAndDrive(
            QStringLiteral("Confirma?"), QStringLiteral("Aviso"), c.icon, c.buttons,
            [&](QMessageBox* b) {
                if (c.press == QMessageBox::NoButton)
                    QTest::keyClick(b, Qt::Key_Escape);
                else
                    click(b, c.press);
            },
            seen);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.title, QStringLiteral("Aviso"));
        EXPECT_EQ(seen.icon, c.qtIcon);
        EXPECT_EQ(seen.buttons, c.qtButtons);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(PlatformBusyCursor, ShowsTheWaitCursorWhileItLives) {
    // The override cursor is process-wide, so the test needs it empty on entry to judge what
    // BusyCursor adds.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { BusyCursor inner; }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr); // still busy after the inner one
    }
    // Once both are gone nothing remains, so each BusyCursor sets the cursor once and restores it
    // once.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace zalt
