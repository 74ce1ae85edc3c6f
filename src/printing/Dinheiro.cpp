/*
 * Reads typed amounts strictly, converts them to whole cents and writes them with the money mask,
 * all through Decimal.
 */
#include "printing/Dinheiro.h"

namespace zalt {

std::optional<Decimal> leDinheiro(const QString& texto) {
    const QString limpo = texto.trimmed();
    // parseBrazilian takes a leading sign, so one is refused before it.
    if (limpo.startsWith(u'-') || limpo.startsWith(u'+')) return std::nullopt;
    const std::optional<Decimal> valor = Decimal::parseBrazilian(limpo);
    if (valor && valor->isOutOfRange()) return std::nullopt;
    return valor;
}

qint64 centavos(const Decimal& valor) {
    return (valor.rounded(2) * 100).wholePart();
}

QString formataDinheiro(const Decimal& valor) {
    return formatMask(valor, kMascaraDinheiro);
}

} // namespace zalt
