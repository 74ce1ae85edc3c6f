// The slip number forms of both layouts and their check digits.
#include "finance/NossoNumero.h"

#include <gtest/gtest.h>

using namespace zalt;

namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// digito -1: the input has no check digit.
void esperaDigito(const std::optional<int>& dv, int digito, const char* entrada) {
    if (digito < 0) {
        EXPECT_FALSE(dv.has_value()) << entrada;
        return;
    }
    ASSERT_TRUE(dv.has_value()) << entrada;
    EXPECT_EQ(*dv, digito) << entrada;
}

struct CasoModulo10 {
    const char* base;
    int digito; // -1: no digit
};

TEST(BoletoNossoNumero, Modulo10OverTwentyThreeDigits) {
    const CasoModulo10 casos[] = {
        {"00000000001231234567890", 9},  // S = 51
        {"00000000001241234567890", 8},  // S = 52
        {"0000000000124123456789-0", 8}, // the hyphen of the account is not a position
        {"00000000000000000000000", 0},  // S = 0: 10 becomes 0
        {"00000000000000000000005", 5},  // last position (23, odd) weighs 1
        {"00000000000000000000050", 9},  // position 22 weighs 2: 10 counts 1 + 0 = 1
        {"99999999999999999999999", 3},  // 12 odd nines (108) + 11 even (11 x 9) = 207
        {"0000000000123123456789", -1},  // 22 digits
        {"000000000012312345678901", 9}, // 24 digits: position 24 takes no part
        {"000000000012312345678909", 9}, // whatever digit stands there
        {"00000000001231234567890A", 9}, // a non-digit at 24 as well
        {"00000000001231234567890-1-2", 9}, // hyphens go before the positions are counted
        {"0000000000123123456789-", -1}, // 22 digits once the hyphen is gone
        {"0000000000123123456789A", -1},  // a letter at 23
        {"0000000000123123456789A1", -1}, // a letter among the first 23, digits after it
        {"", -1},
    };
    for (const CasoModulo10& c : casos) {
        esperaDigito(CalculaDVModulo10(QString::fromLatin1(c.base)), c.digito, c.base);
    }
}

struct CasoModulo11 {
    const char* sete;
    int digito;
};

TEST(BoletoNossoNumero, Modulo11WeightedEightToTwo) {
    const CasoModulo11 casos[] = {
        {"0000123", 6}, // S = 16, r = 5
        {"0000005", 1}, // S = 10, r = 10
        {"0000001", 9}, // S = 2
        {"0000000", 0}, // r = 0
        {"0000011", 6}, // S = 3 + 2 = 5
        {"1000000", 3}, // S = 8, r = 8
        {"0000006", 0}, // S = 12, r = 1
        {"9999999", 4}, // S = 9 x 35 = 315, r = 7
        {"000012", -1}, {"00000123", -1}, {"00001a3", -1}, {"", -1},
    };
    for (const CasoModulo11& c : casos) {
        esperaDigito(CalculaDVModulo11(QString::fromLatin1(c.sete)), c.digito, c.sete);
    }
}

TEST(BoletoNossoNumero, LayoutAFormsKeepTheNumberAsTypedForTheServer) {
    const std::optional<NossoNumeroA> a = nossoNumeroA(QStringLiteral("123"), QStringLiteral("1234"), QStringLiteral("567890"));
    ASSERT_TRUE(a);
    EXPECT_EQ(s(a->trezeDigitos), "0000000000123");
    EXPECT_EQ(a->digito, 9);
    EXPECT_EQ(s(a->marcacao), "123");

    const std::optional<NossoNumeroA> hifen =
        nossoNumeroA(QStringLiteral("124"), QStringLiteral("1234"), QStringLiteral("56789-0"));
    ASSERT_TRUE(hifen);
    EXPECT_EQ(hifen->digito, 8);

    const std::optional<NossoNumeroA> zeros =
        nossoNumeroA(QStringLiteral("00123"), QStringLiteral("1234"), QStringLiteral("567890"));
    ASSERT_TRUE(zeros);
    EXPECT_EQ(s(zeros->trezeDigitos), "0000000000123");
    EXPECT_EQ(s(zeros->marcacao), "00123");

    // An agency and account longer than the base: the first 23 digits make the digit.
    const struct {
        const char* numero;
        const char* agencia;
        const char* conta;
        const char* treze;
        int digito;
    } longos[] = {
        {"123", "1234", "5678901", "0000000000123", 9},   // 24 digits
        {"123", "1234-5", "567890", "0000000000123", 6},  // agency with its check digit: 00000000001231234556789
        {"123", "1234", "567890-1", "0000000000123", 9},  // account with its check digit
        {"124", "1234", "56789-0X", "0000000000124", 8},  // a non-digit beyond position 23
    };
    for (const auto& l : longos) {
        const std::optional<NossoNumeroA> a =
            nossoNumeroA(QLatin1String(l.numero), QLatin1String(l.agencia), QLatin1String(l.conta));
        ASSERT_TRUE(a) << l.agencia << " " << l.conta;
        EXPECT_EQ(s(a->trezeDigitos), l.treze);
        EXPECT_EQ(a->digito, l.digito) << l.agencia << " " << l.conta;
        EXPECT_EQ(s(a->marcacao), l.numero);
    }

    // Refused: no agency or account, an agency with a letter, an account one digit short, a
    // number beyond 13 digits.
    const char* refusados[][3] = {{"123", "", ""},
                                  {"123", "12A4", "567890"},
                                  {"123", "1234", "56789"},
                                  {"123", "1234", "5678-9"},
                                  {"12345678901234", "1234", "567890"}};
    for (const auto& r : refusados)
        EXPECT_FALSE(nossoNumeroA(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2])))
            << r[0] << " " << r[1] << " " << r[2];
}

TEST(BoletoNossoNumero, LayoutBFormsCarryTheCheckDigitToTheServer) {
    struct Caso {
        const char* numero;
        const char* sete;
        int digito;
        const char* marcacao;
    };
    const Caso casos[] = {{"123", "0000123", 6, "00001236"},
                          {"5", "0000005", 1, "00000051"},
                          {"0000005", "0000005", 1, "00000051"},
                          {"9999999", "9999999", 4, "99999994"}};
    for (const Caso& c : casos) {
        const std::optional<NossoNumeroB> b = nossoNumeroB(QLatin1String(c.numero));
        ASSERT_TRUE(b) << c.numero;
        EXPECT_EQ(s(b->seteDigitos), c.sete);
        EXPECT_EQ(b->digito, c.digito);
        EXPECT_EQ(s(b->marcacao), c.marcacao);
    }
    EXPECT_FALSE(nossoNumeroB(QStringLiteral("10000000")));
    EXPECT_FALSE(nossoNumeroB(QStringLiteral("12a")));
}

TEST(BoletoNossoNumero, RunningNumberOfARun) {
    // Layout A: the first slip as typed, the next ones without leading zeros.
    NumeroBoleto a(QStringLiteral("00123"), LayoutBoleto::A);
    EXPECT_EQ(s(a.atual()), "00123");
    EXPECT_EQ(s(a.depoisDe(2)), "125");
    a.avanca();
    EXPECT_EQ(s(a.atual()), "124");
    a.avanca();
    EXPECT_EQ(s(a.atual()), "125");

    // Layout B: the 7-digit form replaces the number typed, and every next number has 7 digits.
    NumeroBoleto b(QStringLiteral("123"), LayoutBoleto::B);
    EXPECT_EQ(s(b.atual()), "0000123");
    b.avanca();
    EXPECT_EQ(s(b.atual()), "0000124");
    NumeroBoleto limite(QStringLiteral("9999999"), LayoutBoleto::B);
    EXPECT_EQ(s(limite.depoisDe(1)), "10000000"); // beyond the form: the run refuses it
}

TEST(BoletoNossoNumero, SlipNumberBoxTakesOneToThirteenDigits) {
    const std::pair<const char*, bool> casos[] = {
        {"1", true},   {"0000000000123", true}, {"9999999999999", true}, {"", false},    {"12345678901234", false},
        {"12,3", false}, {" 12", false},         {"12 ", false},          {"-1", false}, {"1e3", false},
    };
    for (const auto& [texto, valido] : casos)
        EXPECT_EQ(numeroBoletoValido(QLatin1String(texto)), valido) << texto;
}

TEST(BoletoNossoNumero, LayoutByCnabPortfolioNumber) {
    EXPECT_EQ(layoutDaCarteira(QStringLiteral("57")), LayoutBoleto::A);
    EXPECT_EQ(layoutDaCarteira(QStringLiteral("057")), LayoutBoleto::A);
    EXPECT_EQ(layoutDaCarteira(QStringLiteral("101")), LayoutBoleto::B);
    EXPECT_EQ(layoutDaCarteira(QStringLiteral("5")), LayoutBoleto::B);
    EXPECT_FALSE(layoutDaCarteira(QString()));
    EXPECT_FALSE(layoutDaCarteira(QStringLiteral("5x")));
}

} // namespace
