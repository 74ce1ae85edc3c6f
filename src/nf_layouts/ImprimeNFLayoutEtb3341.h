#pragma once
// The NF layout of establishment 3341 of company 2161: a 160-column form with a product area
// and a services area carrying the ISS summary, one reference line and six legal-text
// pieces. Its page, drawn from a table of widths, is also the page of establishments 3381,
// 3382, 3384 and 3385 on their narrower form.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/FamiliaReferencia.h"
#include "platform/Spooler.h"

#include <array>
#include <vector>

namespace zalt {

namespace referencia {

// Blanks before the pieces of a product row (the code is 7 wide, the unit 5, the quantity 7,
// the unit price 9, the amount 17, ICMS 2).
struct ItemServicos {
    int antesDescricao, descricao, antesOrigem, antesUnidade, antesQuantidade, antesValorUn, antesValor,
        antesIcms;
};

// The page with a services area, row by row.
struct PaginaServicos {
    int topo, crlfTopo;                                                // NF number
    int marcaEntrada, marcaSaida, crlfMarca;                           // the X
    int recuo;                                                         // before most rows
    int natOper, antesCfop;                                            // nature of operation, CFOP (8)
    int razao, antesDocumento, cpf, cnpj, antesEmissao, depoisEmissao; // recipient
    int endereco, bairro;                                              // address, district, CEP (12)
    int municipio, antesFone, antesUf, crlfMunicipio;   // city, phone (18), state (3), registration (28)
    int antesVencimento, larguraParcela, entreParcelas; // installment entries
    ItemServicos item;
    FormaServicos servicos;
    FormaTotais impostos;
    int crlfImpostos;
    FormaTotais despesas;
    int crlfDespesas;
    FormaTransportadora transportadora;
    FormaEnderecoTransportadora enderecoTransportadora;
    FormaVolumes volumes;
    std::array<int, 4> referencias; // the four reference pieces
    int rodape;                     // blanks before the foot's NF number
};

std::vector<PrintJob> imprimePaginaServicos(const DocumentoNF& doc, const QString& nf,
                                            const PaginaServicos& pagina);

} // namespace referencia

std::vector<PrintJob> ImprimeNFLayoutEtb3341(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
