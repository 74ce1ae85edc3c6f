#include "labels/RegistroEtiqueta.h"

#include "printing/Decimal.h"

namespace zalt {

std::vector<RegistroEtiqueta> leEtiquetas(const ReplyDocument& doc) {
    std::vector<RegistroEtiqueta> out;
    for (const pugi::xml_node& n : doc.recordsetRows()) {
        RegistroEtiqueta r;
        r.sequencial = attr(n, "SEQUENCIAL");
        r.cep = attr(n, "CEP");
        r.nome = attr(n, "NOME");
        r.codigo = attr(n, "CODIGO");
        r.endereco = attr(n, "ENDERECO");
        r.complemento = attr(n, "COMPLEMENTO");
        r.bairro = attr(n, "BAIRRO");
        r.municipio = attr(n, "MUNICIPIO");
        r.uf = attr(n, "UF");
        r.pais = attr(n, "PAIS");
        r.somenteEndereco = attr(n, "SOMENTE_ENDERECO");
        r.numero = attr(n, "NUMERO");
        out.push_back(std::move(r));
    }
    return out;
}

RegistroRemetente leRemetente(const ReplyDocument& doc, bool* temLinha) {
    RegistroRemetente r;
    const std::vector<pugi::xml_node> linhas = doc.recordsetRows();
    if (temLinha) *temLinha = !linhas.empty();
    if (linhas.empty()) return r;
    const pugi::xml_node& n = linhas.front();
    r.nome = attr(n, "NOME");
    r.endereco = attr(n, "ENDERECO");
    r.bairro = attr(n, "BAIRRO");
    r.municipio = attr(n, "MUNICIPIO");
    r.uf = attr(n, "UF");
    r.cep = attr(n, "CEP");
    const QString descricao = attr(n, "DESCRICAO");
    r.descricao = descricao.trimmed().isEmpty() ? QString() : descricao;
    r.numero = semNumeroZero(attr(n, "NUMERO"));
    return r;
}

bool leNumeroBr(const QString& texto, QString* normalizado) {
    // Only what the boxes take (digits and the comma) and the thousands dot: no sign, no blank.
    for (QChar c : texto)
        if (!c.isDigit() && c != u',' && c != u'.') return false;
    const std::optional<Decimal> valor = Decimal::parseBrazilian(texto);
    if (!valor || valor->isOutOfRange()) return false;
    if (normalizado) *normalizado = valor->toShortBrazilian(Decimal::kScale);
    return true;
}

QString semNumeroZero(const QString& numero) {
    const std::optional<Decimal> valor = Decimal::parseBrazilian(numero.trimmed());
    return valor && valor->isZero() ? QString() : numero;
}

} // namespace zalt
