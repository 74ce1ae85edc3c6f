#include "printing/Cp1252.h"

#include <gtest/gtest.h>

using zalt::fromCp1252;
using zalt::toCp1252;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

} // namespace

TEST(PrintingCp1252, EncodesPortugueseTextAndTheHighTable) {
    EXPECT_EQ(toCp1252(QStringLiteral("AÇÃO não é")),
              bytes({'A', 0xC7, 0xC3, 'O', ' ', 'n', 0xE3, 'o', ' ', 0xE9}));
    EXPECT_EQ(toCp1252(QStringLiteral("º ª ° §")), bytes({0xBA, ' ', 0xAA, ' ', 0xB0, ' ', 0xA7}));
    const QString high = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    const QByteArray expected =
        bytes({0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8E, 0x91,
               0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F});
    EXPECT_EQ(toCp1252(high), expected);
    EXPECT_EQ(fromCp1252(expected), high);
}

TEST(PrintingCp1252, ControlCodesPassAsTheirOwnByte) {
    EXPECT_EQ(toCp1252(QStringLiteral("\x1B"
                                      "E\x0F\r\n")),
              bytes({0x1B, 'E', 0x0F, '\r', '\n'}));
}

TEST(PrintingCp1252, UnmappableBecomesQuestionMarkOnePerUnit) {
    EXPECT_EQ(toCp1252(QStringLiteral("a中b")), QByteArray("a?b"));
    // C1 controls have no place in Windows-1252 (their bytes hold other characters).
    EXPECT_EQ(toCp1252(QString(QChar(0x81)) + QChar(0x9D)), QByteArray("??"));
    // A character outside the BMP takes two columns of the text, so two bytes.
    EXPECT_EQ(toCp1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x??y"));
}

TEST(PrintingCp1252, EveryUtf16UnitGivesOneByteNeverSubstituteAndRoundTrips) {
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString one(QChar(static_cast<char16_t>(u)));
        const QByteArray b = toCp1252(one);
        ASSERT_EQ(b.size(), 1) << u;
        ASSERT_EQ(b[0] == 0x1A, u == 0x1A) << u;
        if (b[0] != '?') {
            ASSERT_EQ(fromCp1252(b), one) << u;
        }
    }
}

TEST(PrintingCp1252, DecodesEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray one = bytes({b});
        const QString text = fromCp1252(one);
        ASSERT_EQ(text.size(), 1);
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (undefined)
            EXPECT_EQ(text.front().unicode(), b);
        else
            EXPECT_EQ(toCp1252(text), one) << b;
    }
}

// Lines of every length up to 20, plain or with one accented or unmappable character at
// each place (inside a run of eight characters or in the tail): each character gives its
// own byte, and appending keeps what the buffer held.
TEST(PrintingCp1252, EveryLengthAndPlaceOfANonAsciiCharacter) {
    const std::pair<QChar, char> especiais[] = {{QChar(0x00C7), char(0xC7)}, {QChar(0x20AC), char(0x80)},
                                                {QChar(0x4E2D), '?'}, {QChar(0x007F), char(0x7F)}};
    for (int n = 0; n <= 20; ++n) {
        QString texto;
        QByteArray esperado;
        for (int k = 0; k < n; ++k) {
            texto += QChar(u'a' + k % 26);
            esperado += char('a' + k % 26);
        }
        QByteArray saida("ab");
        zalt::appendCp1252(saida, texto);
        EXPECT_EQ(saida, "ab" + esperado) << n;
        for (int lugar = 0; lugar < n; ++lugar) {
            for (const auto& [c, b] : especiais) {
                QString t = texto;
                QByteArray e = esperado;
                t[lugar] = c;
                e[lugar] = b;
                EXPECT_EQ(toCp1252(t), e) << n << ' ' << lugar;
            }
        }
    }
}
