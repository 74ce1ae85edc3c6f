#include "nf_layouts/DocumentoNF.h"

#include "printing/TextPrimitives.h"

#include <algorithm>
#include <cstring>

namespace zalt {

namespace {

// The attribute's name without its prefix ("z:ID" -> "ID").
std::string_view semPrefixo(std::string_view nome) {
    const std::size_t doisPontos = nome.find(':');
    return doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
}

char maiuscula(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name as presence sees it equals the upper-case key.
bool mesmaChave(std::string_view nome, std::string_view chave) {
    const std::string_view n = semPrefixo(nome);
    if (n.size() != chave.size()) return false;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (maiuscula(n[i]) != chave[i]) return false;
    return true;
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
std::uint32_t hashChave(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(maiuscula(c))) * 16777619u;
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
            linha.push_back({hashChave(semPrefixo(a.name())), a.name(),
                             semControle(QString::fromUtf8(a.value())), leNumero(a.value())});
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
    char procurada[64];
    if (campo.size() >= sizeof procurada) return nullptr;

    // The hint first: the name there compared with the name asked for (upper-cased as it is
    // compared for a number) without building the key.
    Dica& dica = dicas_[(reinterpret_cast<std::uintptr_t>(campo.data()) >> 3) % dicas_.size()];
    if (dica.nome == campo.data() && dica.posicao < atributos.size()) {
        const std::string_view nome = atributos[dica.posicao].nome;
        bool igual = nome.size() == campo.size();
        for (std::size_t i = 0; igual && i < campo.size(); ++i)
            igual = nome[i] == (numerico ? maiuscula(campo[i]) : campo[i]);
        if (igual) return &atributos[dica.posicao];
    }

    // Field names are short ASCII words; upper-cased on the stack.
    for (std::size_t i = 0; i < campo.size(); ++i) {
        const char c = campo[i];
        procurada[i] = maiuscula(c);
    }
    procurada[campo.size()] = '\0';
    const std::string_view chave(procurada, campo.size());
    const std::string_view exato = numerico ? chave : campo;

    const std::uint32_t hash = hashChave(chave);
    auto it = std::lower_bound(atributos.begin(), atributos.end(), hash,
                               [](const Atributo& a, std::uint32_t h) { return a.hash < h; });
    // The usual case: an attribute under the exact name asked for (its key is then the key
    // asked for, since field names carry no prefix).
    for (auto e = it; e != atributos.end() && e->hash == hash; ++e)
        if (e->nome == exato) {
            dica = {campo.data(), static_cast<std::size_t>(e - atributos.begin())};
            return &*e;
        }

    // Otherwise present under another spelling only, which reads as "", or absent.
    for (; it != atributos.end() && it->hash == hash; ++it)
        if (mesmaChave(it->nome, chave)) break;
    if (it == atributos.end() || it->hash != hash) return nullptr;
    static const Atributo vazio{0, {}, {}, std::nullopt};
    return &vazio;
}

const QString& DocumentoNF::texto(int linha, std::string_view campo) const {
    static const QString vazio;
    const Atributo* a = valor(linha, campo, false);
    return a ? a->texto : vazio;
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
