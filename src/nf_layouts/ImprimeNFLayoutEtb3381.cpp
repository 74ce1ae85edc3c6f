/*
 * Gives the establishments drawn through imprimePaginaServicos on the narrower form their own
 * table. kPagina keeps the row order of establishment 3341's page and changes only blanks, widths
 * and line ends. With recuo 0 the indented rows start at the left edge. The installment entry
 * shrinks to 10+2+10+3+10 = 35 columns plus 10 between, so entries start 45 columns apart instead
 * of 54.
 */
#include "nf_layouts/ImprimeNFLayoutEtb3381.h"

#include "nf_layouts/ImprimeNFLayoutEtb3341.h"

namespace zalt {

using namespace referencia;

namespace {

// The page of establishment 3341 without its indent, on the narrower form: blanks before a
// piece, its width, line ends, row by row.
// clang-format off
const PaginaServicos kPagina = {
    .topo = 118, .crlfTopo = 1,                                          // 1
    .marcaEntrada = 101, .marcaSaida = 88, .crlfMarca = 5,               // 2
    .recuo = 0,                                                          // 3 to 6, 8, 15, 16, 18 to 24
    .natOper = 37, .antesCfop = 2,                                       // 3
    .razao = 80, .antesDocumento = 2, .cpf = 28, .cnpj = 30, .antesEmissao = 5, .depoisEmissao = 0, // 4
    .endereco = 69, .bairro = 18,                                        // 5
    .municipio = 50, .antesFone = 3, .antesUf = 8, .crlfMunicipio = 2,   // 6
    .antesVencimento = 2, .larguraParcela = 10, .entreParcelas = 10,     // 7
    .item = {.antesDescricao = 2, .descricao = 62, .antesOrigem = 2, .antesUnidade = 2, .antesQuantidade = 2,
             .antesValorUn = 4, .antesValor = 3, .antesIcms = 8},        // 8
    .servicos = {.recuo = 0, .larguraCodigo = 12, .antesDescricao = 2, .larguraDescricao = 75, .antesValor = 2,
                 .larguraValor = 15, .depois = 14, .colunaResumo = 118, .larguraAliquota = 5, .antesIss = 2,
                 .larguraIss = 7, .larguraTotal = 15},                   // 11
    .impostos = {{0, 2, 3, 2, 10}, {24, 23, 22, 22, 24}, 0}, .crlfImpostos = 1,   // 13
    .despesas = {{0, 2, 2, 2, 10}, {24, 23, 22, 22, 24}, 2}, .crlfDespesas = 3,   // 14
    .transportadora = {{0, 18, 2, 2, 2}, {63, 2, 13, 2, 27}, 2},                   // 15
    .enderecoTransportadora = {{0, 5, 2, 2}, {65, 28, 3, 25}, 0},                  // 16
    .volumes = {{0, 3, 5, 5, 10, 5}, {15, 17, 15, 21, 22, 15}, 2},                 // 17
    .referencias = {12, 15, 16, 15},                                               // 18
    .rodape = 120,                                                                 // 25
};
// clang-format on

} // namespace

// Everything is drawn by the shared page and only the table differs here, so changing a row's
// order or content means changing imprimePaginaServicos, which 3341 uses too.
std::vector<PrintJob> ImprimeNFLayoutEtb3381(const DocumentoNF& d, const QString& nf, int, int) {
    return imprimePaginaServicos(d, nf, kPagina);
}

} // namespace zalt
