#pragma once
// Amounts of money as users type them and documents show them: Brazilian notation, exact cents.
#include "printing/Decimal.h"
#include <QString>
#include <optional>

namespace zalt {

// The money mask of the windows: "1.234,50", "0,00".
inline const QString kMascaraDinheiro = QStringLiteral("##,##0.00");

// A typed amount in Brazilian notation, strictly: "1.234,56", "1234,5", ",5", "0" (blanks
// around ignored). No sign, no point decimals, no second comma, no letters, nothing out of
// range: nullopt. The value is kept as typed (more than two decimals are not rounded here).
std::optional<Decimal> leDinheiro(const QString& texto);

// The amount rounded half away from zero to cents, as a whole number of cents.
qint64 centavos(const Decimal& valor);

// The amount written with kMascaraDinheiro ("1.234,56").
QString formataDinheiro(const Decimal& valor);

} // namespace zalt
