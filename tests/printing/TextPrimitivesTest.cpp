/*
 * Tests three text helpers. FormataCampo fits text to a fixed width. QuebraTexto wraps text at
 * blanks using carriage returns. semControle turns control characters into blanks.
 */
#include "printing/TextPrimitives.h"

#include <gtest/gtest.h>

using zalt::FormataCampo;
using zalt::QuebraTexto;

// Padding writes the padded text back to the variable, and right pads on the left. Cutting returns
// the first width characters and leaves the variable as it was. A width of zero or less gives an
// empty string.
TEST(PrintingFormataCampo, PadsAndWritesBackOrCutsAndKeeps) {
    struct Case {
        const char* text;
        int width;
        bool right;
        const char* result;
        const char* variableAfter;
    } const cases[] = {
        {"12,50", 8, true, "   12,50", "   12,50"},
        {"12,50", 8, false, "12,50   ", "12,50   "},
        {"12,50", 3, true, "12,", "12,50"},
        {"12,50", 3, false, "12,", "12,50"},
        {"12,50", 5, true, "12,50", "12,50"},
        {"", 3, false, "   ", "   "},
        {"AB", 0, false, "", "AB"},
        {"AB", -1, false, "", "AB"},
    };
    for (const auto& c : cases) {
        QString variable = QString::fromLatin1(c.text);
        EXPECT_EQ(FormataCampo(variable, c.width, c.right), QLatin1String(c.result)) << c.text << c.width;
        EXPECT_EQ(variable, QLatin1String(c.variableAfter)) << c.text << c.width;
    }
}

// A word stays on the line while the line's length plus the word's, blank not counted, is within
// width. So TRES plus QUATRO, 4+6=10, fits in width 10 and the line reaches 11 characters.
// Likewise 5+6=11 breaks ABCDE FGHIJK.
TEST(PrintingQuebraTexto, WrapsAtBlanksAsTheWordTestSays) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } const cases[] = {
        {"UM DOIS TRES QUATRO", 10, "UM DOIS\rTRES QUATRO"}, // second line is width + 1 long
        {"", 10, ""},
        {"ABCDE FGHIJ", 10, "ABCDE FGHIJ"},
        {"ABCDE FGHIJK", 10, "ABCDE\rFGHIJK"},
        {"ABCDEFGHIJKL", 5, "ABCDEFGHIJKL"},           // a long first word: no empty line before it
        {"A ABCDEFGHIJKL X", 5, "A\rABCDEFGHIJKL\rX"}, // a long word stands alone, unbroken
        {"A  B", 10, "A  B"},                          // an empty word keeps the run of blanks
        {"AB  CDEFGH", 3, "AB \rCDEFGH"},
        {"UM\nDOIS", 3, "UM\nDOIS"}, // only blanks break
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuebraTexto(QString::fromLatin1(c.text), c.width), QLatin1String(c.expected)) << c.text;
}

// Each C0 character (including tab, ESC and NUL), DEL, and the C1 characters 0x85 and 0x9F becomes
// one blank. Accented letters and € are kept.
TEST(PrintingSemControle, BlanksEveryControlCharacter) {
    const QString text = QStringLiteral("A\x1B"
                                        "B\tC\x7F"
                                        "D") +
                         QChar(0x85) + QChar(0x9F) + QStringLiteral("çé€");
    EXPECT_EQ(zalt::semControle(text), QStringLiteral("A B C D  çé€"));
    EXPECT_EQ(zalt::semControle(QString(QChar(0))), QStringLiteral(" "));
}
