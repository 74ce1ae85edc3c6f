#include "replies/Formats.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

TEST(BackendFormats, AttributeValuesAreEscapedAndKeptValidUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Ribeiro & Filhos", "Ribeiro &amp; Filhos"},
        {R"(<a href="x">'y'</a>)", "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;"},
        {"linha 1\r\nlinha 2\tfim", "linha 1&#13;&#10;linha 2&#9;fim"},
        {"São Paulo – Açúcar", "São Paulo – Açúcar"},
        {std::string("a\x01"
                     "b\x1b"
                     "c\x7f"),
         "abc"},                                    // control characters XML cannot carry
        {std::string("ol\xE1"), "ol\xEF\xBF\xBD"},  // Latin-1 byte: not UTF-8
        {std::string("\xC3\x28"), "\xEF\xBF\xBD("}, // broken two-byte sequence
        {std::string("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"' OR 1=1 --", "&apos; OR 1=1 --"},
        // U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters; U+FFFD and U+10FFFF are.
        {std::string("a\xEF\xBF\xBF"
                     "b\xEF\xBF\xBE"),
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("\xEF\xBF\xBD\xF4\x8F\xBF\xBF"), std::string("\xEF\xBF\xBD\xF4\x8F\xBF\xBF")},
    };
    for (const Case& c : cases) {
        std::string out;
        appendAttributeValue(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(BackendFormats, ScaledDecimalsUseAPointAndNoThousandsSeparator) {
    struct Case {
        std::int64_t scaled;
        int scale;
        const char* text;
    } cases[] = {
        {123456, 2, "1234.56"},
        {5, 2, "0.05"},
        {-5, 2, "-0.05"},
        {0, 2, "0.00"},
        {1234567890123, 3, "1234567890.123"},
        {42, 0, "42"},
        {-1500, 3, "-1.500"},
        {INT64_MIN, 2, "-92233720368547758.08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatScaled(c.scaled, c.scale), c.text) << c.scaled;

    const Case shortest[] = {{1800, 2, "18"}, {750, 2, "7.5"},   {1500, 3, "1.5"}, {2000, 3, "2"},
                             {0, 3, "0"},     {-250, 2, "-2.5"}, {5, 2, "0.05"},   {100, 0, "100"}};
    for (const Case& c : shortest)
        EXPECT_EQ(formatScaledShortest(c.scaled, c.scale), c.text) << c.scaled;
}

TEST(BackendFormats, DatesParseStrictlyAndFormatEachWay) {
    EXPECT_EQ(parseBrDate("07/01/2009"), (Date{2009, 1, 7}));
    EXPECT_EQ(parseBrDate("29/02/2008"), (Date{2008, 2, 29}));
    for (const char* bad : {"29/02/2009", "31/04/2009", "7/1/2009", "07-01-2009", "00/01/2009", "07/13/2009",
                            "07/01/09", "07/01/2009 ", "aa/bb/cccc", ""})
        EXPECT_FALSE(parseBrDate(bad)) << bad;
    EXPECT_EQ(parseIsoDate("2009-12-25"), (Date{2009, 12, 25}));
    EXPECT_FALSE(parseIsoDate("2009-12-32"));

    struct Case {
        Date d;
        const char* br;
        const char* us;
    } cases[] = {
        {{2009, 12, 25}, "25/12/2009", "12/25/2009"},
        {{2009, 1, 5}, "05/01/2009", "1/5/2009"},
        {{2009, 7, 10}, "10/07/2009", "7/10/2009"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatBrDate(c.d), c.br);
        EXPECT_EQ(formatUsShortDate(c.d), c.us);
    }
    EXPECT_EQ(isoToBrDate("2009-01-07"), "07/01/2009");
    EXPECT_EQ(isoToBrDate("not a date"), "");
}

} // namespace
} // namespace zalt::backend
