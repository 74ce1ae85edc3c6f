/*
 * Gives company 2801 the page of company 1581 on a wider form. Every row's blanks, widths and line
 * ends sit in one PaginaPagamento constant, and imprimePaginaPagamento writes the page from it. In
 * that constant the item fields and the blanks before the ICMS add up to 160 columns: 7 for the
 * code, 92 for the description, 13 each for the unit price and the amount, plus the spacing
 * between them.
 */
#include "nf_layouts/ImprimeNFLayoutEmp2801.h"

#include "nf_layouts/ImprimeNFLayoutEmp1581.h"

namespace zalt {

using namespace referencia;

namespace {

// The page of company 1581 on the wider form, row by row: blanks before a piece, its width,
// line ends.
// clang-format off
const PaginaPagamento kPagina = {
    .topo = 154, .crlfTopo = 1,                                                         // 1
    .marcaEntrada = 126, .marcaSaida = 109,                                             // 2
    .natOper = 36, .antesCfop = 3, .cfop = 12,                                          // 3
    .razao = 100, .antesDocumento = 13, .depoisCpf = 7, .depoisCnpj = 3,                // 4
    .endereco = 88, .antesBairro = 3, .bairro = 24, .antesCep = 4, .depoisCep = 6,      // 5
    .municipio = 68, .antesFone = 3, .fone = 22, .antesUf = 1, .uf = 4, .antesInscricao = 15, // 6
    .item = {.recuo = 0, .codigo = 7, .antesDescricao = 4, .descricao = 92, .antesOrigem = 3, .origem = 4,
             .antesUnidade = 2, .unidade = 8, .antesQuantidade = 1, .quantidade = 8, .antesValorUn = 2,
             .valorUn = 13, .antesValor = 1, .valor = 13, .antesIcms = 2},             // 7
    .crlfAposItens = 2,                                                                 // 9
    .totais = {{0, 2, 2, 2, 2}, {26, 26, 38, 30, 34}, 0},                               // 10, 11
    .transportadora = {{0, 24, 5, 2, 4}, {70, 2, 18, 2, 27}, 0},                        // 12
    .enderecoTransportadora = {{0, 2, 3, 6}, {70, 46, 2, 36}, 0},                       // 13
    .volumes = {{0, 3, 2, 2, 2, 2}, {18, 30, 20, 28, 27, 28}, 0},                       // 14
    .crlfUltimoPedaco = 3,                                                              // 22
    .rodape = 132, .crlfRodape = 4,                                                     // 23
};
// clang-format on

} // namespace

// The company and establishment arguments are ignored. The output depends only on the document,
// the NF string and kPagina.
std::vector<PrintJob> ImprimeNFLayoutEmp2801(const DocumentoNF& d, const QString& nf, int, int) {
    // kCondensadoElite is passed as the set-up codes for the printer job.
    return imprimePaginaPagamento(d, nf, kPagina, kCondensadoElite);
}

} // namespace zalt
