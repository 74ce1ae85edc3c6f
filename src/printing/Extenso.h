#pragma once
#include "Decimal.h"
#include <QString>

namespace zalt {

// Amount in Portuguese words, capitals without accents: Extenso(1234.56, "REAIS", "REAL")
// gives "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"; zero gives "".
QString Extenso(const Decimal& amount, const QString& plural, const QString& singular);

} // namespace zalt
