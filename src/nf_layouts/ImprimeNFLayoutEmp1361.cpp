/*
 * Lays out one NF page for this form as a FolhaNF, row by row from the top, and hands it to
 * trabalhos with the condensed-print codes. The shape tables feed the shared builders of rows 14
 * to 18. kLugares and grade() space the installment row, and linhaItem builds each item row. The
 * TextosLegais is filled while the items are written and read only afterwards, when it is joined
 * with the observation and cut into rows 23 to 25, so the item step has to come first.
 */
#include "nf_layouts/ImprimeNFLayoutEmp1361.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace {

// Rows 14 to 18 of the page: blanks before each piece, widths, blanks at the end.
const FormaTotais kTotais = {{0, 5, 5, 5, 5}, {24, 23, 22, 22, 24}, 2};
const FormaTransportadora kTransportadora = {{0, 18, 5, 4, 5}, {59, 2, 13, 2, 27}, 2};
const FormaEnderecoTransportadora kEnderecoTransportadora = {{0, 4, 4, 5}, {59, 34, 2, 27}, 2};
const FormaVolumes kVolumes = {{0, 4, 5, 5, 5, 4}, {17, 17, 15, 21, 22, 20}, 2};

// Row 10. Each entry's pieces by its place in the printed line: blanks before the value, the
// value's width, blanks before the due date.
struct LugarParcela {
    int antes;
    int largura;
    int entre;
};
// Indexed by the entry's place, so the lambda in grade() needs lugar within 0 to 2. Place 0 starts
// right at the grade's indent. Place 1 prints 7 blanks, the value in 18, 6 blanks and the 10-wide
// due date, 41 columns in all.
const LugarParcela kLugares[3] = {{0, 17, 5}, {7, 18, 6}, {7, 20, 4}};

FormaGrade grade() {
    FormaGrade g;
    g.recuo = QString(21, u' ');
    g.crlfSemParcelas = 6;
    g.crlfAcimaDoLimite = 6;
    g.crlfFinal = {std::nullopt, 5, 5, 4, 4, 4, 3, 3, 3, 2};
    // The installment number is ignored here; only the place picks the spacing from kLugares.
    g.entrada = [](LinhaNF& l, const Parcela& p, int, int lugar) {
        const LugarParcela& e = kLugares[lugar];
        l.brancos(e.antes).mascara(p.valor, "####0.00", e.largura).brancos(e.entre).campo(p.vencimento, 10);
    };
    return g;
}

// The discount in percent of the item amount as printed ("##,###0.00"); 0 without an amount.
Decimal percentualDesconto(const DocumentoNF& d, int i) {
    // The amount is unit price times quantity, rounded to two places: 3.333 × 3 = 9.999 becomes
    // 10.00, and a VL_DSC of 1.50 then gives 1.50 × 100 / 10.00 = 15.00 percent.
    const Decimal valor = (d.numero(i, "VALOR_UN") * d.numero(i, "QTDE")).rounded(2);
    Decimal p;
    // A zero or negative amount leaves p at the default Decimal, so nothing is divided by it. An
    // empty result from dividedBy falls back to the same default.
    if (valor > Decimal())
        p = (d.numero(i, "VL_DSC") * Decimal::fromInt(100)).dividedBy(valor).value_or(Decimal());
    return p;
}

// Row 11.
LinhaNF linhaItem(const DocumentoNF& d, int i) {
    // The discount percent, ICMS and IPI rates each take 5 columns with no blanks between them,
    // the last two aligned left, and 5 trailing blanks close the row.
    return std::move(LinhaNF()
                         .campo(d.texto(i, "CD_PRO"), 7)
                         .brancos(3)
                         .campo(d.texto(i, "DESCRICAO"), 46)
                         .brancos(2)
                         .campo(d.texto(i, "POS_NF"), 2)
                         .brancos(2)
                         .campo(origemSituacao(d, i), 3)
                         .brancos(2)
                         .campo(d.texto(i, "UNIDADE"), 5)
                         .brancos(4)
                         .mascara(quantidade(d, i), "##0.000", 7)
                         .brancos(4)
                         .mascara(d.numero(i, "VALOR_UN"), "####0.00", 9)
                         .brancos(3)
                         .mascara(valorItem(d, i), "##,###0.00", 17)
                         .brancos(2)
                         .mascara(percentualDesconto(d, i), "####0.00", 5)
                         .mascara(d.numero(i, "ICMS"), "####0.00", 5, Alinha::Esquerda)
                         .mascara(d.numero(i, "AQ_IPI"), "####0.00", 5, Alinha::Esquerda)
                         .brancos(5));
}

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp1361(const DocumentoNF& d, const QString& nf, int, int) {
    const QString numero = numeroNF(nf);
    FolhaNF f;
    // marca receives the entry column 102 and the exit column 88. The blanks after it are 20 for
    // an entry and 34 otherwise, and both sums come to 122, so the NF number follows at the same
    // offset either way.
    f.linha(marca(d, 102, 88).brancos(ehEntrada(d) ? 20 : 34).texto(numero), 1); // 1
    f.vazia(5);                                                                  // 2
    f.linha(LinhaNF()
                .campo(d.cabecalho("NatOper"), 38)
                .brancos(4)
                .numero(cfop(d), 8, Alinha::Esquerda)
                .brancos(4),
            1); // 3
    f.vazia(2); // 4
    // Empty text printed as a 14-wide blank piece that closes rows 7 and 9.
    const QString vazio;
    f.linha(linhaPecas({{0, d.cabecalho("RAZAO"), 82},
                        {5, documentoDestinatario(d), 28},
                        {6, d.cabecalho("DT_EMS_NF"), 14}},
                       2),
            1); // 5
    f.vazia(1); // 6
    f.linha(linhaPecas({{0, d.cabecalho("ENDERECO"), 74},
                        {3, d.cabecalho("BAIRRO"), 21},
                        {5, cep(d.cabecalho("CEP")), 12},
                        {6, vazio, 14}},
                       2),
            1); // 7
    f.vazia(1); // 8
    f.linha(linhaPecas({{0, d.cabecalho("MUNICIPIO"), 53},
                        {4, d.cabecalho("FONEFAX"), 18},
                        {4, d.cabecalho("UF"), 3},
                        {5, d.cabecalho("INSC_EST"), 28},
                        {6, vazio, 14}},
                       2),
            3);                  // 9
    escreveGrade(f, d, grade()); // 10

    // 11: every item row, with its legal text.
    TextosLegais textos;
    // escreveItens fills textos while it writes the rows, so it has to run before textos.junta
    // below for rows 23 to 25 to carry the items' legal texts.
    escreveItens(f, d, d.itens(), textos, [&d](int i) { return linhaItem(d, i); }); // 12
    f.vazia(2);                                                                     // 13
    f.linha(linhaImpostos(d, kTotais), 2);                                          // 14
    f.linha(linhaDespesas(d, kTotais), 3);                                          // 15
    f.linha(linhaTransportadora(d, kTransportadora), 2);                            // 16
    f.linha(linhaEnderecoTransportadora(d, kEnderecoTransportadora), 2);            // 17
    f.linha(linhaVolumes(d, kVolumes), 3);                                          // 18

    // 19 to 22: the labelled reference lines.
    f.linha(LinhaNF().brancos(14).numero(QStringLiteral("FATURA..: ") + numero, 48, Alinha::Esquerda), 1);
    f.linha(LinhaNF().brancos(14).campo(QStringLiteral("N/PEDIDO: ") + pedidoProprio(d), 48), 1);
    f.linha(LinhaNF().brancos(14).campo(QStringLiteral("S/PEDIDO: ") + d.cabecalho("NR_PED_CLI"), 48), 1);
    f.linha(LinhaNF().brancos(14).campo(QStringLiteral("VENDEDOR: ") + d.cabecalho("VENDEDOR"), 48), 1);

    // 23 to 25: the legal text in three pieces of 62.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    f.linha(pedaco(legal, 1, 62), 1);
    f.linha(pedaco(legal, 63, 62), 1);
    // Start positions 1, 63 and 125 step by 62, so the first 186 characters are printed and
    // anything longer is cut. Only this last piece takes 4 line ends, which leave the gap before
    // the foot.
    f.linha(pedaco(legal, 125, 62), 4);
    // Row 26: the NF number again after 121 blanks, then 8 line ends.
    f.linha(LinhaNF().brancos(121).texto(numero), 8); // 26
    return trabalhos(kCondensado, f);
}

} // namespace zalt
