#include "nf_layouts/DocumentoNF.h"

#include "printing/TextPrimitives.h"

#include <algorithm>
#include <cstring>
#include <tuple>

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

// The name as written equals the name asked for, upper-cased when upper is set; without
// measuring the name first.
bool mesmoNome(const char* nome, std::string_view pedido, bool upper) {
    for (const char c : pedido) {
        if (*nome != (upper ? maiuscula(c) : c)) return false;
        ++nome;
    }
    return *nome == '\0';
}

std::string_view vista(const QString& s, QByteArray& guarda) {
    guarda = s.toUtf8();
    return {guarda.constData(), static_cast<std::size_t>(guarda.size())};
}

// The hint's place for a field name's address: names side by side in memory (the literals a
// layout reads, a few bytes apart) land far apart.
std::size_t lugarDaDica(const char* nome) {
    constexpr std::uint64_t kFibonacci = 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(nome) * kFibonacci) >> 57); // 0..127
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
        dados->inicios.push_back(static_cast<std::uint32_t>(dados->atributos.size()));
        for (pugi::xml_attribute a = filho.first_attribute(); a; a = a.next_attribute())
            dados->atributos.emplace_back(a.name(), a.value());
        if (indice >= kPrimeiroItem && filho.type() == pugi::node_element &&
            std::strcmp(filho.name(), "ITEM") == 0)
            dados->itens.push_back(indice);
        ++indice;
    }
    dados->inicios.push_back(static_cast<std::uint32_t>(dados->atributos.size()));
    dados->textos.reserve(dados->atributos.size());
    dados->numeros.reserve(dados->atributos.size());
    dados->formaDaLinha.assign(static_cast<std::size_t>(indice), -1);
    return DocumentoNF(std::move(dados));
}

const std::vector<DocumentoNF::Chave>& DocumentoNF::chaves(std::size_t linha) const {
    int& forma = dados_->formaDaLinha[linha];
    if (forma >= 0) return dados_->formas[static_cast<std::size_t>(forma)];

    const Atributo* const atributos = dados_->atributos.data();
    const std::uint32_t inicio = dados_->inicios[linha];
    const std::uint32_t fim = dados_->inicios[linha + 1];
    if (linha > 0 && dados_->formaDaLinha[linha - 1] >= 0) {
        const std::uint32_t inicioAnterior = dados_->inicios[linha - 1];
        const bool mesmosNomes =
            inicio - inicioAnterior == fim - inicio &&
            std::equal(atributos + inicio, atributos + fim, atributos + inicioAnterior,
                       [](const Atributo& a, const Atributo& b) { return std::strcmp(a.nome, b.nome) == 0; });
        if (mesmosNomes) {
            forma = dados_->formaDaLinha[linha - 1];
            return dados_->formas[static_cast<std::size_t>(forma)];
        }
    }
    std::vector<Chave> chaves;
    chaves.reserve(fim - inicio);
    for (std::uint32_t i = inicio; i < fim; ++i)
        chaves.push_back({hashChave(semPrefixo(atributos[i].nome)), i - inicio});
    std::sort(chaves.begin(), chaves.end(), [](const Chave& x, const Chave& y) {
        return x.hash != y.hash ? x.hash < y.hash : x.posicao < y.posicao;
    });
    forma = static_cast<int>(dados_->formas.size());
    dados_->formas.push_back(std::move(chaves));
    return dados_->formas.back();
}

DocumentoNF::Dica& DocumentoNF::dicaDe(const char* nome) const {
    // Two places to a name, so that two names read on every row rarely take each other's.
    const std::size_t lugar = lugarDaDica(nome);
    Dica& primeira = dicas_[lugar];
    Dica& segunda = dicas_[(lugar + 1) % dicas_.size()];
    if (primeira.nome == nome || (segunda.nome != nome && primeira.nome == nullptr)) return primeira;
    return segunda;
}

std::ptrdiff_t DocumentoNF::onde(int linha, std::string_view campo, bool numerico) const {
    if (linha < 0 || linha + 1 >= static_cast<int>(dados_->inicios.size())) return -1;
    const std::size_t l = static_cast<std::size_t>(linha);
    const std::uint32_t inicio = dados_->inicios[l];
    const Atributo* const primeiro = dados_->atributos.data() + inicio;
    const std::size_t quantos = dados_->inicios[l + 1] - inicio;
    char procurada[64];
    if (campo.size() >= sizeof procurada) return -1;

    // The hint first: the name there compared with the name asked for (upper-cased as it is
    // compared for a number) without building the key.
    static_assert(std::tuple_size_v<decltype(dicas_)> == 128, "lugarDaDica gives 0 to 127");
    Dica& dica = dicaDe(campo.data());
    if (dica.nome == campo.data() && dica.posicao < quantos && mesmoNome(primeiro[dica.posicao].nome, campo, numerico))
        return static_cast<std::ptrdiff_t>(inicio + dica.posicao);

    // Field names are short ASCII words; upper-cased on the stack.
    for (std::size_t i = 0; i < campo.size(); ++i)
        procurada[i] = maiuscula(campo[i]);
    const std::string_view chave(procurada, campo.size());

    // An attribute under the exact name asked for (its key is then the key asked for, since
    // field names carry no prefix). Any other attribute of that key is the field present under
    // another spelling, which reads as "" as an absent one does.
    const std::vector<Chave>& indice = chaves(l);
    const auto comHash = std::equal_range(indice.begin(), indice.end(), Chave{hashChave(chave), 0},
                                          [](const Chave& x, const Chave& y) { return x.hash < y.hash; });
    for (auto e = comHash.first; e != comHash.second; ++e)
        if (mesmoNome(primeiro[e->posicao].nome, numerico ? chave : campo, false)) {
            dica = {campo.data(), e->posicao};
            return static_cast<std::ptrdiff_t>(inicio + e->posicao);
        }
    return -1;
}

const QString& DocumentoNF::textoEm(std::ptrdiff_t indice) const {
    Atributo& a = dados_->atributos[static_cast<std::size_t>(indice)];
    if (a.texto == Atributo::kNaoFeito) {
        // Mostly plain ASCII without control characters: taken as it is.
        std::size_t tamanho = 0;
        bool simples = true;
        for (; a.valor[tamanho] != '\0'; ++tamanho) {
            const auto c = static_cast<unsigned char>(a.valor[tamanho]);
            simples = simples && c >= 0x20 && c < 0x7F;
        }
        const auto n = static_cast<qsizetype>(tamanho);
        dados_->textos.push_back(simples ? textoNoBloco(a.valor, n) : semControle(QString::fromUtf8(a.valor, n)));
        a.texto = static_cast<std::uint32_t>(dados_->textos.size());
    }
    return dados_->textos[a.texto - 1];
}

QString DocumentoNF::textoNoBloco(const char* valor, qsizetype n) const {
    if (n == 0) return QString::fromLatin1(valor, 0);
    constexpr qsizetype kBloco = 2048;
    QString& bloco = dados_->bloco;
    qsizetype& usados = dados_->usadosNoBloco;
    if (bloco.isNull() || usados + n + 1 > bloco.size()) {
        bloco = QString(std::max(kBloco, n + 1), Qt::Uninitialized);
        usados = 0;
    }
    // Written past the texts already handed out: the block is shared with them, and none of
    // them reads beyond its own end (a text changed by its holder is copied first).
    char16_t* const destino = bloco.data_ptr().data() + usados;
    for (qsizetype i = 0; i < n; ++i)
        destino[i] = static_cast<unsigned char>(valor[i]);
    destino[n] = u'\0'; // each text ends in a null like any other
    usados += n + 1;
    QString::DataPointer parte = bloco.data_ptr(); // one more reference to the block
    parte.ptr = destino;
    parte.size = n;
    return QString(std::move(parte));
}

const Decimal* DocumentoNF::numeroEm(std::ptrdiff_t indice) const {
    Atributo& a = dados_->atributos[static_cast<std::size_t>(indice)];
    if (a.numero == Atributo::kNaoFeito) {
        const std::optional<Decimal> lido = Decimal::parseEitherSeparator(a.valor);
        if (lido) dados_->numeros.push_back(*lido);
        a.numero = lido ? static_cast<std::uint32_t>(dados_->numeros.size()) : Atributo::kNaoNumero;
    }
    return a.numero == Atributo::kNaoNumero ? nullptr : &dados_->numeros[a.numero - 1];
}

const QString& DocumentoNF::texto(int linha, std::string_view campo) const {
    static const QString vazio;
    const std::ptrdiff_t i = onde(linha, campo, false);
    return i >= 0 ? textoEm(i) : vazio;
}

Decimal DocumentoNF::numero(int linha, std::string_view campo) const {
    const std::ptrdiff_t i = onde(linha, campo, true);
    const Decimal* n = i >= 0 ? numeroEm(i) : nullptr;
    return n ? *n : Decimal();
}

QString DocumentoNF::numeroComoLido(int linha, std::string_view campo) const {
    const std::ptrdiff_t i = onde(linha, campo, true);
    const Decimal* const numero = i >= 0 ? numeroEm(i) : nullptr;
    if (!numero) return QStringLiteral("0");
    if (numero->isOutOfRange()) return numero->toPointString(); // not as read: the open watches see it
    // A number is ASCII: its text made in one pass, the point turned into a comma and control
    // characters blanked as in any text.
    const char* const valor = dados_->atributos[static_cast<std::size_t>(i)].valor;
    const auto n = static_cast<qsizetype>(std::strlen(valor));
    if (std::any_of(valor, valor + n, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return QString(textoEm(i)).replace(QLatin1Char('.'), QLatin1Char(','));
    QString lido(n, Qt::Uninitialized);
    char16_t* const destino = lido.data_ptr().data();
    for (qsizetype k = 0; k < n; ++k) {
        const auto c = static_cast<unsigned char>(valor[k]);
        destino[k] = c == '.' ? u',' : (c < 0x20 || c == 0x7F) ? u' ' : c;
    }
    return lido;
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
