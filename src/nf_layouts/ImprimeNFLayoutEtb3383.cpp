/*
 * Lays out establishment 3383's page directly rather than through a PaginaServicos table, using
 * the same referencia helpers. It writes header rows, the installment grid, product rows, totals,
 * carrier, volumes, two reference lines, six legal-text pieces and the foot into one FolhaNF,
 * returned through trabalhos at kCondensado. There is no services area, so the legal text joins
 * only the product rows' texts with DC_OBS.
 */
#include "nf_layouts/ImprimeNFLayoutEtb3383.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace {

// Rows 11 to 15 of the page: blanks before each piece, widths, blanks at the end.
const FormaTotais kTotais = {{0, 5, 5, 5, 5}, {24, 23, 22, 22, 22}, 0};
// The carrier form and the carrier-address form below, like kTotais, end their rows with no
// trailing blanks.
const FormaTransportadora kTransportadora = {{4, 19, 5, 2, 2}, {59, 2, 13, 2, 27}, 0};
const FormaEnderecoTransportadora kEnderecoTransportadora = {{4, 4, 1, 2}, {65, 28, 2, 20}, 0};
const FormaVolumes kVolumes = {{0, 6, 51, 0, 0, 3}, {17, 17, 0, 0, 22, 20}, 2};

// Row 7: limit 9, three to a line after 4 blanks (entries at columns 6, 60 and 114), three
// line ends in all up to 8 installments; after exactly nine the three full lines stand alone
// and the block keeps its height.
FormaGrade grade() {
    FormaGrade g = gradeDeTresLinhas(4);
    // From the columns above, 60 − 6 = 54: each entry is 10+3+10+3+15 = 41 columns, and the first
    // two of every three add 13 blanks.
    g.entrada = [](LinhaNF& l, const Parcela& p, int i, int) {
        l.campo(p.documento, 10)
            .brancos(3)
            .campo(p.vencimento, 10)
            .brancos(3)
            .mascara(p.valor, "####0.00", 15);
        // i % 3 == 0 marks the third entry of a line, which gets no gap after it.
        if (i % 3 != 0) l.brancos(13);
    };
    return g;
}

// Row 8.
LinhaNF linhaItem(const DocumentoNF& d, int i) {
    // The row spans 136 columns: 4 blanks, code 7, 3, description 57, 3, origin and situation 3,
    // 3, unit 5, 1, quantity 7, 7, unit price 9, 5, amount 17, 3 and ICMS 2.
    return std::move(LinhaNF()
                         .brancos(4)
                         .campo(d.texto(i, "CD_PRO"), 7)
                         .brancos(3)
                         .campo(d.texto(i, "DESCRICAO"), 57)
                         .brancos(3)
                         .campo(origemSituacao(d, i), 3)
                         .brancos(3)
                         .campo(d.texto(i, "UNIDADE"), 5)
                         .brancos(1)
                         .mascara(quantidade(d, i), "##0.000", 7)
                         .brancos(7)
                         .mascara(d.numero(i, "VALOR_UN"), "####0.00", 9)
                         .brancos(5)
                         .mascara(valorItem(d, i), "##,###0.00", 17)
                         .brancos(3)
                         .numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda));
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEtb3383(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    FolhaNF f;
    f.linha(LinhaNF().brancos(120).texto(numero), 1); // 1
    // 116 blanks before the X for an incoming NF and 103 otherwise, in the order marca takes them
    // on the shared page.
    f.linha(marca(d, 116, 103), 5);                   // 2
    // No blanks stand between the 38-wide nature of the operation and the CFOP.
    f.linha(LinhaNF().brancos(4).campo(d.cabecalho("NatOper"), 38).numero(cfop(d), 8, Alinha::Esquerda),
            2); // 3
    f.linha(linhaPecas({{4, d.cabecalho("RAZAO"), 82},
                        {5, documentoDestinatario(d), 28},
                        {5, d.cabecalho("DT_EMS_NF"), 10}}),
            2); // 4
    f.linha(linhaPecas({{4, d.cabecalho("ENDERECO"), 70},
                        {0, d.cabecalho("BAIRRO"), 21},
                        {10, cep(d.cabecalho("CEP")), 12}},
                       7),
            1); // 5
    f.linha(linhaPecas({{4, d.cabecalho("MUNICIPIO"), 49},
                        {4, d.cabecalho("FONEFAX"), 18},
                        {5, d.cabecalho("UF"), 3},
                        {5, d.cabecalho("INSC_EST"), 28}},
                       6),
            3);                  // 6
    escreveGrade(f, d, grade()); // 7

    // 8: the product rows, with their legal texts.
    TextosLegais textos;
    // The count of product rows is not kept, since no services area follows.
    escreveItens(f, d, linhasProduto(d), textos, [&d](int i) { return linhaItem(d, i); }); // 9
    f.vazia(3);                                                                            // 10
    // The same kTotais serves rows 11 and 12, so tax and expense values share their columns.
    f.linha(linhaImpostos(d, kTotais), 2);                                                 // 11
    f.linha(linhaDespesas(d, kTotais), 2);                                                 // 12
    f.linha(linhaTransportadora(d, kTransportadora), 1);                                   // 13
    f.linha(linhaEnderecoTransportadora(d, kEnderecoTransportadora), 2);                   // 14
    f.linha(linhaVolumes(d, kVolumes), 1);                                                 // 15

    // 16 and 17: the reference lines.
    escreveReferenciasEmDuasLinhas(f, referencias(d, numero), 4);

    // 18 to 23: the legal text in six pieces of 62.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    // The same cut as the shared page, pieces starting at characters 1, 63, up to 311, but the
    // last piece ends with 3 line ends before the foot.
    for (int k = 0; k < 6; ++k)
        f.linha(LinhaNF().brancos(4).texto(pedaco(legal, 1 + 62 * k, 62)), k < 5 ? 1 : 3);
    // The foot's NF number sits 2 columns right of the top one, after 122 blanks instead of 120.
    f.linha(LinhaNF().brancos(122).texto(numero), 5); // 24
    return trabalhos(kCondensado, f);
}

} // namespace zalt
