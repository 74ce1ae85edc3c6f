#include "nf_layouts/ImprimeNFLayoutEmp2321.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace {

// Rows 12 to 16 of the page: blanks before each piece, widths, blanks at the end.
const FormaTotais kTotais = {{0, 3, 5, 5, 6}, {22, 20, 22, 22, 24}, 0};
const FormaTransportadora kTransportadora = {{0, 14, 5, 4, 5}, {59, 2, 13, 2, 27}, 2};
const FormaEnderecoTransportadora kEnderecoTransportadora = {{0, 8, 1, 5}, {65, 24, 2, 27}, 2};
const FormaVolumes kVolumes = {{0, 6, 48, 0, 0, 2}, {17, 17, 0, 0, 22, 18}, 0};

// Row 7: limit 9, three to a line after 2 blanks (entries at columns 4, 44 and 84), three
// line ends in all up to 8 installments; after exactly nine the three full lines stand alone
// and the block keeps its height.
FormaGrade grade() {
    FormaGrade g = gradeDeTresLinhas(2);
    g.entrada = [](LinhaNF& l, const Parcela& p, int i, int) {
        l.campo(p.documento, 7)
            .brancos(1)
            .campo(p.vencimento, 10)
            .brancos(1)
            .mascara(p.valor, "####0.00", 15);
        if (i % 3 != 0) l.brancos(6);
    };
    return g;
}

// Row 9: no product code.
LinhaNF linhaItem(const DocumentoNF& d, int i) {
    return std::move(LinhaNF()
                         .campo(d.texto(i, "DESCRICAO"), 69)
                         .brancos(3)
                         .campo(origemSituacao(d, i), 3)
                         .brancos(4)
                         .campo(d.texto(i, "UNIDADE"), 5)
                         .brancos(3)
                         .mascara(quantidade(d, i), "##0.000", 7)
                         .brancos(3)
                         .mascara(d.numero(i, "VALOR_UN"), "####0.00", 9)
                         .brancos(1)
                         .mascara(valorItem(d, i), "##,###0.00", 17)
                         .brancos(2)
                         .numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda));
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp2321(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    FolhaNF f;
    f.vazia(2);                   // 1
    f.linha(marca(d, 99, 87), 4); // 2
    f.linha(LinhaNF().campo(d.cabecalho("NatOper"), 40).brancos(6).numero(cfop(d), 8, Alinha::Esquerda),
            3); // 3
    f.linha(linhaPecas({{0, d.cabecalho("RAZAO"), 82},
                        {8, documentoDestinatario(d), 28},
                        {2, d.cabecalho("DT_EMS_NF"), 14}}),
            2); // 4
    f.linha(linhaPecas({{0, d.cabecalho("ENDERECO"), 71},
                        {0, d.cabecalho("BAIRRO"), 21},
                        {10, cep(d.cabecalho("CEP")), 12}},
                       16),
            2); // 5
    f.linha(linhaPecas({{0, d.cabecalho("MUNICIPIO"), 49},
                        {10, d.cabecalho("FONEFAX"), 18},
                        {3, d.cabecalho("UF"), 3},
                        {5, d.cabecalho("INSC_EST"), 28}},
                       20),
            2);                  // 6
    escreveGrade(f, d, grade()); // 7
    f.vazia(1);                  // 8

    // 9: the product rows, with their legal texts.
    TextosLegais textos;
    escreveItens(f, d, linhasProduto(d), textos, [&d](int i) { return linhaItem(d, i); }); // 10
    f.vazia(3);                                                                            // 11
    f.linha(linhaImpostos(d, kTotais), 2);                                                 // 12
    f.linha(linhaDespesas(d, kTotais), 3);                                                 // 13
    f.linha(linhaTransportadora(d, kTransportadora), 2);                                   // 14
    f.linha(linhaEnderecoTransportadora(d, kEnderecoTransportadora), 2);                   // 15
    f.linha(linhaVolumes(d, kVolumes), 3);                                                 // 16

    // 17 and 18: the reference lines; the only place of the NF number on this form.
    escreveReferenciasEmDuasLinhas(f, referencias(d, numero));

    // 19 to 22: the legal text in four pieces of 64; the last one's line ends close the page.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    for (int k = 0; k < 4; ++k)
        f.linha(pedaco(legal, 1 + 64 * k, 64), k < 3 ? 1 : 6);
    return trabalhos(kCondensadoEscEscG, f);
}

} // namespace zalt
