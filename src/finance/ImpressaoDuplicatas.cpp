/*
 * Draws one duplicata or receipt page onto a page canvas from a single constexpr table of
 * drawings. imprimePaginaDuplicata decides duplicata versus receipt from the document type and
 * prepares the amount in words and the reference text once. It then walks kPagina in order,
 * skipping rows of the other body and rows whose charge-address condition does not hold. Each
 * remaining row goes through Pagina::desenha, which takes its text from Pagina::texto or its
 * picture path from Pagina::figura, or draws a line. The first failed drawing stops the walk and
 * the page reports false, and nothing already drawn is undone.
 */
#include "ImpressaoDuplicatas.h"

#include "printing/Decimal.h"
#include "printing/Extenso.h"
#include "printing/ImprimeLinha.h"

#include <span>

namespace zalt {

namespace {

// Which page a drawing belongs to: the header of both, or one of the two bodies.
enum class Parte { Cabecalho, Duplicata, Recibo };
// The kind of drawing, which decides the fields desenha reads: texts use font, size, weight and
// campo (plus fixo for Campo::Fixo), lines use x2, y2 and largura, and pictures use figura.
enum class Tipo { Texto, Linha, Figura };
// When a drawing is made: always, or by the charge address (equal to the address or not).
enum class Quando { Sempre, CobrancaIgual, CobrancaDiferente };

// What a text prints: a fixed text (Campo::Fixo) or a value of the issuer or the document.
enum class Campo {
    Fixo,
    RazaoSocial,
    EnderecoEmitente,
    CepEmitente,
    InscricaoEmitente,
    InscricaoEstadualEmitente,
    ContatoEmitente,
    RotuloEmissao,
    Emissao,
    NotaFiscal,
    Valor,
    Numero,
    NumeroRecibo,
    Vencimento,
    Cliente,
    Endereco,
    Municipio,
    Uf,
    Cep,
    RotuloDocumentoCliente,
    DocumentoCliente,
    Inscricao,
    EnderecoCobranca,
    MunicipioCobranca,
    UfCobranca,
    CepCobranca,
    // Extenso1..3 and Referencia1..5 must stay consecutive and in this order, because texto finds
    // a piece's index by subtracting the first value of each run from the row's value.
    Extenso1,
    Extenso2,
    Extenso3,
    Reconhecimento,
    Praca,
    Referencia1,
    Referencia2,
    Referencia3,
    Referencia4,
    Referencia5,
};

// The three pictures; Pagina::figura maps each one to a path of OpcoesDuplicata::figuras.
enum class Figura { Logo, Vertical, Assinatura };

// One row of the page table. Aggregate initialisation sets only parte, tipo and the position; the
// factories below fill the rest, and any field left alone keeps its default, so a line row still
// carries Campo::Fixo and Quando::Sempre.
struct Desenho {
    Parte parte;
    Tipo tipo;
    double x, y;
    // Texts: font, size, weight, what. Lines: the end point and the width in printer dots.
    const char* fonte = nullptr;
    double tamanho = 0;
    bool negrito = true;
    Campo campo = Campo::Fixo;
    const char* fixo = nullptr; // UTF-8
    double x2 = 0, y2 = 0;
    int largura = 0;
    Figura figura = Figura::Logo;
    Quando quando = Quando::Sempre;
};

constexpr const char* kArial = "Arial";
constexpr const char* kCourier = "Courier New";

// Builds a text row whose content comes from an issuer or document value; it is constexpr so that
// kPagina is a compile-time table.
constexpr Desenho T(Parte p, double x, double y, const char* fonte, double tamanho, bool negrito, Campo campo,
                    Quando quando = Quando::Sempre) {
    Desenho d{p, Tipo::Texto, x, y};
    d.fonte = fonte;
    d.tamanho = tamanho;
    d.negrito = negrito;
    d.campo = campo;
    d.quando = quando;
    return d;
}
// A fixed-text row, built as T with Campo::Fixo and then given the literal; texto converts it with
// fromUtf8, so the accented labels must stay UTF-8.
constexpr Desenho F(Parte p, double x, double y, const char* fonte, double tamanho, bool negrito,
                    const char* texto, Quando quando = Quando::Sempre) {
    Desenho d = T(p, x, y, fonte, tamanho, negrito, Campo::Fixo, quando);
    d.fixo = texto;
    return d;
}
// A line from (x1,y1) to (x2,y2). Lines and pictures always take Quando::Sempre, so only their
// parte decides whether they print.
constexpr Desenho L(Parte p, int largura, double x1, double y1, double x2, double y2) {
    Desenho d{p, Tipo::Linha, x1, y1};
    d.x2 = x2;
    d.y2 = y2;
    d.largura = largura;
    return d;
}
// A picture at (x,y); its path is looked up when the page is drawn, not stored in the table.
constexpr Desenho P(Parte p, double x, double y, Figura figura) {
    Desenho d{p, Tipo::Figura, x, y};
    d.figura = figura;
    return d;
}

// Short aliases that keep each table row on one line.
constexpr Parte C = Parte::Cabecalho, D = Parte::Duplicata, R = Parte::Recibo;
constexpr Quando Igual = Quando::CobrancaIgual, Outro = Quando::CobrancaDiferente;

// The page in drawing order: X and Y of texts as given to ImprimeLinha (it shifts them 0.5 cm
// left and up); lines and pictures at their own positions.
constexpr Desenho kPagina[] = {
    L(C, 15, 1.1, 0.9, 20.3, 0.9),
    P(C, 1.6, 1.3, Figura::Logo),
    T(C, 11.0, 1.6, kArial, 9, true, Campo::RazaoSocial),
    T(C, 11.0, 2.0, kArial, 6, true, Campo::EnderecoEmitente),
    T(C, 11.0, 2.4, kArial, 6, true, Campo::CepEmitente),
    T(C, 11.0, 2.8, kArial, 6, true, Campo::InscricaoEmitente),
    T(C, 11.0, 3.2, kArial, 6, true, Campo::InscricaoEstadualEmitente),
    T(C, 11.0, 3.6, kArial, 6, true, Campo::ContatoEmitente),
    T(C, 11.0, 4.0, kArial, 8, true, Campo::RotuloEmissao),
    T(C, 14.3, 4.0, kArial, 8, true, Campo::Emissao),

    L(D, 10, 1.1, 4.05, 20.3, 4.05),
    L(D, 3, 3.0, 4.3, 3.0, 13.5),
    P(D, 3.2, 7.0, Figura::Assinatura),
    P(D, 1.1, 4.6, Figura::Vertical),
    F(D, 6.0, 5.0, kArial, 9, true, "Fatura/NF"),
    T(D, 6.2, 5.5, kArial, 9, true, Campo::NotaFiscal),
    F(D, 8.8, 4.8, kArial, 8, true, "Fatura/NF"),
    F(D, 8.8, 5.1, kArial, 8, true, "Valor R$"),
    T(D, 8.3, 5.5, kArial, 9, true, Campo::Valor),
    F(D, 11.0, 5.0, kArial, 8, true, " Duplicata Nº "),
    T(D, 11.4, 5.5, kArial, 9, true, Campo::Numero),
    F(D, 14.1, 5.0, kArial, 8, true, "Vencimento"),
    T(D, 14.2, 5.5, kArial, 9, true, Campo::Vencimento),
    F(D, 5.3, 6.2, kArial, 7, false, "Desconto de"),
    F(D, 5.3, 6.5, kArial, 7, false, "Condições Especiais"),
    F(D, 13.0, 6.2, kArial, 7, false, "Até"),
    L(D, 10, 4.8, 6.55, 20.3, 6.55),
    F(D, 5.4, 7.5, kArial, 8, true, "Nome do Sacado"),
    T(D, 9.0, 7.5, kArial, 8, true, Campo::Cliente),
    F(D, 5.4, 7.9, kArial, 8, true, "Endereço"),
    T(D, 9.0, 7.9, kArial, 8, true, Campo::Endereco),
    F(D, 5.4, 8.3, kArial, 8, true, "Município"),
    T(D, 9.0, 8.3, kArial, 8, true, Campo::Municipio),
    F(D, 13.0, 8.3, kArial, 8, true, "Estado"),
    T(D, 14.3, 8.3, kArial, 8, true, Campo::Uf),
    F(D, 16.5, 8.3, kArial, 8, true, "CEP"),
    T(D, 18.0, 8.3, kArial, 8, true, Campo::Cep),
    T(D, 5.4, 8.7, kArial, 8, true, Campo::RotuloDocumentoCliente),
    T(D, 9.0, 8.7, kArial, 8, true, Campo::DocumentoCliente),
    F(D, 15.0, 8.7, kArial, 8, true, "I.E. Nº"),
    T(D, 16.0, 8.7, kArial, 8, true, Campo::Inscricao),
    F(D, 5.4, 9.5, kArial, 8, true, "Endereço de Cobrança"),
    F(D, 9.0, 9.5, kArial, 8, true, "O MESMO", Igual),
    T(D, 9.0, 9.5, kArial, 8, true, Campo::EnderecoCobranca, Outro),
    F(D, 5.4, 9.9, kArial, 8, true, "Município", Outro),
    T(D, 9.0, 9.9, kArial, 8, true, Campo::MunicipioCobranca, Outro),
    F(D, 13.0, 9.9, kArial, 8, true, "Estado", Outro),
    T(D, 14.3, 9.9, kArial, 8, true, Campo::UfCobranca, Outro),
    F(D, 16.5, 9.9, kArial, 8, true, "CEP", Outro),
    T(D, 18.0, 9.9, kArial, 8, true, Campo::CepCobranca, Outro),
    F(D, 6.0, 11.2, kArial, 8, true, "VALOR"),
    F(D, 6.2, 11.6, kArial, 8, true, "POR"),
    F(D, 5.9, 12.0, kArial, 8, true, "EXTENSO"),
    T(D, 9.0, 11.2, kCourier, 10, true, Campo::Extenso1),
    T(D, 9.0, 11.6, kCourier, 10, true, Campo::Extenso2),
    T(D, 9.0, 12.0, kCourier, 10, true, Campo::Extenso3),
    T(D, 5.4, 12.6, kArial, 7, true, Campo::Reconhecimento),
    T(D, 5.4, 12.9, kArial, 7, true, Campo::Praca),
    L(D, 2, 4.8, 13.2, 9.0, 13.2),
    F(D, 6.2, 13.3, kArial, 10, true, " /          /"),
    F(D, 6.2, 13.7, kArial, 8, true, "DATA DE ACEITE"),
    L(D, 2, 14.0, 13.2, 19.0, 13.2),
    F(D, 15.2, 13.7, kArial, 8, true, "ASSINATURA DO SACADO"),
    L(D, 10, 1.1, 13.8, 20.3, 13.8),

    L(R, 6, 1.1, 4.05, 20.3, 4.05),
    T(R, 2.0, 5.0, kArial, 14, true, Campo::NumeroRecibo),
    F(R, 9.8, 5.0, kArial, 16, true, "RECIBO"),
    T(R, 16.0, 5.0, kArial, 14, true, Campo::Valor),
    L(R, 6, 1.1, 5.5, 20.3, 5.5),
    F(R, 2.0, 6.5, kArial, 10, true, "Nome do Sacado"),
    T(R, 5.0, 6.5, kArial, 10, true, Campo::Cliente),
    F(R, 2.0, 7.2, kArial, 10, true, "Endereço"),
    T(R, 5.0, 7.2, kArial, 10, true, Campo::Endereco),
    F(R, 2.0, 7.9, kArial, 10, true, "Município"),
    T(R, 5.0, 7.9, kArial, 10, true, Campo::Municipio),
    F(R, 10.0, 7.9, kArial, 10, true, "Estado"),
    T(R, 11.5, 7.9, kArial, 10, true, Campo::Uf),
    F(R, 16.5, 7.9, kArial, 10, true, "CEP"),
    T(R, 18.0, 7.9, kArial, 10, true, Campo::Cep),
    T(R, 2.0, 8.6, kArial, 10, true, Campo::RotuloDocumentoCliente),
    T(R, 5.0, 8.6, kArial, 10, true, Campo::DocumentoCliente),
    F(R, 14.5, 8.6, kArial, 10, true, "I.E. Nº"),
    T(R, 16.0, 8.6, kArial, 10, true, Campo::Inscricao),
    F(R, 2.0, 9.3, kArial, 10, true, " VALOR "),
    F(R, 2.0, 9.7, kArial, 10, true, "  POR  "),
    F(R, 2.0, 10.1, kArial, 10, true, "EXTENSO"),
    T(R, 5.0, 9.3, kCourier, 11, true, Campo::Extenso1),
    T(R, 5.0, 9.7, kCourier, 11, true, Campo::Extenso2),
    T(R, 5.0, 10.1, kCourier, 11, true, Campo::Extenso3),
    F(R, 2.0, 10.8, kArial, 10, true, "Referente a "),
    T(R, 5.0, 10.8, kCourier, 11, true, Campo::Referencia1),
    T(R, 5.0, 11.2, kCourier, 11, true, Campo::Referencia2),
    T(R, 5.0, 11.6, kCourier, 11, true, Campo::Referencia3),
    T(R, 5.0, 12.0, kCourier, 11, true, Campo::Referencia4),
    T(R, 5.0, 12.4, kCourier, 11, true, Campo::Referencia5),
    L(R, 2, 2.8, 13.2, 7.0, 13.2),
    F(R, 4.2, 13.3, kArial, 10, true, " /          /"),
    F(R, 3.7, 13.7, kArial, 10, true, "DATA RECEBIMENTO"),
    L(R, 3, 13.0, 13.2, 19.0, 13.2),
    F(R, 14.7, 13.7, kArial, 10, true, "ASSINATURA EMPRESA"),
    L(R, 10, 1.1, 13.8, 20.3, 13.8),
};

// These widths tie the table to the text: Extenso1..3 take three pieces and Referencia1..5 take
// five. That gives 3 × 53 = 159 and 3 × 60 = 180 characters of words, and 5 × 60 = 300 characters
// of reference, the length Pagina::referencia is padded to.
constexpr int kExtensoDuplicata = 53; // three pieces of 53 characters
constexpr int kExtensoRecibo = 60;    // three pieces of 60
constexpr int kReferencia = 60;       // five pieces of 60

// The payee sentence below the acknowledgement. Two company codes get a fixed company name, any
// other code uses the issuer's corporate name, and all of them end in the same tail.
QString praca(const EmitenteDuplicata& e, qint32 empresa) {
    const QString resto = QStringLiteral(", ou à sua ordem na praça e vencimento acima indicado.");
    if (empresa == 1521) return QStringLiteral("à BELCA MÓVEIS LTDA.") + resto;
    if (empresa == 2801) return QStringLiteral("à DLK COM. E REPRES. DE PEÇAS HIDRÁULICAS LTDA.") + resto;
    return QStringLiteral("à ") + e.razaoSocial + resto;
}

// Everything the drawings of one page need. It holds references to the caller's issuer, document
// and options, so it must not outlive the arguments of imprimePaginaDuplicata, and canvas must be
// set before desenha is called.
struct Pagina {
    const EmitenteDuplicata& e;
    const DocumentoDuplicata& d;
    const OpcoesDuplicata& o;
    bool duplicata;
    QString extenso;    // filled, cut to the printed length
    QString referencia; // filled to 300

    // The text of one row. Some values differ by page kind: the issuer's CEP line names the
    // municipality and UF on a duplicata but the state name on a receipt, and the emission label
    // is accented only on the duplicata. Document fields print exactly as the grid held them.
    QString texto(const Desenho& x) const {
        const int pedaco = duplicata ? kExtensoDuplicata : kExtensoRecibo;
        switch (x.campo) {
        case Campo::Fixo:
            return QString::fromUtf8(x.fixo);
        case Campo::RazaoSocial:
            return e.razaoSocial;
        case Campo::EnderecoEmitente:
            return e.logradouro + QStringLiteral(" - ") + e.numero + QStringLiteral(" - ") + e.bairro;
        case Campo::CepEmitente:
            return duplicata ? QStringLiteral("CEP: ") + e.cep + QStringLiteral(" - ") + e.municipio +
                                   QStringLiteral(" - ") + e.uf
                             : QStringLiteral("CEP: ") + e.cep + QStringLiteral(" - Estado de ") + e.nomeUf;
        case Campo::InscricaoEmitente:
            return QStringLiteral("Inscrição ") + documentoEmitente(e);
        case Campo::InscricaoEstadualEmitente:
            return QStringLiteral("Inscrição Estadual - ") + e.inscricaoEstadual;
        case Campo::ContatoEmitente:
            return QStringLiteral("TEL.:") + e.telefone + QStringLiteral(" - FAX.:") + e.fax +
                   QStringLiteral(" - E-MAIL:") + e.email;
        case Campo::RotuloEmissao:
            return duplicata ? QStringLiteral("DATA DE EMISSÃO:") : QStringLiteral("DATA DE EMISSAO:");
        case Campo::Emissao:
            return d.emissao;
        case Campo::NotaFiscal:
            return d.notaFiscal;
        case Campo::Valor:
            return QStringLiteral("R$ ") + d.valor;
        case Campo::Numero:
            return d.numero;
        case Campo::NumeroRecibo:
            return QStringLiteral("Nº ") + d.numero;
        case Campo::Vencimento:
            return d.vencimento;
        case Campo::Cliente:
            return d.cliente;
        case Campo::Endereco:
            return d.endereco;
        case Campo::Municipio:
            return d.municipio;
        case Campo::Uf:
            return d.uf;
        case Campo::Cep:
            return d.cep;
        case Campo::RotuloDocumentoCliente: {
            // Only "J" counts as a company; any other tipoPessoa, an empty one included, is
            // labelled CPF.
            const bool cnpj = d.tipoPessoa == QLatin1String("J");
            if (duplicata)
                return (cnpj ? QStringLiteral("C.N.P.J. (M.F.)") : QStringLiteral("CPF")) +
                       QStringLiteral(" Nº");
            return (cnpj ? QStringLiteral("CNPJ") : QStringLiteral("CPF")) + QStringLiteral(" Nº");
        }
        case Campo::DocumentoCliente:
            return d.cnpjCpf;
        case Campo::Inscricao:
            return d.inscricao;
        case Campo::EnderecoCobranca:
            return d.enderecoCobranca;
        case Campo::MunicipioCobranca:
            return d.municipioCobranca;
        case Campo::UfCobranca:
            return d.ufCobranca;
        case Campo::CepCobranca:
            return d.cepCobranca;
        // Piece n of the amount in words: for a duplicata, Extenso2 is extenso.mid(53, 53). Past
        // the end of the text mid gives an empty result, which is what every piece prints when
        // extenso is empty because the amount could not be written.
        case Campo::Extenso1:
        case Campo::Extenso2:
        case Campo::Extenso3:
            return extenso.mid((static_cast<int>(x.campo) - static_cast<int>(Campo::Extenso1)) * pedaco,
                               pedaco);
        case Campo::Reconhecimento:
            return QStringLiteral("Reconheço(cemos) a exatidão desta ") +
                   (o.triplicata ? QStringLiteral("TRIPLICATA") : QStringLiteral("DUPLICATA")) +
                   QStringLiteral(" DE VENDA MERCANTIL na importância acima, que pagarei(emos)");
        case Campo::Praca:
            return praca(e, o.empresa);
        case Campo::Referencia1:
        case Campo::Referencia2:
        case Campo::Referencia3:
        case Campo::Referencia4:
        case Campo::Referencia5:
            return referencia.mid((static_cast<int>(x.campo) - static_cast<int>(Campo::Referencia1)) *
                                      kReferencia,
                                  kReferencia);
        }
        // Reached only for a value outside the enum, which prints an empty text.
        return {};
    }

    QString figura(Figura f) const {
        switch (f) {
        case Figura::Logo:
            return o.figuras.logo;
        case Figura::Vertical:
            return o.figuras.vertical;
        case Figura::Assinatura:
            return o.figuras.assinatura;
        }
        return {};
    }

    // Draws one row and reports whether the canvas accepted it. A picture with an empty path
    // counts as drawn, so a missing logo, vertical picture or signature never stops the page.
    bool desenha(const Desenho& x) const {
        switch (x.tipo) {
        case Tipo::Linha:
            return canvas->line(x.x, x.y, x.x2, x.y2, x.largura);
        case Tipo::Figura: {
            const QString caminho = figura(x.figura);
            return caminho.isEmpty() || canvas->picture(x.x, x.y, caminho); // a missing picture draws nothing
        }
        case Tipo::Texto:
            return ImprimeLinha(*canvas, texto(x), x.x, x.y, x.negrito, x.tamanho,
                                QString::fromLatin1(x.fonte));
        }
        return false;
    }
    PageCanvas* canvas = nullptr;
};

} // namespace

// PES_JUR exactly "0" selects the CPF form; any other value, an empty one included, is formatted
// as a CNPJ.
QString documentoEmitente(const EmitenteDuplicata& e) {
    if (e.pessoaJuridica == QLatin1String("0")) return QStringLiteral("CPF nº ") + formatCpf(e.cgcCpf);
    return QStringLiteral("CNPJ nº ") + formatCnpj(e.cgcCpf);
}

// The type is read as a whole number after trimming, so " 201 " counts. Text that is not a number,
// or an empty field, makes the page a receipt.
bool ehTipoDuplicata(const QString& idTipDoc) {
    bool numero = false;
    const qlonglong tipo = idTipDoc.trimmed().toLongLong(&numero);
    return numero && (tipo == 1 || tipo == 201 || tipo == 202 || tipo == 203 || tipo == 262);
}

// Returns exactly 159 characters for a duplicata or 180 for a receipt: the words, one blank, then
// enough fill to reach the end. For example, duplicata words of 40 characters give 40 + 1 blank +
// 118 characters of the ".X" fill, cut by left(159). Words of exactly 159 characters lose both the
// blank and the fill.
std::optional<QString> extensoPreenchido(const QString& valor, bool duplicata) {
    const auto quantia = Decimal::parseBrazilian(valor);
    if (!quantia) return std::nullopt;
    const QString palavras = Extenso(*quantia, QStringLiteral("REAIS"), QStringLiteral("REAL"));
    const int cabe = 3 * (duplicata ? kExtensoDuplicata : kExtensoRecibo);
    if (palavras.size() > cabe) return std::nullopt;
    // Both fills are longer than any remainder can be: 126 × 2 = 252 characters against 159, and
    // 282 against 180.
    const QString preenchimento =
        duplicata ? QStringLiteral(".X").repeated(126) : QString(282, QLatin1Char('-'));
    return (palavras + QLatin1Char(' ') + preenchimento).left(cabe);
}

bool imprimePaginaDuplicata(PageCanvas& canvas, const EmitenteDuplicata& emitente,
                            const DocumentoDuplicata& documento, const OpcoesDuplicata& opcoes) {
    // The page kind is derived here from the document type; it chooses both the table rows drawn
    // and the width of each piece of the amount in words.
    const bool duplicata = ehTipoDuplicata(documento.tipoDocumento);
    // An amount that cannot be written falls back to an empty text, so the three amount rows print
    // empty instead of stopping the page. The reference is padded with blanks and cut to 300, so
    // every Referencia piece is a full 60 characters.
    Pagina pagina{emitente,
                  documento,
                  opcoes,
                  duplicata,
                  extensoPreenchido(documento.valor, duplicata).value_or(QString()),
                  (documento.referencia + QString(300, QLatin1Char(' '))).left(300)};
    // Set after the aggregate initialisation, which covers only the first six members and leaves
    // canvas null.
    pagina.canvas = &canvas;
    // Only the street lines are compared. Equal texts, two empty ones included, print "O MESMO"
    // and skip the charge municipality, UF and CEP rows, even when those differ.
    const bool mesmoEndereco = documento.enderecoCobranca == documento.endereco;
    for (const Desenho& x : kPagina) {
        if (x.parte == Parte::Duplicata && !duplicata) continue;
        if (x.parte == Parte::Recibo && duplicata) continue;
        if (x.quando == Quando::CobrancaIgual && !mesmoEndereco) continue;
        if (x.quando == Quando::CobrancaDiferente && mesmoEndereco) continue;
        // The first failed drawing ends the page with false, and the later rows are not attempted.
        if (!pagina.desenha(x)) return false;
    }
    return true;
}

} // namespace zalt
