/*
 * Defines imprimePaginaServicos, the page with a product area and a services area, which writes
 * every row from a PaginaServicos table of blanks, widths and line ends. It also defines
 * establishment 3341's entry point, which only passes its table kPagina. The page writes header
 * rows, the installment grid, product rows, the services area, totals, carrier, volumes,
 * references, six legal-text pieces and the foot into one FolhaNF, then returns trabalhos at
 * kCondensado. Product rows and the services area get the same TextosLegais, so the legal text is
 * joined only after both.
 */
#include "nf_layouts/ImprimeNFLayoutEtb3341.h"

#include "nf_layouts/FamiliaReferencia.h"

namespace zalt {

using namespace referencia;

namespace referencia {

std::vector<PrintJob> imprimePaginaServicos(const DocumentoNF& d, const QString& nf,
                                            const PaginaServicos& p) {
    const QString numero = numeroNF(nf);
    // Only the exact value "F" counts. It picks p.cpf instead of p.cnpj as the width of the
    // recipient's document.
    const bool cpf = d.cabecalho("IC_TIP_PES") == QLatin1String("F");
    FolhaNF f;
    f.linha(LinhaNF().brancos(p.topo).texto(numero), p.crlfTopo); // 1
    f.linha(marca(d, p.marcaEntrada, p.marcaSaida), p.crlfMarca); // 2
    f.linha(LinhaNF()
                .brancos(p.recuo)
                .campo(d.cabecalho("NatOper"), p.natOper)
                .brancos(p.antesCfop)
                .numero(cfop(d), 8, Alinha::Esquerda),
            2); // 3
    // Empty text, given 14 columns at the end of rows 5 and 6.
    const QString vazio;
    // Each piece is blanks before, text and width. With 3341's table, row 4 is 4 blanks, name 82,
    // 12 blanks, document 28, 15 blanks, date 14 and 2 trailing blanks, which makes 157 columns.
    f.linha(linhaPecas({{p.recuo, d.cabecalho("RAZAO"), p.razao},
                        {p.antesDocumento, documentoDestinatario(d), cpf ? p.cpf : p.cnpj},
                        {p.antesEmissao, d.cabecalho("DT_EMS_NF"), 14}},
                       p.depoisEmissao),
            2); // 4
    f.linha(linhaPecas({{p.recuo, d.cabecalho("ENDERECO"), p.endereco},
                        {0, d.cabecalho("BAIRRO"), p.bairro},
                        {10, cep(d.cabecalho("CEP")), 12},
                        {7, vazio, 14}},
                       2),
            1); // 5
    f.linha(linhaPecas({{p.recuo, d.cabecalho("MUNICIPIO"), p.municipio},
                        {p.antesFone, d.cabecalho("FONEFAX"), 18},
                        {p.antesUf, d.cabecalho("UF"), 3},
                        {5, d.cabecalho("INSC_EST"), 28},
                        {6, vazio, 14}},
                       2),
            p.crlfMunicipio); // 6

    // 7: limit 9, three to a line after 4 blanks, three line ends in all up to 8 installments;
    // after exactly nine the three full lines stand alone and the block keeps its height.
    FormaGrade g = gradeDeTresLinhas(4);
    // Each entry is document 10, p.antesVencimento blanks, due date 10, 3 blanks and value
    // p.larguraParcela; entries 1 and 2 of every three add p.entreParcelas. With 3341's table that
    // is 10+3+10+3+15 = 41 columns plus 13, so entries start 54 columns apart.
    g.entrada = [&p](LinhaNF& l, const Parcela& parc, int i, int) {
        l.campo(parc.documento, 10).brancos(p.antesVencimento).campo(parc.vencimento, 10).brancos(3);
        l.mascara(parc.valor, "####0.00", p.larguraParcela);
        if (i % 3 != 0) l.brancos(p.entreParcelas);
    };
    escreveGrade(f, d, g);

    // 8: the product rows, with their legal texts.
    TextosLegais textos;
    const ItemServicos& c = p.item;
    // escreveItens returns how many product rows it wrote, and that count tells escreveServicos
    // below whether products came first.
    const int impressos = escreveItens(f, d, linhasProduto(d), textos, [&](int i) {
        return std::move(LinhaNF()
                             .brancos(p.recuo)
                             .campo(d.texto(i, "CD_PRO"), 7)
                             .brancos(c.antesDescricao)
                             .campo(d.texto(i, "DESCRICAO"), c.descricao)
                             .brancos(c.antesOrigem)
                             .campo(origemSituacao(d, i), 3)
                             .brancos(c.antesUnidade)
                             .campo(d.texto(i, "UNIDADE"), 5)
                             .brancos(c.antesQuantidade)
                             .mascara(quantidade(d, i), "##0.000", 7)
                             .brancos(c.antesValorUn)
                             .mascara(d.numero(i, "VALOR_UN"), "####0.00", 9)
                             .brancos(c.antesValor)
                             .mascara(valorItem(d, i), "##,###0.00", 17)
                             .brancos(c.antesIcms)
                             .numero(d.numeroComoLido(i, "ICMS"), 2, Alinha::Esquerda));
    });                                                                   // 8, 9
    f.vazia(3);                                                           // 10
    // The services area gets the same TextosLegais as the product rows.
    escreveServicos(f, d, textos, impressos > 0, p.servicos);             // 11
    f.vazia(1);                                                           // 12
    // The totals rows take their widths and blanks from the table; their line ends come from
    // p.crlfImpostos and p.crlfDespesas.
    f.linha(linhaImpostos(d, p.impostos), p.crlfImpostos);                // 13
    f.linha(linhaDespesas(d, p.despesas), p.crlfDespesas);                // 14
    f.linha(linhaTransportadora(d, p.transportadora), 1);                 // 15
    f.linha(linhaEnderecoTransportadora(d, p.enderecoTransportadora), 2); // 16
    f.linha(linhaVolumes(d, p.volumes), 2);                               // 17

    // 18: the reference line, four pieces joined by ", ".
    f.linha(linhaReferencias(referencias(d, numero), p.referencias, p.recuo), 1);

    // 19 to 24: the legal text in six pieces of 62.
    const QString legal = textos.junta(d.cabecalho("DC_OBS"));
    for (int k = 0; k < 6; ++k)
        f.linha(LinhaNF().brancos(p.recuo).texto(pedaco(legal, 1 + 62 * k, 62)), k < 5 ? 1 : 4);
    // The foot's NF number, after p.rodape blanks, with 5 line ends.
    f.linha(LinhaNF().brancos(p.rodape).texto(numero), 5); // 25
    return trabalhos(kCondensado, f);
}

} // namespace referencia

namespace {

// The page of establishment 3341, row by row: blanks before a piece, its width, line ends.
// clang-format off
const PaginaServicos kPagina = {
    .topo = 140, .crlfTopo = 2,                                          // 1
    .marcaEntrada = 117, .marcaSaida = 104, .crlfMarca = 4,              // 2
    .recuo = 4,                                                          // 3 to 6, 8, 15, 16, 18 to 24
    .natOper = 40, .antesCfop = 4,                                       // 3
    .razao = 82, .antesDocumento = 12, .cpf = 28, .cnpj = 28, .antesEmissao = 15, .depoisEmissao = 2, // 4
    .endereco = 81, .bairro = 21,                                        // 5
    .municipio = 49, .antesFone = 7, .antesUf = 14, .crlfMunicipio = 3,  // 6
    .antesVencimento = 3, .larguraParcela = 15, .entreParcelas = 13,     // 7
    .item = {.antesDescricao = 3, .descricao = 64, .antesOrigem = 8, .antesUnidade = 3, .antesQuantidade = 3,
             .antesValorUn = 13, .antesValor = 5, .antesIcms = 6},       // 8
    .servicos = {.recuo = 4, .larguraCodigo = 14, .antesDescricao = 3, .larguraDescricao = 90, .antesValor = 6,
                 .larguraValor = 20, .depois = 3, .colunaResumo = 138, .larguraAliquota = 5, .antesIss = 3,
                 .larguraIss = 11, .larguraTotal = 19},                  // 11
    .impostos = {{0, 5, 5, 5, 15}, {24, 23, 22, 22, 24}, 0}, .crlfImpostos = 2,   // 13
    .despesas = {{0, 5, 5, 5, 15}, {24, 23, 22, 22, 24}, 2}, .crlfDespesas = 2,   // 14
    .transportadora = {{4, 33, 5, 4, 5}, {59, 2, 13, 2, 27}, 2},                   // 15
    .enderecoTransportadora = {{4, 12, 4, 5}, {65, 35, 2, 27}, 2},                 // 16
    .volumes = {{0, 6, 5, 5, 21, 8}, {17, 17, 15, 21, 22, 20}, 2},                 // 17
    .referencias = {15, 20, 20, 30},                                               // 18
    .rodape = 135,                                                                 // 25
};
// clang-format on

} // namespace

// Establishment 3341 draws the shared page with its own table.
std::vector<PrintJob> ImprimeNFLayoutEtb3341(const DocumentoNF& d, const QString& nf, int, int) {
    return imprimePaginaServicos(d, nf, kPagina);
}

} // namespace zalt
