/*
 * Tests formatMask, which writes a Decimal or a field's text through a numeric picture mask with
 * Brazilian separators. It also tests the fixed CPF, CNPJ and CEP formatters and the character
 * mask. The tables fix rounding half away from zero at the mask's decimals. Whole digits beyond
 * the mask are never cut. A reused MaskBuffer rereads the mask's text on every call.
 */
#include "printing/Decimal.h"

#include <gtest/gtest.h>

#include <cstring>

using zalt::formatMask;

namespace {

struct MaskCase {
    const char* field; // reply field text
    const char* mask;
    const char* expected;
};

} // namespace

TEST(PrintingMask, FormatsTheMasksOfThePrintouts) {
    const MaskCase cases[] = {
        {"1234.5", "##,###0.00", "1.234,50"},
        {"0", "##,###0.00", "0,00"},
        {"0.005", "##,###0.00", "0,01"},
        {"1234567.891", "##,###0.00", "1.234.567,89"},
        {"-1234.5", "##,###0.00", "-1.234,50"},
        {"1234567890.12", "###,###0.00", "1.234.567.890,12"}, // beyond the mask: never cut
        {"2.345", "###,###0.00", "2,35"},
        {"-2.345", "###,###0.00", "-2,35"},
        {"0.125", "###,###0.00", "0,13"},
        {"999.995", "###,###0.00", "1.000,00"},
        {"0.5", "#,###,##0.000", "0,500"},
        {"1234.5", "#,###,##0.000", "1.234,500"},
        {"9999999.999", "#,###,##0.000", "9.999.999,999"},
        {"1234.5", "###,###,###,##0.000", "1.234,500"},
        {"", "###,###,###,##0.000", "0,000"},
        {"1234.5", "##0.00", "1234,50"},
        {"0.995", "##0.00", "1,00"},
        {"1.5", "##0.000", "1,500"},
        {"45", "000000", "000045"},
        {"1234567", "000000", "1234567"},
        {"12.5", "000000", "000013"},
        {"7", "0000", "0007"},
        {"0", "#0", "0"},
        {"7.5", "#0", "8"},
        {"-7.5", "#0", "-8"},
        {"1000", "#,##0.00", "1.000,00"},
        {"100", "#,##0.00", "100,00"},
        {"1234.5", "####0.00", "1234,50"},
        {"17.5", "####0", "18"},
        {"5102", "#,#00", "5.102"},
        {"5", "#,#00", "05"},
        {"0123", "#", "123"},
        {"0", "#", ""},
        {"123456789012345678901234.5", "#,##0.00", "123.456.789.012.345.678.901.234,50"},
        {"1.5", "#.##", "1,5"},
        {"2.50", "0.0#", "2,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMask(QString::fromLatin1(c.field), QString::fromLatin1(c.mask)),
                  QLatin1String(c.expected))
            << c.field << " " << c.mask;
}

// The minus is kept only when the rounded value is not zero: -0.004 prints 0,00 but -0.005 rounds
// to -0,01.
TEST(PrintingMask, NegativeThatRoundsToZeroHasNoMinus) {
    EXPECT_EQ(formatMask(QStringLiteral("-0.004"), QStringLiteral("##,###0.00")), "0,00");
    EXPECT_EQ(formatMask(QStringLiteral("-0.4"), QStringLiteral("####0")), "0");
    EXPECT_EQ(formatMask(QStringLiteral("-0.005"), QStringLiteral("##,###0.00")), "-0,01");
}

TEST(PrintingMask, ReadsCommaFieldsAndCountsUnreadableAsZero) {
    // A field read as a number arrives with a decimal comma.
    EXPECT_EQ(formatMask(QStringLiteral("1234,5"), QStringLiteral("###,###0.00")), "1.234,50");
    // Text that cannot be read as a number is formatted as zero.
    EXPECT_EQ(formatMask(QStringLiteral("abc"), QStringLiteral("###,###0.00")), "0,00");
    // The Decimal overload gives the same result as the text form.
    EXPECT_EQ(formatMask(zalt::Decimal::fromInt(45), QStringLiteral("000000")), "000045");
}

// Punctuation is stripped and the digits are left zero-filled to 11 for CPF, 14 for CNPJ and 8 for
// CEP. Longer input keeps its last digits.
TEST(PrintingMask, DocumentsAreZeroFilledAndPunctuated) {
    EXPECT_EQ(zalt::formatCpf("12345678901"), "123.456.789-01");
    EXPECT_EQ(zalt::formatCpf("123456789"), "001.234.567-89");
    EXPECT_EQ(zalt::formatCpf("123.456.789-01"), "123.456.789-01");
    EXPECT_EQ(zalt::formatCpf(""), "000.000.000-00");
    EXPECT_EQ(zalt::formatCpf("9912345678901"), "123.456.789-01"); // the last eleven digits
    EXPECT_EQ(zalt::formatCnpj("12345678000190"), "12.345.678/0001-90");
    EXPECT_EQ(zalt::formatCnpj("345678000190"), "00.345.678/0001-90");
    EXPECT_EQ(zalt::formatCnpj(""), "00.000.000/0000-00");
    EXPECT_EQ(zalt::formatCep("12345678"), "12345-678");
    EXPECT_EQ(zalt::formatCep("1234567"), "01234-567");
    EXPECT_EQ(zalt::formatCep(""), "00000-000");
}

// Leading zeros become blanks, while inner zeros such as 0001 stay. An empty or all-zero value
// leaves only the punctuation.
TEST(PrintingMask, CarrierCnpjIsNotZeroFilled) {
    EXPECT_EQ(zalt::formatCnpjTransportadora("12345678000190"), "12.345.678/0001-90");
    EXPECT_EQ(zalt::formatCnpjTransportadora("01234567000189"), " 1.234.567/0001-89");
    EXPECT_EQ(zalt::formatCnpjTransportadora(""), "  .   .   /    -  ");
    EXPECT_EQ(zalt::formatCnpjTransportadora("000"), "  .   .   /    -  ");
}

// Digits fill the @ positions from the right and unused ones become blanks. Extra digits spill to
// the left of the mask, so 1234567 gives 1234.567.
TEST(PrintingMask, CharacterMaskFillsFromTheRight) {
    EXPECT_EQ(zalt::formatCharMask("123", "@@.@@@"), "  .123");
    EXPECT_EQ(zalt::formatCharMask("12345", "@@.@@@"), "12.345");
    EXPECT_EQ(zalt::formatCharMask("1234567", "@@.@@@"), "1234.567");
    EXPECT_EQ(zalt::formatCharMask("", "@@-@"), "  - ");
}

// A mask rewritten in the same buffer is read again: the text at an address counts, not the
// address; masks longer than the short ones layouts use read the same way.
TEST(PrintingMask, AMaskRewrittenInPlaceIsReadAgain) {
    const zalt::Decimal v = zalt::Decimal::fromField(QStringLiteral("1234.5678"));
    char mascara[40] = "##,###0.00";
    // One buffer serves every call below; each result depends only on the mask text passed that
    // time.
    zalt::MaskBuffer buf;
    EXPECT_EQ(formatMask(v, QLatin1StringView(mascara), buf), QLatin1String("1.234,57"));
    std::strcpy(mascara, "####0.000");
    EXPECT_EQ(formatMask(v, QLatin1StringView(mascara), buf), QLatin1String("1234,568"));
    std::strcpy(mascara, "####0.0##");
    // 0.0## allows at most three decimals, so 1234.5678 rounds to 1234,568.
    EXPECT_EQ(formatMask(v, QLatin1StringView(mascara), buf), QLatin1String("1234,568"));
    std::strcpy(mascara, "#,###,###,###,###,###,##0.0000");
    EXPECT_EQ(formatMask(v, QLatin1StringView(mascara), buf), QLatin1String("1.234,5678"));
    // The same long mask without a buffer gives the same text.
    EXPECT_EQ(formatMask(v, QLatin1String("#,###,###,###,###,###,##0.0000")), QStringLiteral("1.234,5678"));
}
