/*
 * Prints the page whose additional-data area carries the payment terms and up to six installments,
 * taking every width, gap and line end from a PaginaPagamento table. imprimePaginaPagamento goes
 * row by row: the header, then the product rows through escreveItens into a TextosLegais, then the
 * totals, carrier and volume rows from the table's shapes. After them come the reference line, the
 * payment terms and the installment grid, then the joined legal text in four pieces and the foot
 * number. ImprimeNFLayoutEmp1581 only supplies its kPagina table and the condensed codes.
 */
#include "nf_layouts/ImprimeNFLayoutEmp1581.h"

namespace zalt {

using namespace referencia;

namespace referencia {

namespace {

// Rows 17 and 18: limit 6, three entries of 22 characters to a line with no indent, always
// two line ends in all.
FormaGrade grade() {
    FormaGrade g;
    // The limit is 6. The no-installment and above-limit cases each get 2 line ends, the same as
    // the two rows that six entries fill.
    g.limite = 6;
    g.crlfSemParcelas = 2;
    g.crlfAcimaDoLimite = 2;
    g.crlfFinal = {std::nullopt, 2, 2, 1, 1, 1, std::nullopt};
    // Each entry is the number in " %1)" form, the due date in 10 and the value in 9. Installment
    // 4 gives " 4)" plus 19 columns, 22 in all. The place argument is unused.
    g.entrada = [](LinhaNF& l, const Parcela& p, int i, int) {
        l.texto(QStringLiteral(" %1)").arg(i)).campo(p.vencimento, 10).mascara(p.valor, "####0.00", 9);
    };
    return g;
}

} // namespace

std::vector<PrintJob> imprimePaginaPagamento(const DocumentoNF& d, const QString& nf,
                                             const PaginaPagamento& p, const QString& codigos) {
    const QString numero = numeroNF(nf);
    // CPF recipients use depoisCpf before the issue date and others depoisCnpj; in the 1581 table
    // both are 5.
    const bool cpf = d.cabecalho("IC_TIP_PES") == QLatin1String("F");
    FolhaNF f;
    // Row 1: the NF number after topo blanks (120 for 1581), then crlfTopo line ends.
    f.linha(LinhaNF().brancos(p.topo).texto(numero), p.crlfTopo); // 1
    f.linha(marca(d, p.marcaEntrada, p.marcaSaida), 5);           // 2
    f.linha(LinhaNF()
                .campo(d.cabecalho("NatOper"), p.natOper)
                .brancos(p.antesCfop)
                .numero(cfop(d), p.cfop, Alinha::Esquerda),
            3); // 3
    f.linha(linhaPecas({{0, d.cabecalho("RAZAO"), p.razao},
                        {p.antesDocumento, documentoDestinatario(d), 28},
                        {cpf ? p.depoisCpf : p.depoisCnpj, d.cabecalho("DT_EMS_NF"), 10}}),
            2); // 4
    f.linha(linhaPecas({{0, d.cabecalho("ENDERECO"), p.endereco},
                        {p.antesBairro, d.cabecalho("BAIRRO"), p.bairro},
                        {p.antesCep, cep(d.cabecalho("CEP")), 12}},
                       p.depoisCep),
            2); // 5
    f.linha(linhaPecas({{0, d.cabecalho("MUNICIPIO"), p.municipio},
                        {p.antesFone, d.cabecalho("FONEFAX"), p.fone},
                        {p.antesUf, d.cabecalho("UF"), p.uf},
                        {p.antesInscricao, d.cabecalho("INSC_EST"), 28}},
                       6),
            4); // 6

    // 7: the product rows, with their legal texts.
    TextosLegais textos;
    const ItemPagamento& c = p.item;
    // linhasProduto limits the rows to products. The quantity goes through quantidadeInvariante as
    // plain left-aligned number text, and ICMS is printed as read in 2 columns. With the 1581
    // table a row spans 133 columns: 4+7+5+66+2+3+3+3+1+7+0+9+1+17+3+2.
    escreveItens(f, d, linhasProduto(d), textos, [&](int i) {
        return std::move(LinhaNF()
                             .brancos(c.recuo)
                             .campo(d.texto(i, "CD_PRO"), c.codigo)
                             .brancos(c.antesDescricao)
                             .campo(d.texto(i, "DESCRICAO"), c.descricao)
                             .brancos(c.antesOrigem)
                             .campo(origemSituacao(d, i), c.origem)
                             .brancos(c.antesUnidade)
                             .campo(d.texto(i, "UNIDADE"), c.unidade)
                             .brancos(c.antesQuantidade)
                             .numero(quantidadeInvariante(d, i), c.quantidade, Alinha::Esquerda)
                             .brancos(c.antesValorUn)
                             .mascara(d.numero(i, "VALOR_UN"), "####0.00", c.valorUn)
                             .brancos(c.antesValor)
                             .mascara(valorItem(d, i), "##,###0.00", c.valor)
                             .brancos(c.antesIcms)
                             .numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda));
    });                                                                   // 7, 8
    // The empty-line count after the item area comes from the table, 3 for 1581.
    f.vazia(p.crlfAposItens);                                             // 9
    f.linha(linhaImpostos(d, p.totais), 2);                               // 10
    f.linha(linhaDespesas(d, p.totais), 3);                               // 11
    f.linha(linhaTransportadora(d, p.transportadora), 2);                 // 12
    f.linha(linhaEnderecoTransportadora(d, p.enderecoTransportadora), 2); // 13
    f.linha(linhaVolumes(d, p.volumes), 3);                               // 14

    // 15: the reference line, four pieces joined by ", ".
    f.linha(linhaReferencias(referencias(d, numero), {15, 20, 20, 30}), 1);
    f.linha(LinhaNF().campo(QStringLiteral("COND.PAGTO: ") + d.cabecalho("DC_CND_PAG"), 70), 1); // 16
    escreveGrade(f, d, grade());                                                                 // 17, 18

    // 19 to 22: the legal text in four pieces of 62.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    // For k = 0 to 3 the pieces start at 1, 63, 125 and 187, so 248 characters of the joined text
    // print. Only the last piece takes crlfUltimoPedaco line ends; the others take 1.
    for (int k = 0; k < 4; ++k)
        f.linha(pedaco(legal, 1 + 62 * k, 62), k < 3 ? 1 : p.crlfUltimoPedaco);
    // The foot repeats the NF number after rodape blanks, 122 for 1581, two more than the top
    // row's 120.
    f.linha(LinhaNF().brancos(p.rodape).texto(numero), p.crlfRodape); // 23
    return trabalhos(codigos, f);
}

} // namespace referencia

namespace {

// The page of company 1581, row by row: blanks before a piece, its width, line ends.
// clang-format off
const PaginaPagamento kPagina = {
    .topo = 120, .crlfTopo = 2,                                                         // 1
    .marcaEntrada = 107, .marcaSaida = 94,                                              // 2
    .natOper = 38, .antesCfop = 0, .cfop = 8,                                           // 3
    .razao = 82, .antesDocumento = 5, .depoisCpf = 5, .depoisCnpj = 5,                  // 4
    .endereco = 70, .antesBairro = 0, .bairro = 21, .antesCep = 10, .depoisCep = 7,     // 5
    .municipio = 49, .antesFone = 4, .fone = 18, .antesUf = 5, .uf = 3, .antesInscricao = 5, // 6
    .item = {.recuo = 4, .codigo = 7, .antesDescricao = 5, .descricao = 66, .antesOrigem = 2, .origem = 3, .antesUnidade = 3,
             .unidade = 3, .antesQuantidade = 1, .quantidade = 7, .antesValorUn = 0, .valorUn = 9, .antesValor = 1,
             .valor = 17, .antesIcms = 3},                                              // 7
    .crlfAposItens = 3,                                                                 // 9
    .totais = {{0, 5, 5, 5, 5}, {20, 23, 22, 22, 22}, 0},                               // 10, 11
    .transportadora = {{0, 16, 5, 2, 4}, {59, 2, 13, 2, 27}, 0},                        // 12
    .enderecoTransportadora = {{0, 4, 1, 2}, {60, 32, 2, 20}, 0},                       // 13
    .volumes = {{0, 6, 5, 5, 5, 3}, {17, 17, 15, 21, 18, 20}, 2},                       // 14
    .crlfUltimoPedaco = 4,                                                              // 22
    .rodape = 122, .crlfRodape = 5,                                                     // 23
};
// clang-format on

} // namespace

std::vector<PrintJob> ImprimeNFLayoutEmp1581(const DocumentoNF& d, const QString& nf, int, int) {
    // The kPagina widths apply exactly as written. antesCfop and antesValorUn are 0, so those
    // pieces follow their neighbours with no gap.
    return imprimePaginaPagamento(d, nf, kPagina, kCondensado);
}

} // namespace zalt
