/*
 * Builds the NF print jobs of company 2421 from one of two page bodies, chosen by establishment,
 * and writes the page row by row into a FolhaNF. Pagina holds every width, blank count and
 * line-end count that differs between the bodies: kVarianteA serves establishment 3621 and
 * kVarianteB every other one. The product rows come from itemA or itemB through escreveItens,
 * which also gathers the legal texts that are later joined with DC_OBS and cut into the foot
 * pieces. Each f.linha call appends to the sheet, so the rows must be written in page order.
 */
#include "nf_layouts/ImprimeNFLayoutEmp2421.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace {

// Only this establishment gets variant A. Any other value, including 0, falls to variant B.
constexpr int kEstabelecimentoA = 3621;

// One page body, row by row: blanks before a piece, its width, line ends.
struct Pagina {
    QString codigos;                             // set-up job
    // The variants' values match the literal blanks in front of the NF number at the foot (120 in
    // A, 140 in B). Change both together, or the top number and the foot number no longer line up.
    int topo;                                    // 2: NF number
    int marcaEntrada, marcaSaida, crlfMarca;     // 3
    int natOper;                                 // 4: then 3 blanks, CFOP (12)
    int razao, antesEmissao, crlfRazao;          // 5: 4 blanks, CPF or CNPJ (28), issue date (14)
    int endereco, antesBairro, bairro, antesCep; // 6: then CEP (12), 4 + 14 blanks
    int municipio, antesFone, fone, antesUf;     // 7: UF (3), 15 blanks, registration (28), 6 + 14 blanks
    int crlfMunicipio;
    int antesPagamento;                  // 8: "COND. PAGTO: " and DC_CND_PAG (38)
    int crlfAntesCobranca, crlfCobranca; // 9, 10
    int correcaoPreenchimento;           // 12
    FormaTotais totais;                  // 13, 14
    FormaTransportadora transportadora;
    int crlfTransportadora;                             // 15
    FormaEnderecoTransportadora enderecoTransportadora; // 16
    FormaVolumes volumes;                               // 17
};

// clang-format off
const Pagina kVarianteA = {
    .codigos = kCondensadoEscEscG,
    .topo = 120,
    .marcaEntrada = 108, .marcaSaida = 85, .crlfMarca = 6,
    .natOper = 40,
    .razao = 85, .antesEmissao = 6, .crlfRazao = 1,
    .endereco = 66, .antesBairro = 3, .bairro = 25, .antesCep = 8,
    .municipio = 38, .antesFone = 14, .fone = 16, .antesUf = 8, .crlfMunicipio = 2,
    .antesPagamento = 58,
    .crlfAntesCobranca = 2, .crlfCobranca = 4,
    .correcaoPreenchimento = 2,
    .totais = {{0, 3, 5, 3, 3}, {18, 18, 24, 24, 24}, 0},
    .transportadora = {{0, 16, 5, 7, 7}, {55, 2, 14, 2, 27}, 2}, .crlfTransportadora = 1,
    .enderecoTransportadora = {{0, 4, 4, 5}, {55, 35, 4, 27}, 2},
    .volumes = {{0, 5, 3, 3, 4, 3}, {5, 20, 21, 21, 20, 20}, 0},
};
// clang-format on

// clang-format off
const Pagina kVarianteB = {
    .codigos = kCondensadoEscEscM,
    .topo = 140,
    .marcaEntrada = 116, .marcaSaida = 105, .crlfMarca = 5,
    .natOper = 46,
    .razao = 100, .antesEmissao = 10, .crlfRazao = 2,
    .endereco = 74, .antesBairro = 4, .bairro = 33, .antesCep = 5,
    .municipio = 48, .antesFone = 3, .fone = 34, .antesUf = 3, .crlfMunicipio = 3,
    .antesPagamento = 78,
    .crlfAntesCobranca = 3, .crlfCobranca = 5,
    .correcaoPreenchimento = 1,
    .totais = {{0, 1, 3, 3, 3}, {26, 28, 30, 30, 30}, 0},
    .transportadora = {{0, 16, 6, 4, 7}, {70, 2, 20, 2, 27}, 2}, .crlfTransportadora = 2,
    .enderecoTransportadora = {{0, 4, 2, 5}, {70, 42, 4, 27}, 2},
    .volumes = {{0, 3, 3, 3, 3, 3}, {10, 24, 30, 28, 26, 26}, 0},
};
// clang-format on

// Row 11 of variant A.
LinhaNF itemA(const DocumentoNF& d, int i) {
    // The widths and blanks of this row add up to 131 columns.
    return std::move(LinhaNF()
                         .brancos(4)
                         .campo(d.texto(i, "DESCRICAO"), 60)
                         .brancos(10)
                         .campo(origemSituacao(d, i), 6)
                         .brancos(2)
                         .campo(d.texto(i, "UNIDADE"), 3)
                         .brancos(1)
                         .mascara(quantidade(d, i), "##0.000", 8)
                         .brancos(1)
                         .mascara(d.numero(i, "VALOR_UN"), "####0.00", 11)
                         .brancos(1)
                         .mascara(valorItem(d, i), "##,###0.00", 18)
                         .brancos(2)
                         .numero(d.numeroComoLido(i, "ICMS"), 4, Alinha::Esquerda));
}

// Row 11 of variant B: with the fiscal classification and the IPI columns, blank when the
// IPI rate is 0.
LinhaNF itemB(const DocumentoNF& d, int i) {
    // The row is built in a named LinhaNF rather than returned from one chain, because its IPI
    // tail depends on a branch.
    LinhaNF l;
    l.brancos(7)
        .campo(d.texto(i, "DESCRICAO"), 48)
        .brancos(1)
        .campo(d.texto(i, "CL_FISCAL"), 10)
        .brancos(6)
        .campo(origemSituacao(d, i), 6)
        .brancos(2)
        .campo(d.texto(i, "UNIDADE"), 3)
        .brancos(1)
        .mascara(quantidade(d, i), "##0.000", 8)
        .brancos(1)
        .mascara(d.numero(i, "VALOR_UN"), "####0.00", 16)
        .brancos(7)
        .mascara(valorItem(d, i), "##,###0.00", 18)
        .brancos(5)
        .numero(d.numeroComoLido(i, "ICMS"), 4, Alinha::Esquerda)
        .brancos(1);
    // A zero rate writes 5 + 8 blanks. That is the rate's width (4), its blank (1) and the value's
    // width (8), so the row has the same length whether or not IPI is printed.
    if (d.numero(i, "AQ_IPI").isZero())
        l.brancos(5 + 8);
    else
        l.numero(d.numeroComoLido(i, "AQ_IPI"), 4, Alinha::Esquerda)
            .brancos(1)
            .mascara(d.numero(i, "VL_IPI"), "####0.00", 8);
    return l;
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp2421(const DocumentoNF& d, const QString& nf, int,
                                             int estabelecimento) {
    // a selects both the Pagina and the item writer. The item lambda captures it by value.
    const bool a = estabelecimento == kEstabelecimentoA;
    const Pagina& p = a ? kVarianteA : kVarianteB;
    const QString numero = numeroNF(nf);
    FolhaNF f(QStringLiteral("Nota Fiscal"));
    f.vazia(2);                                                   // 1
    // Row 2: the NF number after p.topo blanks.
    f.linha(LinhaNF().brancos(p.topo).texto(numero), 1);          // 2
    f.linha(marca(d, p.marcaEntrada, p.marcaSaida), p.crlfMarca); // 3
    f.linha(
        LinhaNF().campo(d.cabecalho("NatOper"), p.natOper).brancos(3).numero(cfop(d), 12, Alinha::Esquerda),
        3); // 4
    // Each piece is {blanks before, text, width}. The recipient's CPF or CNPJ always has 4 blanks
    // before it; only the other spacings vary by variant.
    f.linha(linhaPecas({{0, d.cabecalho("RAZAO"), p.razao},
                        {4, documentoDestinatario(d), 28},
                        {p.antesEmissao, d.cabecalho("DT_EMS_NF"), 14}}),
            p.crlfRazao); // 5
    // The second argument adds 4 + 14 blanks after the CEP at the end of the row.
    f.linha(linhaPecas({{0, d.cabecalho("ENDERECO"), p.endereco},
                        {p.antesBairro, d.cabecalho("BAIRRO"), p.bairro},
                        {p.antesCep, cep(d.cabecalho("CEP")), 12}},
                       4 + 14),
            2); // 6
    f.linha(linhaPecas({{0, d.cabecalho("MUNICIPIO"), p.municipio},
                        {p.antesFone, d.cabecalho("FONEFAX"), p.fone},
                        {p.antesUf, d.cabecalho("UF"), 3},
                        {15, d.cabecalho("INSC_EST"), 28}},
                       6 + 14),
            p.crlfMunicipio); // 7

    // 8: the payment terms, when the NF has installments (none is listed).
    LinhaNF pagamento;
    // When QTDE_PARC is not above a default Decimal, pagamento stays empty. The row below still
    // writes its single line end, so the rows under it keep their place.
    if (d.numero(DocumentoNF::kCabecalho, "QTDE_PARC") > Decimal())
        pagamento.brancos(p.antesPagamento)
            .texto(QStringLiteral("COND. PAGTO: "))
            .campo(d.cabecalho("DC_CND_PAG"), 38);
    f.linha(pagamento, 1);
    f.vazia(p.crlfAntesCobranca);                                                           // 9
    // The charge address is padded to 154 columns plus 10 blanks in both variants; only the line
    // ends after it differ.
    f.linha(LinhaNF().campo(d.cabecalho("ENDERECO_COB"), 154).brancos(10), p.crlfCobranca); // 10

    // 11: the product rows, with their legal texts.
    TextosLegais textos;
    // The lambda picks the item row per variant. p.correcaoPreenchimento is 2 in variant A and 1
    // in variant B.
    escreveItens(
        f, d, linhasProduto(d), textos, [&d, a](int i) { return a ? itemA(d, i) : itemB(d, i); },
        p.correcaoPreenchimento);                                            // 12
    // The totals use the same FormaTotais for the taxes row and the expenses row.
    f.linha(linhaImpostos(d, p.totais), 3);                                  // 13
    f.linha(linhaDespesas(d, p.totais), 4);                                  // 14
    f.linha(linhaTransportadora(d, p.transportadora), p.crlfTransportadora); // 15
    f.linha(linhaEnderecoTransportadora(d, p.enderecoTransportadora), 2);    // 16
    f.linha(linhaVolumes(d, p.volumes), 3);                                  // 17

    // 18 and 19: the reference lines.
    escreveReferenciasEmDuasLinhas(f, referencias(d, numero));

    // 20 to 22: the legal text in three pieces of 90; then the foot.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    // Starts are 1-based. Starts 1, 91 and 181 with width 90 take characters 1 to 270 of the
    // joined legal text; anything beyond that is not printed here.
    f.linha(pedaco(legal, 1, 90), 1);
    f.linha(pedaco(legal, 91, 90), 1);
    // Variant A gives the third piece one line end and then 5 blank lines, and ends on the NF
    // number with no line end. Variant B gives the third piece 6 line ends and puts the number on
    // row 23 with one line end.
    if (a) {
        f.linha(pedaco(legal, 181, 90), 1);
        f.vazia(5);                                       // 23
        f.linha(LinhaNF().brancos(120).texto(numero), 0); // 24: no line end
    } else {
        f.linha(pedaco(legal, 181, 90), 6);
        f.linha(LinhaNF().brancos(140).texto(numero), 1); // 23
    }
    // The set-up codes come from the chosen Pagina, and the jobs carry the same name as the sheet.
    return trabalhos(p.codigos, f, QStringLiteral("Nota Fiscal"));
}

} // namespace zalt
