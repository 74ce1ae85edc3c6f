/*
 * Spells an amount in Portuguese words. Extenso rounds and range-checks it, then spells its whole
 * part and its cents through withUnit; spellWhole pads the whole part to 18 digits and walks six
 * groups of three, each spelled by spellGroup with a scale word.
 */
#include "printing/Extenso.h"

#include <array>

namespace zalt {

namespace {

// Six groups of three; spellWhole's zero padding and its scale index both rest on this width.
constexpr int kWholeDigits = 18;

const std::array<const char*, 20> kUnits = {
    "",    "UM",   "DOIS", "TRES",  "QUATRO",   "CINCO",  "SEIS",      "SETE",      "OITO",    "NOVE",
    "DEZ", "ONZE", "DOZE", "TREZE", "QUATORZE", "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO", "DEZENOVE",
};
const std::array<const char*, 10> kTens = {
    "", "", "VINTE", "TRINTA", "QUARENTA", "CINQUENTA", "SESSENTA", "SETENTA", "OITENTA", "NOVENTA",
};
const std::array<const char*, 10> kHundreds = {
    "",           "CENTO",      "DUZENTOS",   "TREZENTOS",  "QUATROCENTOS",
    "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS",
};
const std::array<const char*, 6> kScaleSingular = {"",        " MIL",     " MILHAO",
                                                   " BILHAO", " TRILHAO", " QUATRILHAO"};
const std::array<const char*, 6> kScalePlural = {"",         " MIL",      " MILHOES",
                                                 " BILHOES", " TRILHOES", " QUATRILHOES"};

// The words of one group of three digits (1 to 999) with its scale word.
QString spellGroup(int g, int scale) {
    // Group 1 takes the singular scale word: "UM MIL", "UM MILHAO".
    if (g == 1) return QLatin1String("UM") + QLatin1String(kScaleSingular[scale]);
    // Exactly 100 is "CEM", not "CENTO": 100 million gives "CEM MILHOES".
    if (g == 100) return QLatin1String("CEM") + QLatin1String(kScalePlural[scale]);
    QString words = QLatin1String(kHundreds[g / 100]);
    int r = g % 100;
    if (!words.isEmpty() && r != 0) words += QLatin1String(" E ");
    // From 20 up the tens word comes first and the units follow after " E ": 234 gives "DUZENTOS E
    // TRINTA E QUATRO".
    if (r >= 20) {
        words += QLatin1String(kTens[r / 10]);
        r %= 10;
        if (!words.isEmpty() && r != 0) words += QLatin1String(" E ");
    }
    words += QLatin1String(kUnits[r]);
    words += QLatin1String(kScalePlural[scale]);
    return words;
}

// A whole number below 10^18 in words, without unit; 0 gives "".
QString spellWhole(long long whole) {
    const QString digits = QString::number(whole).rightJustified(kWholeDigits, u'0');
    QString result;
    for (int p = 1; p <= 16; p += 3) {
        const int g = digits.mid(p - 1, 3).toInt();
        if (g == 0) continue;
        // p 1 gives scale 5 (QUATRILHOES); p 16 gives scale 0.
        const int scale = (kWholeDigits - p) / 3;
        if (!result.isEmpty()) {
            const bool unitsGroup = p == 16;
            // Before the last group, " E " is used only under 100 or on a round hundred: 1200
            // gives "UM MIL E DUZENTOS", 1234 "UM MIL, DUZENTOS E ...".
            result += unitsGroup && (g < 100 || g % 100 == 0) ? QLatin1String(" E ") : QLatin1String(", ");
        }
        result += spellGroup(g, scale);
    }
    return result;
}

QString withUnit(long long whole, const QString& plural, const QString& singular) {
    const QString words = spellWhole(whole);
    if (words.isEmpty()) return words;
    return words + u' ' + (whole == 1 ? singular : plural);
}

} // namespace

QString Extenso(const Decimal& amount, const QString& plural, const QString& singular) {
    if (amount.isZero()) return {};
    const Decimal value = amount.abs().rounded(3);
    // Beyond 18 whole digits there are no words: its whole part is out of range here.
    if (value.isOutOfRange() || value >= Decimal::fromInt(1000000000000000000LL)) {
        registraForaDaFaixa();
        return {};
    }
    const long long whole = value.wholePart();
    // Cents come from truncating the three-decimal value to two, so 0.995 gives 99 cents, not a
    // rounded whole.
    const long long cents = ((value.truncated(2) - Decimal::fromInt(whole)) * 100).wholePart();

    QString result = withUnit(whole, plural, singular);
    // The sign goes only on a whole part: -0.50 gives "CINQUENTA CENTAVOS" with no MENOS.
    if (!result.isEmpty() && amount.isNegative()) result.prepend(QLatin1String("MENOS "));
    if (cents != 0) {
        if (!result.isEmpty()) result += QLatin1String(" E ");
        result += withUnit(cents, QStringLiteral("CENTAVOS"), QStringLiteral("CENTAVO"));
    }
    return result;
}

} // namespace zalt
