#include "labels/EtiquetasPagina.h"

#include "printing/ImprimeLinha.h"

namespace zalt {

namespace {

const QString kArial = QStringLiteral("Arial");

// One text of a label: its point relative to the label's origin, the field, and how many of
// its characters are printed (0: all).
struct Campo {
    double dx;
    double dy;
    QString RegistroEtiqueta::*campo;
    int corte;
};

bool escreveCampos(DocumentosPagina& docs, const RegistroEtiqueta& r, const Campo* campos, std::size_t n,
                   double x, double y, double tamanho) {
    for (std::size_t i = 0; i < n; ++i) {
        const Campo& c = campos[i];
        const QString& valor = r.*(c.campo);
        if (!docs.escreve(c.corte > 0 ? corta(valor, c.corte) : valor, x + c.dx, y + c.dy, tamanho))
            return false;
    }
    return true;
}

// ---- Stock 1: laser sheet of 3 x 10 labels ------------------------------------------------------
constexpr double kLaserX[] = {1, 8, 15};
constexpr double kLaserY[] = {1.7, 4.2, 6.8, 9.4, 12.0, 14.5, 17.1, 19.7, 22.2, 24.8};
constexpr double kLaserTamanho = 6;
const Campo kLaserCampos[] = {
    {0, 0, &RegistroEtiqueta::nome, 0},           {0, 0.3, &RegistroEtiqueta::endereco, 0},
    {0, 0.6, &RegistroEtiqueta::complemento, 24}, {3.4, 0.6, &RegistroEtiqueta::bairro, 24},
    {0, 0.9, &RegistroEtiqueta::municipio, 24},   {3.4, 0.9, &RegistroEtiqueta::uf, 0},
    {0, 1.2, &RegistroEtiqueta::cep, 0},          {0, 1.5, &RegistroEtiqueta::codigo, 0},
};

// ---- Stock 3: A5 page, one recipient ------------------------------------------------------------
constexpr double kA5Tamanho = 15;
const Campo kA5Campos[] = {
    {1, 1.7, &RegistroEtiqueta::nome, 0},       {1, 2.3, &RegistroEtiqueta::endereco, 0},
    {1, 2.9, &RegistroEtiqueta::bairro, 24},    {10.5, 2.9, &RegistroEtiqueta::complemento, 24},
    {1, 3.5, &RegistroEtiqueta::municipio, 24}, {10.5, 3.5, &RegistroEtiqueta::uf, 0},
    {1, 4.1, &RegistroEtiqueta::cep, 0},        {1, 4.7, &RegistroEtiqueta::codigo, 0},
};

// ---- Stock 4: A4 page, recipient and sender -----------------------------------------------------
constexpr double kA4Esquerda = 1;
constexpr double kA4Passo = 0.8;
constexpr int kA4Linha = 45; // characters of a name or street on its first line
constexpr double kA4TamanhoTitulo = 13, kA4TamanhoRegua = 10, kA4TamanhoTexto = 20;
const QString kRegua = QStringLiteral("=====================");

// A name or street: its first 45 characters on the line, the rest on the next one.
bool escreveDuasLinhas(DocumentosPagina& docs, const QString& texto, double& y) {
    if (!docs.escreve(corta(texto, kA4Linha), kA4Esquerda, y, kA4TamanhoTexto)) return false;
    y += kA4Passo;
    if (texto.size() > kA4Linha) {
        if (!docs.escreve(texto.mid(kA4Linha), kA4Esquerda, y, kA4TamanhoTexto)) return false;
        y += kA4Passo;
    }
    return true;
}

// Texts of one line of a block: (x, text) pairs at the same height.
bool escreveLinha(DocumentosPagina& docs, std::initializer_list<std::pair<double, QString>> textos,
                  double& y) {
    for (const auto& [x, texto] : textos)
        if (!docs.escreve(texto, x, y, kA4TamanhoTexto)) return false;
    y += kA4Passo;
    return true;
}

bool escreveTitulo(DocumentosPagina& docs, const QString& titulo, double y) {
    return docs.escreve(titulo, kA4Esquerda, y, kA4TamanhoTitulo) &&
           docs.escreve(kRegua, kA4Esquerda, y + 0.5, kA4TamanhoRegua);
}

bool escreveDestinatario(DocumentosPagina& docs, const RegistroEtiqueta& r) {
    double y = 2.0;
    return escreveTitulo(docs, QStringLiteral("DESTINATÁRIO"), 1.0) && escreveDuasLinhas(docs, r.nome, y) &&
           escreveDuasLinhas(docs, r.somenteEndereco, y) &&
           escreveLinha(
               docs,
               {{1, QStringLiteral("Nº ")}, {2, semNumeroZero(r.numero)}, {12, corta(r.complemento, 24)}},
               y) &&
           escreveLinha(docs, {{1, corta(r.bairro, 24)}}, y) &&
           escreveLinha(docs, {{1, corta(r.municipio, 24)}, {12, r.uf}}, y) &&
           escreveLinha(docs, {{1, QStringLiteral("CEP: ")}, {3, r.cep}}, y) &&
           escreveLinha(docs, {{1, r.codigo}}, y);
}

bool escreveRemetente(DocumentosPagina& docs, const RegistroRemetente& s) {
    double y = 17.0;
    return escreveTitulo(docs, QStringLiteral("REMETENTE"), 16.0) && escreveDuasLinhas(docs, s.nome, y) &&
           escreveDuasLinhas(docs, s.endereco, y) &&
           escreveLinha(docs, {{1, QStringLiteral("Nº ")}, {2, s.numero}, {13, s.descricao}}, y) &&
           escreveLinha(docs, {{1, s.bairro}}, y) && escreveLinha(docs, {{1, s.municipio}, {14, s.uf}}, y) &&
           escreveLinha(docs, {{1, QStringLiteral("CEP: ")}, {3, s.cep}}, y);
}

// ---- Two-across sheet of the sales-filter labels ------------------------------------------------
constexpr double kDuasEsquerda = 1.3, kDuasDireita = 12;
constexpr double kDuasPasso = 2.55;
constexpr int kDuasLinhasPagina = 10;
constexpr double kDuasPrimeiraPagina = -0.3; // the rows of the first page start 0.3 of a row higher

} // namespace

PageCanvas* DocumentosPagina::atual() {
    if (falhou_) return nullptr;
    if (!atual_) {
        atual_ =
            abre_ ? abre_(nomeBase_ + QLatin1Char(' ') + QString::number(abertos_ + 1), papel_) : nullptr;
        if (!atual_) {
            semImpressora_ = true;
            falha(QStringLiteral("não há impressora de página disponível."));
            return nullptr;
        }
        ++abertos_;
    }
    return atual_.get();
}

bool DocumentosPagina::escreve(const QString& texto, double x, double y, double tamanho) {
    PageCanvas* canvas = atual();
    if (!canvas) return false;
    if (!ImprimeLinha(*canvas, texto, x, y, true, tamanho, kArial)) return falha(canvas->error());
    return true;
}

bool DocumentosPagina::novaPagina() {
    PageCanvas* canvas = atual();
    if (!canvas) return false;
    return canvas->newPage() || falha(canvas->error());
}

bool DocumentosPagina::encerra() {
    if (!atual_) return !falhou_;
    std::unique_ptr<PageCanvas> canvas = std::move(atual_);
    const bool ok = canvas->end();
    if (falhou_) return false;
    return ok || falha(canvas->error());
}

bool DocumentosPagina::falha(const QString& erro) {
    if (!falhou_) erro_ = erro;
    falhou_ = true;
    return false;
}

bool imprimeEtiquetasLaser(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas) {
    constexpr int kPorLinha = std::size(kLaserX), kLinhas = std::size(kLaserY);
    int posicao = 0; // of the label on its sheet, from 0
    for (const RegistroEtiqueta& r : etiquetas) {
        if (!escreveCampos(docs, r, kLaserCampos, std::size(kLaserCampos), kLaserX[posicao % kPorLinha],
                           kLaserY[posicao / kPorLinha], kLaserTamanho))
            return false;
        if (++posicao == kPorLinha * kLinhas) { // a full sheet goes to the printer as a document
            if (!docs.encerra()) return false;
            posicao = 0;
        }
    }
    return true;
}

bool imprimeEtiquetasA5(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas) {
    docs.usaPapel(Paper::A5Landscape);
    bool primeira = true;
    for (const RegistroEtiqueta& r : etiquetas) {
        if (!primeira && !docs.novaPagina()) return false;
        primeira = false;
        if (!escreveCampos(docs, r, kA5Campos, std::size(kA5Campos), 0, 0, kA5Tamanho)) return false;
    }
    return true;
}

bool imprimeEtiquetasA4(DocumentosPagina& docs, const std::vector<RegistroEtiqueta>& etiquetas,
                        const RegistroRemetente& remetente) {
    for (const RegistroEtiqueta& r : etiquetas)
        if (!escreveDestinatario(docs, r) || !escreveRemetente(docs, remetente) || !docs.novaPagina())
            return false;
    return true;
}

bool imprimeEtiquetasDuasColunas(DocumentosPagina& docs, const std::vector<EtiquetaVenda>& etiquetas) {
    double inicio = kDuasPrimeiraPagina; // row value before the first row of the page
    int linha = 0;                       // rows of labels begun on the page
    bool direita = true;                 // the last label was a right one
    for (const EtiquetaVenda& e : etiquetas) {
        if (direita) ++linha;
        direita = !direita;
        const double x = direita ? kDuasDireita : kDuasEsquerda;
        const double topo = (inicio + linha) * kDuasPasso;
        const QString cidade = corta(e.cidade, 40) + QStringLiteral(" - ") + e.uf;
        if (!docs.escreve(corta(e.nome, 40), x, topo + 0.26, 10) ||
            !docs.escreve(corta(e.endereco, 50), x, topo + 0.76, 8) ||
            !docs.escreve(e.cep, x, topo + 1.26, 8) || !docs.escreve(cidade, x, topo + 1.76, 8))
            return false;
        if (direita && linha == kDuasLinhasPagina) { // the page is full: rows restart at 0
            if (!docs.novaPagina()) return false;
            inicio = 0;
            linha = 0;
        }
    }
    return true;
}

} // namespace zalt
