/*
 * Lays out one NF page for this form as a FolhaNF, row by row, and hands it to trabalhos with the
 * condensed codes. The shape tables feed the shared builders of rows 15 to 19. grade() spaces the
 * installment row by installment number, and linhaItem builds each item row, which here also
 * carries the fiscal class and the IPI value. Item legal texts gathered in a TextosLegais are
 * joined with the observation only after the items are written. They are then printed beside the
 * unlabelled order, client order and seller values at the bottom.
 */
#include "nf_layouts/ImprimeNFLayoutEmp2041.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace {

// Rows 15 to 19 of the page: blanks before each piece, widths, blanks at the end.
const FormaTotais kTotais = {{5, 10, 10, 10, 12}, {25, 23, 22, 22, 25}, 2};
const FormaTransportadora kTransportadora = {{4, 10, 11, 15, 10}, {76, 2, 13, 2, 27}, 2};
const FormaEnderecoTransportadora kEnderecoTransportadora = {{4, 4, 3, 10}, {65, 57, 2, 27}, 2};
const FormaVolumes kVolumes = {{4, 8, 5, 5, 20, 10}, {13, 17, 15, 21, 22, 20}, 2};

// Row 11: document, value and due date of each entry; 15 blanks after an entry that does not
// end its printed line.
FormaGrade grade() {
    FormaGrade g;
    g.recuo = QString(10, u' ');
    g.crlfSemParcelas = 5;
    g.crlfAcimaDoLimite = 5;
    g.crlfFinal = {std::nullopt, 5, 5, 4, 4, 4, 3, 3, 3, 2};
    // Each entry is 44 columns (10+2+12+10+10). Installments whose number is not a multiple of 3
    // add 15 blanks, so entries 1 and 2 of a line take 59 columns and the third takes 44.
    g.entrada = [](LinhaNF& l, const Parcela& p, int i, int) {
        l.campo(p.documento, 10)
            .brancos(2)
            .mascara(p.valor, "####0.00", 12)
            .brancos(10)
            .campo(p.vencimento, 10);
        if (i % 3 != 0) l.brancos(15);
    };
    return g;
}

// Row 12.
LinhaNF linhaItem(const DocumentoNF& d, int i) {
    // The item row spans 187 columns. Unit price and IPI value use the "##,##0.00" mask, and only
    // the IPI value is aligned left.
    return std::move(LinhaNF()
                         .brancos(4)
                         .campo(d.texto(i, "CD_PRO"), 10)
                         .brancos(3)
                         .campo(d.texto(i, "DESCRICAO"), 55)
                         .brancos(8)
                         .campo(d.texto(i, "CL_FISCAL"), 12)
                         .campo(origemSituacao(d, i), 3)
                         .brancos(3)
                         .campo(d.texto(i, "UNIDADE"), 2)
                         .brancos(4)
                         .mascara(quantidade(d, i), "##0.000", 10)
                         .brancos(2)
                         .mascara(d.numero(i, "VALOR_UN"), "##,##0.00", 15)
                         .brancos(3)
                         .mascara(valorItem(d, i), "##,###0.00", 18)
                         .brancos(4)
                         .mascara(d.numero(i, "ICMS"), "####0.00", 5)
                         .mascara(d.numero(i, "AQ_IPI"), "####0.00", 5)
                         .brancos(4)
                         .mascara(d.numero(i, "VL_IPI"), "##,##0.00", 15, Alinha::Esquerda)
                         .brancos(2));
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp2041(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    // CPF recipients get 6 blanks before the issue date on row 7, others 12.
    const bool cpf = d.cabecalho("IC_TIP_PES") == QLatin1String("F");
    FolhaNF f;
    f.vazia(3);                                       // 1
    // Row 2: the NF number after 160 blanks, the same as the foot on row 25.
    f.linha(LinhaNF().brancos(160).texto(numero), 1); // 2
    f.linha(marca(d, 129, 119), 1);                   // 3
    f.vazia(4);                                       // 4
    f.linha(LinhaNF()
                .brancos(4)
                .campo(d.cabecalho("NatOper"), 50)
                .brancos(2)
                .numero(cfop(d), 8, Alinha::Esquerda)
                .brancos(4),
            1); // 5
    f.vazia(2); // 6
    const QString vazio;
    f.linha(linhaPecas({{4, d.cabecalho("RAZAO"), 115},
                        {5, documentoDestinatario(d), 28},
                        {cpf ? 6 : 12, d.cabecalho("DT_EMS_NF"), 14}},
                       2),
            2); // 7
    f.linha(linhaPecas({{4, d.cabecalho("ENDERECO"), 90},
                        {3, d.cabecalho("BAIRRO"), 35},
                        {2, cep(d.cabecalho("CEP")), 12},
                        {6, vazio, 14}},
                       2),
            1); // 8
    f.vazia(1); // 9
    f.linha(linhaPecas({{4, d.cabecalho("MUNICIPIO"), 77},
                        {4, d.cabecalho("FONEFAX"), 22},
                        {2, d.cabecalho("UF"), 3},
                        {10, d.cabecalho("INSC_EST"), 28},
                        {6, vazio, 14}},
                       2),
            3);                  // 10
    escreveGrade(f, d, grade()); // 11

    // 12: every item row, with its legal text.
    TextosLegais textos;
    // textos is filled here and read by junta below, so this call has to stay ahead of it.
    escreveItens(
        f, d, d.itens(), textos, [&d](int i) { return linhaItem(d, i); }, -1); // 13
    f.vazia(1);                                                                // 14
    f.linha(linhaImpostos(d, kTotais), 2);                                     // 15
    f.linha(linhaDespesas(d, kTotais), 3);                                     // 16
    f.linha(linhaTransportadora(d, kTransportadora), 2);                       // 17
    f.linha(linhaEnderecoTransportadora(d, kEnderecoTransportadora), 2);       // 18
    f.linha(linhaVolumes(d, kVolumes), 3);                                     // 19

    // 20 to 24: the reference values unlabelled in the left column, the legal text (the
    // observation glued to it) in four pieces of 85 beside them.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"), Observacao::Colada);
    // The left column is 4 blanks, a 20-wide value and 2 blanks, 26 columns in all. Rows 21 and 23
    // start their legal piece after 26 blanks, so every piece lines up.
    f.linha(LinhaNF()
                .brancos(4)
                .campo(pedidoProprio(d), 20)
                .brancos(2)
                .campo(QStringLiteral("COND.PAGTO: ") + d.cabecalho("DC_CND_PAG"), 70),
            1);                                                    // 20
    // Pieces start at 1, 86, 171 and 256, each 85 wide, so the first 340 characters of the joined
    // text print.
    f.linha(LinhaNF().brancos(26).texto(pedaco(legal, 1, 85)), 1); // 21
    f.linha(LinhaNF().brancos(4).campo(d.cabecalho("NR_PED_CLI"), 20).brancos(2).texto(pedaco(legal, 86, 85)),
            1);                                                      // 22
    f.linha(LinhaNF().brancos(26).texto(pedaco(legal, 171, 85)), 1); // 23
    // This last reference row ends with 6 line ends before the foot number.
    f.linha(LinhaNF().brancos(4).campo(d.cabecalho("VENDEDOR"), 20).brancos(2).texto(pedaco(legal, 256, 85)),
            6);                                       // 24
    f.linha(LinhaNF().brancos(160).texto(numero), 4); // 25
    return trabalhos(kCondensado, f);
}

} // namespace zalt
