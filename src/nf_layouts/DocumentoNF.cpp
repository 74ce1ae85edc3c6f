#include "nf_layouts/DocumentoNF.h"

#include "printing/TextPrimitives.h"
#include "server/LeAtributo.h"

#include <algorithm>
#include <cstring>

namespace zalt {

namespace {

// The text of a numeric field with its decimal point turned into a comma, or "" when absent.
QString textoNumerico(const pugi::xml_node& principal, int linha, const QString& campo) {
    return LeAtributo(principal, linha, campo, QStringLiteral("0")).toString();
}

std::optional<Decimal> leDecimal(const QString& texto) {
    // The reader has turned every "." into ","; a second comma makes the text unreadable.
    return Decimal::parseBrazilian(texto.trimmed());
}

} // namespace

DocumentoNF::DocumentoNF(const ReplyDocument& reply) : principal_(reply.selectSingleNode("PRINCIPAL")) {}

QString DocumentoNF::texto(int linha, const QString& campo) const {
    return semControle(LeTexto(principal_, linha, campo));
}

Decimal DocumentoNF::numero(int linha, const QString& campo) const {
    return leDecimal(textoNumerico(principal_, linha, campo)).value_or(Decimal());
}

QString DocumentoNF::numeroComoLido(int linha, const QString& campo) const {
    const QString lido = textoNumerico(principal_, linha, campo);
    if (!leDecimal(lido)) return QStringLiteral("0");
    return semControle(lido);
}

int DocumentoNF::inteiro(int linha, const QString& campo) const {
    const long long v = numero(linha, campo).rounded(0).wholePart();
    return static_cast<int>(std::clamp(v, -32768LL, 32767LL));
}

std::vector<int> DocumentoNF::itens() const {
    std::vector<int> linhas;
    int indice = 0;
    for (const pugi::xml_node& filho : principal_.children()) {
        if (indice >= kPrimeiroItem && filho.type() == pugi::node_element &&
            std::strcmp(filho.name(), "ITEM") == 0)
            linhas.push_back(indice);
        ++indice;
    }
    return linhas;
}

} // namespace zalt
