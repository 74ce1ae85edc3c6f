#include "printing/Dinheiro.h"
#include <gtest/gtest.h>

namespace zalt {
namespace {

TEST(PrintingDinheiro, ReadsBrazilianAmountsStrictlyAndWritesThemWithTheMask) {
    struct Case {
        const char* typed;
        const char* shown; // "<none>": refused
        qint64 cents;
    } const cases[] = {
        {"1.234,56", "1.234,56", 123456},
        {"1234,5", "1.234,50", 123450},
        {" 0 ", "0,00", 0},
        {",5", "0,50", 50},
        {"1,005", "1,01", 101}, // half away from zero, as the mask rounds
        {"9.999.999.999.999,99", "9.999.999.999.999,99", 999999999999999},
        {"1,2,3", "<none>", 0},
        {"1.5", "<none>", 0},
        {"12a", "<none>", 0},
        {"-5", "<none>", 0},
        {"+5", "<none>", 0},
        {"1234.56", "<none>", 0},
        {"", "<none>", 0},
        {",", "<none>", 0},
        {"1234567890123456789012345678", "<none>", 0}, // beyond the range: no amount
    };
    for (const Case& c : cases) {
        const auto valor = leDinheiro(QString::fromLatin1(c.typed));
        // A refused case checks only that no value comes back; its cents column is never read.
        if (QLatin1String(c.shown) == QLatin1String("<none>")) {
            EXPECT_FALSE(valor.has_value()) << c.typed;
            continue;
        }
        // ASSERT rather than EXPECT, so an empty result is never dereferenced on the next two
        // lines.
        ASSERT_TRUE(valor.has_value()) << c.typed;
        EXPECT_EQ(formataDinheiro(*valor), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(centavos(*valor), c.cents) << c.typed;
    }
}

} // namespace
} // namespace zalt
