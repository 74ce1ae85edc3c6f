#pragma once
// The NF layout of company 1581: product rows only, the quantity as plain number text, the
// payment terms and up to six installments inside the additional-data area. Its page, drawn
// from a table of widths, is also the page of company 2801 on its wider form.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/FamiliaReferencia.h"
#include "platform/Spooler.h"

#include <array>
#include <vector>

namespace zalt {

namespace referencia {

// Widths of a product row's pieces (the ICMS column is 2 wide) and the blanks before them.
struct ItemPagamento {
    int recuo, codigo, antesDescricao, descricao, antesOrigem, origem, antesUnidade, unidade, antesQuantidade,
        quantidade, antesValorUn, valorUn, antesValor, valor, antesIcms;
};

// The page with the payment terms in the additional-data area, row by row.
struct PaginaPagamento {
    int topo, crlfTopo;                                     // NF number
    int marcaEntrada, marcaSaida;                           // the X (5 line ends)
    int natOper, antesCfop, cfop;                           // nature of operation, CFOP
    int razao, antesDocumento, depoisCpf, depoisCnpj;       // recipient, CPF or CNPJ (28), issue date (10)
    int endereco, antesBairro, bairro, antesCep, depoisCep; // address, district, CEP (12)
    int municipio, antesFone, fone, antesUf, uf, antesInscricao; // city ... registration (28), 6 blanks
    ItemPagamento item;
    int crlfAposItens; // the empty line after the area fill
    FormaTotais totais;
    FormaTransportadora transportadora;
    FormaEnderecoTransportadora enderecoTransportadora;
    FormaVolumes volumes;
    int crlfUltimoPedaco;   // after the last legal-text piece
    int rodape, crlfRodape; // the foot's NF number
};

std::vector<PrintJob> imprimePaginaPagamento(const DocumentoNF& doc, const QString& nf,
                                             const PaginaPagamento& pagina, const QString& codigos);

} // namespace referencia

std::vector<PrintJob> ImprimeNFLayoutEmp1581(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
