#include "nf_layouts/DocumentoNF.h"

#include "printing/TextPrimitives.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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
    std::size_t quantos = 0;
    for (const pugi::xml_node& filho : principal.children())
        quantos += static_cast<std::size_t>(std::distance(filho.attributes_begin(), filho.attributes_end()));
    dados->atributos.reserve(quantos);

    int indice = 0;
    for (const pugi::xml_node& filho : principal.children()) {
        const auto inicio = dados->atributos.size();
        dados->inicios.push_back(static_cast<std::uint32_t>(inicio));
        for (const pugi::xml_attribute& a : filho.attributes())
            dados->atributos.emplace_back(hashChave(semPrefixo(a.name())), a.name(), a.value());
        // Stable: among names that differ only in case, document order is kept. Rows are
        // short and mostly sorted alike, so an insertion sort in place.
        const auto linha = dados->atributos.begin() + static_cast<std::ptrdiff_t>(inicio);
        for (auto i = linha; i != dados->atributos.end(); ++i)
            std::rotate(std::upper_bound(linha, i, i->hash,
                                         [](std::uint32_t h, const Atributo& a) { return h < a.hash; }),
                        i, i + 1);
        if (indice >= kPrimeiroItem && filho.type() == pugi::node_element &&
            std::strcmp(filho.name(), "ITEM") == 0)
            dados->itens.push_back(indice);
        ++indice;
    }
    dados->inicios.push_back(static_cast<std::uint32_t>(dados->atributos.size()));
    return DocumentoNF(std::move(dados));
}

const DocumentoNF::Atributo* DocumentoNF::valor(int linha, std::string_view campo, bool numerico) const {
    if (linha < 0 || linha + 1 >= static_cast<int>(dados_->inicios.size())) return nullptr;
    const Atributo* const primeiro = dados_->atributos.data() + dados_->inicios[static_cast<std::size_t>(linha)];
    const Atributo* const fim = dados_->atributos.data() + dados_->inicios[static_cast<std::size_t>(linha) + 1];
    const std::size_t quantos = static_cast<std::size_t>(fim - primeiro);
    char procurada[64];
    if (campo.size() >= sizeof procurada) return nullptr;

    // The hint first: the name there compared with the name asked for (upper-cased as it is
    // compared for a number) without building the key.
    Dica& dica = dicas_[(reinterpret_cast<std::uintptr_t>(campo.data()) >> 3) % dicas_.size()];
    if (dica.nome == campo.data() && dica.posicao < quantos) {
        const std::string_view nome = primeiro[dica.posicao].nome;
        bool igual = nome.size() == campo.size();
        for (std::size_t i = 0; igual && i < campo.size(); ++i)
            igual = nome[i] == (numerico ? maiuscula(campo[i]) : campo[i]);
        if (igual) return &primeiro[dica.posicao];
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
    const Atributo* it = std::lower_bound(primeiro, fim, hash,
                                          [](const Atributo& a, std::uint32_t h) { return a.hash < h; });
    // The usual case: an attribute under the exact name asked for (its key is then the key
    // asked for, since field names carry no prefix).
    for (const Atributo* e = it; e != fim && e->hash == hash; ++e)
        if (e->nome == exato) {
            dica = {campo.data(), static_cast<std::size_t>(e - primeiro)};
            return e;
        }

    // Otherwise present under another spelling only, which reads as "", or absent.
    for (; it != fim && it->hash == hash; ++it)
        if (mesmaChave(it->nome, chave)) break;
    if (it == fim || it->hash != hash) return nullptr;
    static const Atributo vazio(0, {}, "");
    return &vazio;
}

const QString& DocumentoNF::Atributo::comoTexto() const {
    if (!temTexto) {
        texto = semControle(QString::fromUtf8(valor));
        temTexto = true;
    }
    return texto;
}

const Decimal* DocumentoNF::Atributo::comoNumero() const {
    if (lido == Lido::Nao) {
        const std::optional<Decimal> lidoComoNumero = Decimal::parseEitherSeparator(valor);
        numero = lidoComoNumero.value_or(Decimal());
        lido = lidoComoNumero ? Lido::Numero : Lido::NaoNumero;
    }
    return lido == Lido::Numero ? &numero : nullptr;
}

const QString& DocumentoNF::texto(int linha, std::string_view campo) const {
    static const QString vazio;
    const Atributo* a = valor(linha, campo, false);
    return a ? a->comoTexto() : vazio;
}

Decimal DocumentoNF::numero(int linha, std::string_view campo) const {
    const Atributo* a = valor(linha, campo, true);
    const Decimal* n = a ? a->comoNumero() : nullptr;
    return n ? *n : Decimal();
}

QString DocumentoNF::numeroComoLido(int linha, std::string_view campo) const {
    const Atributo* a = valor(linha, campo, true);
    if (!a || !a->comoNumero()) return QStringLiteral("0");
    return QString(a->comoTexto()).replace(QLatin1Char('.'), QLatin1Char(','));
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
