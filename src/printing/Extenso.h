#pragma once
#include "Decimal.h"
#include <QString>

namespace zalt {

// Amount in Portuguese words, capitals without accents: Extenso(1234.56, "REAIS", "REAL")
// gives "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"; zero gives "".
// The amount is first brought to three decimals (half away from zero); its whole part is
// spelled with the unit, its first two decimals as CENTAVOS. A negative amount with a whole
// part gets "MENOS " in front. Whole parts beyond 18 digits, and values out of range, are out of
// range here: they give "" and are seen by the open OutOfRangeWatch.
QString Extenso(const Decimal& amount, const QString& plural, const QString& singular);

} // namespace zalt
