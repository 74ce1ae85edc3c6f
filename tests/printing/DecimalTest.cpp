#include "printing/Decimal.h"
#include "printing/Extenso.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using zalt::Decimal;

namespace {

// Reads a point-form literal. If it fails to parse, the test gets a nonfatal failure and the
// helper returns a default Decimal, which the division test shows is zero.
Decimal dec(const char* pointText) {
    const auto d = Decimal::parsePoint(QString::fromLatin1(pointText));
    EXPECT_TRUE(d.has_value()) << pointText;
    return d.value_or(Decimal());
}

QString point(const std::optional<Decimal>& d) {
    return d ? d->toPointString() : QStringLiteral("<none>");
}

// One row of a parsing table: the input text and the point form expected from it.
struct ParseCase {
    const char* text;
    const char* expected; // point form, or "<none>"
};

} // namespace

// Spaces around the number are ignored and one sign is allowed. The point is the only separator,
// and digits may be missing on one side of it but not on both. A tenth decimal is rounded into the
// ninth: 0.0000000005 gives 0.000000001, and 0.00000000049 gives 0.
TEST(PrintingDecimal, ParsePointAcceptsTheServerFormOnly) {
    const ParseCase cases[] = {
        {"1234.5", "1234.5"},
        {" -0.25 ", "-0.25"},
        {"12", "12"},
        {"+3.10", "3.1"},
        {".5", "0.5"},
        {"5.", "5"},
        {"000123.000", "123"},
        {"-0", "0"},
        {"0.0000000005", "0.000000001"}, // tenth decimal rounds half away from zero
        {"-0.0000000005", "-0.000000001"},
        {"0.00000000049", "0"},
        {"123456789012345678901234567", "123456789012345678901234567"},
        {"", "<none>"},
        {"  ", "<none>"},
        {"-", "<none>"},
        {".", "<none>"},
        {"1,5", "<none>"},
        {"1.2.3", "<none>"},
        {"1.234,5", "<none>"},
        {"abc", "<none>"},
        {"12a", "<none>"},
        {"1e5", "<none>"},
        {"1 2", "<none>"},
        {"--1", "<none>"},
        {"1234567890123456789012345678", "fora da faixa"}, // 28 whole digits: out of range
    };
    // A 28-digit number still parses, to a value that prints as out of range, whereas malformed
    // text gives no value at all.
    for (const auto& c : cases)
        EXPECT_EQ(point(Decimal::parsePoint(QString::fromLatin1(c.text))), QLatin1String(c.expected))
            << c.text;
}

// The comma separates the decimals. Points may only group the whole digits in threes, so "1.234"
// reads as 1234. "1.5", "1.2345" and "12.34,5" are refused, and so is a point with no digit before
// it.
TEST(PrintingDecimal, ParseBrazilianRequiresProperGrouping) {
    const ParseCase cases[] = {
        {"1.234,5", "1234.5"},
        {"12,5", "12.5"},
        {"1234", "1234"},
        {"-1.234.567,89", "-1234567.89"},
        {"1.234", "1234"},
        {",5", "0.5"},
        {"9.999.999,999", "9999999.999"},
        {"1.5", "<none>"},
        {"12.34,5", "<none>"},
        {"1.2345", "<none>"},
        {"1234.567", "<none>"},
        {".123", "<none>"},
        {"1..234", "<none>"},
        {"1,2,3", "<none>"},
        {"1,234.5", "<none>"},
        {"R$ 5", "<none>"},
        {"", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(point(Decimal::parseBrazilian(QString::fromLatin1(c.text))), QLatin1String(c.expected))
            << c.text;
}

// Read straight from the reply's bytes: the same as the Brazilian reading of the text with its
// points turned into commas, so "." and "," both separate the decimals, once.
TEST(PrintingDecimal, ParseEitherSeparatorReadsThePointOrTheComma) {
    // A text holding both separators, such as "1.234,5", is refused: once its point becomes a
    // comma it holds two commas. Non-breaking spaces are trimmed at the ends but refused between
    // digits.
    const ParseCase cases[] = {
        {"1234.5", "1234.5"},
        {"1234,5", "1234.5"},
        {" -0.25 ", "-0.25"},
        {"\t+3,10\r\n", "3.1"},
        {".5", "0.5"},
        {",5", "0.5"},
        {"5.", "5"},
        {"000123", "123"},
        {"0.0000000005", "0.000000001"},
        {"-0,00000000049", "0"},
        {"123456789012345678901234567", "123456789012345678901234567"},
        {"\xC2\xA0"
         "12.5\xC2\xA0",
         "12.5"}, // blanks outside ASCII around it
        {"1234567890123456789012345678", "fora da faixa"},
        {"1.234,5", "<none>"},
        {"1.2.3", "<none>"},
        {"1,2,3", "<none>"},
        {"", "<none>"},
        {"  ", "<none>"},
        {"-", "<none>"},
        {",", "<none>"},
        {"+-1", "<none>"},
        {"12a", "<none>"},
        {"1 2", "<none>"},
        {"R$ 5", "<none>"},
        {"\xD9\xA1\xD9\xA2", "<none>"}, // digits of another script
        {"1\xC2\xA0"
         "2",
         "<none>"},
    };
    for (const auto& c : cases) {
        // The raw char bytes are passed straight in, so each UTF-8 non-breaking space arrives as
        // its two bytes.
        const std::optional<Decimal> lido = Decimal::parseEitherSeparator(c.text);
        EXPECT_EQ(point(lido), QLatin1String(c.expected)) << c.text;
        const QString comVirgula = QString::fromUtf8(c.text).replace(u'.', u',');
        EXPECT_EQ(point(lido), point(Decimal::parseBrazilian(comVirgula))) << c.text;
    }
}

// fromField never fails and gives 0 for empty or malformed text; "12abc" gives 0, not 12. "1.234"
// with only a point reads in point form as 1.234, while "1.234,5" reads in Brazilian form as
// 1234.5.
TEST(PrintingDecimal, FromFieldIsLenient) {
    const ParseCase cases[] = {
        {"1234.5", "1234.5"}, {"1234,5", "1234.5"}, {"1.234,5", "1234.5"}, {"1.234", "1.234"}, {"", "0"},
        {"abc", "0"},         {"12abc", "0"},       {" 7 ", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromField(QString::fromLatin1(c.text)).toPointString(), QLatin1String(c.expected))
            << c.text;
}

// Both signs round half away from zero. 9.9995 to three places carries through every digit to 10.
// Asking for more places than the value holds leaves it unchanged. With -1 places, 1.25 gives 1,
// the same as whole units.
TEST(PrintingDecimal, RoundsHalfAwayFromZeroOnBothSigns) {
    struct Case {
        const char* value;
        int places;
        const char* expected;
    } const cases[] = {
        {"2.345", 2, "2.35"},  {"-2.345", 2, "-2.35"}, {"0.125", 2, "0.13"}, {"-0.125", 2, "-0.13"},
        {"2.3449", 2, "2.34"}, {"17.5", 0, "18"},      {"-17.5", 0, "-18"},  {"0.5", 0, "1"},
        {"-0.4", 0, "0"},      {"9.9995", 3, "10"},    {"1.23", 9, "1.23"},  {"1.25", -1, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dec(c.value).rounded(c.places).toPointString(), c.expected) << c.value;
}

// Both truncation and wholePart go towards zero. A whole part longer than 64 bits, here 27 digits,
// is clamped to the long long maximum.
TEST(PrintingDecimal, TruncatesAndTakesWholePartTowardsZero) {
    EXPECT_EQ(dec("2.349").truncated(2).toPointString(), "2.34");
    EXPECT_EQ(dec("-2.349").truncated(2).toPointString(), "-2.34");
    EXPECT_EQ(dec("12.9").wholePart(), 12);
    EXPECT_EQ(dec("-12.9").wholePart(), -12);
    EXPECT_EQ(dec("123456789012345678901234567").wholePart(), std::numeric_limits<long long>::max());
}

// 0.1 + 0.2 equals 0.3 exactly. A product of two Decimals keeps nine decimals and rounds the tenth
// half away from zero, so 0.000000001 × 0.5 gives 0.000000001 for either sign. 123456789.123 ×
// 1000000.5 is 123456789123000 plus 61728394.5615, and every digit of that sum is kept.
TEST(PrintingDecimal, ArithmeticIsExact) {
    EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
    EXPECT_EQ((dec("1000") - dec("0.01")).toPointString(), "999.99");
    EXPECT_EQ((dec("1234.56") * 3).toPointString(), "3703.68");
    EXPECT_EQ((-dec("1.5")).toPointString(), "-1.5");
    EXPECT_EQ(dec("-7.25").abs().toPointString(), "7.25");
    EXPECT_EQ(Decimal::fromInt(-42).toPointString(), "-42");

    EXPECT_EQ((dec("19.99") * dec("1.5")).toPointString(), "29.985");
    EXPECT_EQ((dec("-1.5") * dec("2.5")).toPointString(), "-3.75");
    EXPECT_EQ((dec("0.333") * dec("0.001")).toPointString(), "0.000333");
    EXPECT_EQ((dec("0.000000001") * dec("0.5")).toPointString(), "0.000000001");
    EXPECT_EQ((dec("-0.000000001") * dec("0.5")).toPointString(), "-0.000000001");
    EXPECT_EQ((dec("123456789.123") * dec("1000000.5")).toPointString(), "123456850851394.5615");
}

// The quotient is rounded to nine decimals half away from zero: 2/3 gives 0.666666667, and -2/3
// gives its negative. Dividing by zero gives an empty optional instead of a value.
TEST(PrintingDecimal, DividesWithRoundingAndRefusesZero) {
    EXPECT_EQ(point((dec("10") * 100).dividedBy(dec("200"))), "5");
    EXPECT_EQ(point(dec("1").dividedBy(dec("3"))), "0.333333333");
    EXPECT_EQ(point(dec("2").dividedBy(dec("3"))), "0.666666667");
    EXPECT_EQ(point(dec("-2").dividedBy(dec("3"))), "-0.666666667");
    EXPECT_EQ(point(dec("1").dividedBy(dec("-0.000000002"))), "-500000000");
    EXPECT_FALSE(dec("1").dividedBy(Decimal()).has_value());
}

// compare gives -1, 0 or 1 and ignores trailing zeros. toShortBrazilian rounds to the given
// places, drops trailing zeros and the comma, and uses no thousands points. -0.0004 at three
// places rounds to zero and prints "0" with no minus sign.
TEST(PrintingDecimal, ComparesAndWritesShortBrazilian) {
    EXPECT_EQ(dec("1.5").compare(dec("1.50")), 0);
    EXPECT_EQ(dec("-1").compare(dec("0.5")), -1);
    EXPECT_EQ(dec("2").compare(dec("1.999")), 1);
    EXPECT_TRUE(dec("-0.1").isNegative());
    EXPECT_TRUE(dec("-0").isZero());

    EXPECT_EQ(dec("1.5").toShortBrazilian(3), "1,5");
    EXPECT_EQ(dec("1.2346").toShortBrazilian(3), "1,235");
    EXPECT_EQ(dec("3").toShortBrazilian(3), "3");
    EXPECT_EQ(dec("1234.5").toShortBrazilian(2), "1234,5");
    EXPECT_EQ(dec("-0.0004").toShortBrazilian(3), "0");
    EXPECT_EQ(dec("-2.345").toShortBrazilian(2), "-2,35");
}

namespace {

// The ends of the range: 27 whole digits and 9 decimals on either side of zero.
const char* const kMaior = "999999999999999999999999999.999999999";
const char* const kMenor = "-999999999999999999999999999.999999999";

} // namespace

// Every way out of the range gives a value out of range, never a wrapped or cut one; the same
// operations just inside the range stay exact.
TEST(PrintingDecimal, LeavingTheRangeGivesAValueOutOfRange) {
    // ulp is the smallest step the nine decimals allow.
    const Decimal maior = dec(kMaior), menor = dec(kMenor), ulp = dec("0.000000001");
    // The table shows that an out-of-range value sticks. It survives negation, abs, truncation and
    // multiplication by zero. (maior + ulp) - ulp also stays out of range, even though its exact
    // result would fit.
    const Decimal fora = Decimal::outOfRange();
    const Decimal e26 = dec("100000000000000000000000000"); // 10^26
    struct Case {
        const char* what;
        Decimal value;
        const char* expected; // point form
    } const cases[] = {
        {"sum past the largest", maior + ulp, "fora da faixa"},
        {"sum of two large", maior + maior, "fora da faixa"},
        {"sum back into the range", (maior + ulp) - ulp, "fora da faixa"},
        {"sum at the largest", (maior - ulp) + ulp, kMaior},
        {"difference past the smallest", menor - ulp, "fora da faixa"},
        {"difference of the ends", maior - menor, "fora da faixa"},
        {"difference at the smallest", menor - Decimal(), kMenor},
        {"negation of the smallest", -menor, kMaior},
        {"negation of the largest", -maior, kMenor},
        {"negation of a value out of range", -fora, "fora da faixa"},
        {"product by an integer past the range", e26 * 10, "fora da faixa"},
        {"product by an integer within", e26 * 9, "900000000000000000000000000"},
        {"product by the most negative integer", maior * std::numeric_limits<long long>::min(),
         "fora da faixa"},
        {"product by a decimal past the range", dec("100000000000000") * dec("10000000000000"),
         "fora da faixa"},
        {"product of the ends", maior * menor, "fora da faixa"},
        {"product by a decimal within", dec("99999999999999.5") * dec("10000000000000"),
         "999999999999995000000000000"},
        {"product of a value out of range by zero", fora * Decimal(), "fora da faixa"},
        {"quotient past the range", maior.dividedBy(ulp).value_or(Decimal()), "fora da faixa"},
        {"quotient of a large value past the range",
         dec("1000000000000000000000").dividedBy(ulp).value_or(Decimal()), "fora da faixa"},
        {"quotient reaching 10^27", e26.dividedBy(dec("0.1")).value_or(Decimal()), "fora da faixa"},
        {"quotient within", e26.dividedBy(dec("-0.5")).value_or(Decimal()), "-200000000000000000000000000"},
        {"rounding up to 10^27", dec("999999999999999999999999999.5").rounded(0), "fora da faixa"},
        {"rounding up within", dec("999999999999999999999999998.5").rounded(0),
         "999999999999999999999999999"},
        {"absolute value of a value out of range", fora.abs(), "fora da faixa"},
        {"truncation of a value out of range", fora.truncated(2), "fora da faixa"},
        {"field of 28 digits", Decimal::fromField("1234567890123456789012345678"), "fora da faixa"},
        {"field of 40 digits", Decimal::fromField("1234567890123456789012345678901234567890.5"),
         "fora da faixa"},
        {"field of 28 digits, Brazilian", Decimal::fromField("1.234.567.890.123.456.789.012.345.678,00"),
         "fora da faixa"},
        {"field rounding up to 10^27", Decimal::fromField("999999999999999999999999999.9999999995"),
         "fora da faixa"},
        {"field of 27 digits", Decimal::fromField("-000999999999999999999999999999.999999999"), kMenor},
    };
    // Both the text and the isOutOfRange flag are checked, so the text and the flag must agree for
    // every row.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toPointString(), QLatin1String(c.expected)) << c.what;
        EXPECT_EQ(c.value.isOutOfRange(), std::string_view(c.expected) == "fora da faixa") << c.what;
    }
}

// A value out of range never prints digits: every conversion to text or to a whole number is
// seen by the watches open on the thread, and only by those.
TEST(PrintingDecimal, WatchesSeeValuesOutOfRangeTurnedIntoTextOrNumbers) {
    // Adding 1 to the out-of-range value keeps it out of range, so these conversions use a value
    // reached by arithmetic. vinteDigitos is inside the range but too long for a long long.
    const Decimal fora = dec("1") + Decimal::outOfRange();
    const Decimal vinteDigitos = dec("12345678901234567890");
    // Buffer for the formatMask overload that writes into the caller's storage. Its result is
    // copied into a QString before it is compared.
    zalt::MaskBuffer buf;
    struct Case {
        const char* what;
        std::function<QString()> convert;
        const char* expected;
    } const cases[] = {
        {"mask", [&] { return zalt::formatMask(fora, QStringLiteral("##,###0.00")); }, "fora da faixa"},
        {"mask into a buffer",
         [&] { return QString(zalt::formatMask(fora, QLatin1StringView("#,##0"), buf)); }, "fora da faixa"},
        {"mask rounding up to 10^27",
         [&] { return zalt::formatMask(dec("999999999999999999999999999.995"), QStringLiteral("0.00")); },
         "fora da faixa"},
        {"point text", [&] { return fora.toPointString(); }, "fora da faixa"},
        {"short Brazilian text", [&] { return fora.toShortBrazilian(3); }, "fora da faixa"},
        {"whole part", [&] { return QString::number(fora.wholePart()); }, "0"},
        {"whole part beyond 64 bits", [&] { return QString::number(vinteDigitos.wholePart()); },
         "9223372036854775807"},
        {"amount in words beyond 18 digits", [&] { return zalt::Extenso(vinteDigitos, "REAIS", "REAL"); },
         ""},
        {"amount in words", [&] { return zalt::Extenso(fora, "REAIS", "REAL"); }, ""},
    };
    // Each conversion runs with one watch opened before it and one around it. Both must record it,
    // while a watch opened afterwards records nothing. The table also fixes the fallbacks:
    // wholePart gives 0 for an out-of-range value and the long long maximum for 20 digits, and
    // Extenso gives an empty string.
    for (const auto& c : cases) {
        const zalt::OutOfRangeWatch fora1;
        QString texto;
        {
            const zalt::OutOfRangeWatch dentro;
            texto = c.convert();
            EXPECT_TRUE(dentro.seen()) << c.what;
        }
        EXPECT_EQ(texto, QLatin1String(c.expected)) << c.what;
        EXPECT_TRUE(fora1.seen()) << c.what << ": an enclosing watch sees it too";
        // A later watch that sees nothing shows that the record belongs to the watches open at the
        // time, not to the thread from then on.
        const zalt::OutOfRangeWatch depois;
        EXPECT_FALSE(depois.seen()) << c.what << ": a watch opened later does not";
    }

    // Values in range, at the ends of the range too, are seen by no watch.
    const zalt::OutOfRangeWatch faixa;
    // The mask groups the whole digits with points and takes a comma before the decimals, so the
    // largest value prints all 27 digits and all 9 decimals.
    EXPECT_EQ(zalt::formatMask(dec(kMaior), QStringLiteral("#,##0.000000000")),
              "999.999.999.999.999.999.999.999.999,999999999");
    EXPECT_EQ(dec(kMenor).toShortBrazilian(9), "-999999999999999999999999999,999999999");
    // 18 whole digits are still within reach of Extenso, unlike the 20 digits above, so this call
    // gives words.
    EXPECT_TRUE(zalt::Extenso(dec("999999999999999999.99"), "REAIS", "REAL").endsWith("NOVE CENTAVOS"));
    // Truncated towards zero, this value is exactly the long long minimum, so it fits and is not
    // recorded.
    EXPECT_EQ(dec("-9223372036854775808.9").wholePart(), std::numeric_limits<long long>::min());
    // faixa was open for the four edge conversions above, so its false result shows that none of
    // them was recorded.
    EXPECT_FALSE(faixa.seen());
}
