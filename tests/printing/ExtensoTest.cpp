/*
 * Tests Extenso, which spells a Decimal amount in Portuguese capitals using plural and singular
 * unit names supplied by the caller. Each table pairs a point-decimal string with its expected
 * words. The tables cover the basic forms, zero and sign edges, how thousand groups are joined up
 * to quatrilhões, and units other than reais.
 */
#include "printing/Extenso.h"

#include <gtest/gtest.h>

namespace {

// Parses with a point as the decimal mark; a failed parse is reported, then a default Decimal is
// spelled so the comparison still runs and names the input.
QString reais(const char* amount) {
    const auto value = zalt::Decimal::parsePoint(QString::fromLatin1(amount));
    EXPECT_TRUE(value.has_value()) << amount;
    return zalt::Extenso(value.value_or(zalt::Decimal()), QStringLiteral("REAIS"), QStringLiteral("REAL"));
}

struct Case {
    const char* amount;
    const char* words;
};

// Each mismatch is reported with the amount that produced it, so one failing row does not hide the
// others.
void expectAll(std::initializer_list<Case> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(reais(c.amount), QLatin1String(c.words)) << c.amount;
}

} // namespace

TEST(PrintingExtenso, ExamplesTable) {
    expectAll({
        {"1", "UM REAL"},
        {"2", "DOIS REAIS"},
        {"0.01", "UM CENTAVO"},
        {"0.50", "CINQUENTA CENTAVOS"},
        {"15.25", "QUINZE REAIS E VINTE E CINCO CENTAVOS"},
        {"100", "CEM REAIS"},
        {"101", "CENTO E UM REAIS"},
        {"1000", "UM MIL REAIS"},
        {"1001", "UM MIL E UM REAIS"},
        {"1100", "UM MIL E CEM REAIS"},
        {"1234.56", "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"},
        {"2300000", "DOIS MILHOES, TREZENTOS MIL REAIS"},
        {"100000000", "CEM MILHOES REAIS"},
        {"-3", "MENOS TRES REAIS"},
    });
}

// Zero whole part and zero cents give an empty string. Cents are read only after rounding to three
// decimals: 0.9996 becomes 1.000, spelled UM REAL, while 0.999 keeps 99 cents.
TEST(PrintingExtenso, ZeroAndSignEdges) {
    expectAll({
        {"0", ""},
        {"0.001", ""}, // whole part and cents both zero
        {"-0.001", ""},
        {"-0.5", "CINQUENTA CENTAVOS"}, // no MENOS without a whole part
        {"-3.5", "MENOS TRES REAIS E CINQUENTA CENTAVOS"},
        {"1.5", "UM REAL E CINQUENTA CENTAVOS"}, // singular follows the whole part
        {"0.29", "VINTE E NOVE CENTAVOS"},
        {"0.999", "NOVENTA E NOVE CENTAVOS"}, // cents are the first two decimals
        {"0.9996", "UM REAL"},                // brought to three decimals first
    });
}

// Groups are joined by a comma, except that the last three digits take E when they are below one
// hundred or a round hundred. So 1001, 1100, 2099 and 1000001 use E, while 1201, 1234 and 1002000
// use a comma. A round hundred in a higher group still takes a comma (1100000). Eighteen whole
// digits are spelled; nineteen give an empty string.
TEST(PrintingExtenso, GroupsAndSeparators) {
    expectAll({
        {"1000000", "UM MILHAO REAIS"},
        {"2000000", "DOIS MILHOES REAIS"},
        {"1002000", "UM MILHAO, DOIS MIL REAIS"},
        {"1250000", "UM MILHAO, DUZENTOS E CINQUENTA MIL REAIS"},
        {"1000001", "UM MILHAO E UM REAIS"},
        {"1100000", "UM MILHAO, CEM MIL REAIS"},
        {"1200", "UM MIL E DUZENTOS REAIS"},
        {"1201", "UM MIL, DUZENTOS E UM REAIS"},
        {"2099", "DOIS MIL E NOVENTA E NOVE REAIS"},
        {"21", "VINTE E UM REAIS"},
        {"119", "CENTO E DEZENOVE REAIS"},
        {"340", "TREZENTOS E QUARENTA REAIS"},
        {"1000000000", "UM BILHAO REAIS"},
        {"1000000000000000", "UM QUATRILHAO REAIS"},
        {"999999999999999999.99",
         "NOVECENTOS E NOVENTA E NOVE QUATRILHOES, NOVECENTOS E NOVENTA E NOVE TRILHOES, "
         "NOVECENTOS E NOVENTA E NOVE BILHOES, NOVECENTOS E NOVENTA E NOVE MILHOES, "
         "NOVECENTOS E NOVENTA E NOVE MIL, NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS"},
        {"1000000000000000000", ""}, // beyond 18 digits: out of range
    });
}

// The caller's names replace REAIS and REAL; the singular is used only for a whole part of exactly
// one.
TEST(PrintingExtenso, UsesTheCallersUnits) {
    EXPECT_EQ(zalt::Extenso(zalt::Decimal::fromInt(1), QStringLiteral("DOLARES"), QStringLiteral("DOLAR")),
              "UM DOLAR");
    EXPECT_EQ(zalt::Extenso(zalt::Decimal::fromInt(3), QStringLiteral("DOLARES"), QStringLiteral("DOLAR")),
              "TRES DOLARES");
}
