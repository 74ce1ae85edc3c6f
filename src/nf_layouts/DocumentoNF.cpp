#include "nf_layouts/DocumentoNF.h"

#include "printing/TextPrimitives.h"

#include <algorithm>
#include <cstring>

namespace zalt {

namespace {

// The attribute's name without its prefix ("z:ID" -> "ID"), upper-cased.
QByteArray chave(const char* nome) {
    const char* doisPontos = std::strchr(nome, ':');
    return QByteArray(doisPontos ? doisPontos + 1 : nome).toUpper();
}

std::string_view vista(const QString& s, QByteArray& guarda) {
    guarda = s.toUtf8();
    return {guarda.constData(), static_cast<std::size_t>(guarda.size())};
}

// The text of a numeric field with its decimal point turned into a comma, as the row reader
// gives it for the numeric default.
QString comVirgula(const char* valor) {
    return QString::fromUtf8(valor).replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<Decimal> leDecimal(const QString& texto) {
    // Every "." has become ","; a second comma makes the text unreadable.
    return Decimal::parseBrazilian(texto.trimmed());
}

// A text that begins with a letter is no number (most text fields): told without decoding.
std::optional<Decimal> leNumero(const char* valor) {
    const char c = valor[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '(' || c == '\0') return std::nullopt;
    return leDecimal(comVirgula(valor));
}

// FNV-1a over the upper-case name.
std::uint32_t hashChave(const char* s, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
}

} // namespace

std::optional<DocumentoNF> DocumentoNF::de(const ReplyDocument& reply) {
    const pugi::xml_node principal = reply.selectSingleNode("PRINCIPAL");
    if (!principal) return std::nullopt;

    auto dados = std::make_shared<Dados>();
    int indice = 0;
    for (const pugi::xml_node& filho : principal.children()) {
        Linha linha;
        for (const pugi::xml_attribute& a : filho.attributes())
            linha.push_back({0, chave(a.name()), a.name(), semControle(QString::fromUtf8(a.value())),
                             leNumero(a.value())});
        for (Atributo& a : linha)
            a.hash = hashChave(a.chave.constData(), static_cast<std::size_t>(a.chave.size()));
        // Stable: among names that differ only in case, document order is kept.
        std::stable_sort(linha.begin(), linha.end(),
                         [](const Atributo& x, const Atributo& y) { return x.hash < y.hash; });
        dados->linhas.push_back(std::move(linha));
        if (indice >= kPrimeiroItem && filho.type() == pugi::node_element &&
            std::strcmp(filho.name(), "ITEM") == 0)
            dados->itens.push_back(indice);
        ++indice;
    }
    return DocumentoNF(std::move(dados));
}

const DocumentoNF::Atributo* DocumentoNF::valor(int linha, std::string_view campo, bool numerico) const {
    if (linha < 0 || linha >= static_cast<int>(dados_->linhas.size())) return nullptr;
    const Linha& atributos = dados_->linhas[static_cast<std::size_t>(linha)];
    // Field names are short ASCII words; upper-cased on the stack.
    char procurada[64];
    if (campo.size() >= sizeof procurada) return nullptr;
    for (std::size_t i = 0; i < campo.size(); ++i)
        procurada[i] = campo[i] >= 'a' && campo[i] <= 'z' ? static_cast<char>(campo[i] - 'a' + 'A') : campo[i];
    procurada[campo.size()] = '\0';

    const std::uint32_t hash = hashChave(procurada, campo.size());
    const std::string_view chave(procurada, campo.size());
    auto it = std::lower_bound(atributos.begin(), atributos.end(), hash,
                               [](const Atributo& a, std::uint32_t h) { return a.hash < h; });
    // The usual case: an attribute under the exact name asked for (its key is then the key
    // asked for, since field names carry no prefix).
    const std::string_view exato = numerico ? chave : campo;
    for (auto e = it; e != atributos.end() && e->hash == hash; ++e)
        if (e->nome == exato) return &*e;

    // Otherwise present under another spelling only, which reads as "", or absent.
    for (; it != atributos.end() && it->hash == hash; ++it)
        if (std::string_view(it->chave.constData(), static_cast<std::size_t>(it->chave.size())) == chave) break;
    if (it == atributos.end() || it->hash != hash) return nullptr;
    static const Atributo vazio{0, {}, {}, {}, std::nullopt};
    return &vazio;
}

QString DocumentoNF::texto(int linha, std::string_view campo) const {
    const Atributo* a = valor(linha, campo, false);
    return a ? a->texto : QString();
}

Decimal DocumentoNF::numero(int linha, std::string_view campo) const {
    const Atributo* a = valor(linha, campo, true);
    return a && a->numero ? *a->numero : Decimal();
}

QString DocumentoNF::numeroComoLido(int linha, std::string_view campo) const {
    const Atributo* a = valor(linha, campo, true);
    if (!a || !a->numero) return QStringLiteral("0");
    return QString(a->texto).replace(QLatin1Char('.'), QLatin1Char(','));
}

int DocumentoNF::inteiro(int linha, std::string_view campo) const {
    const long long v = numero(linha, campo).rounded(0).wholePart();
    return static_cast<int>(std::clamp(v, -32768LL, 32767LL));
}

QString DocumentoNF::texto(int linha, const QString& campo) const {
    QByteArray g;
    return texto(linha, vista(campo, g));
}

Decimal DocumentoNF::numero(int linha, const QString& campo) const {
    QByteArray g;
    return numero(linha, vista(campo, g));
}

QString DocumentoNF::numeroComoLido(int linha, const QString& campo) const {
    QByteArray g;
    return numeroComoLido(linha, vista(campo, g));
}

int DocumentoNF::inteiro(int linha, const QString& campo) const {
    QByteArray g;
    return inteiro(linha, vista(campo, g));
}

} // namespace zalt
