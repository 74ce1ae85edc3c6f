#pragma once
// The NF layout of company 3881: pitch switched inside the page, three installments on one line after the item area.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp3881(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

namespace limitada {

// What the form of establishment 6001 changes on this page.
struct Variante3881 {
    int brancosAposData = 2;          // after the emission date
    int brancosAposCep = 10;
    int crlfEndereco = 2;
    int crlfMunicipio = 3;
    int crlfParcelas = 1;             // the entries line (or message, or empty line)
    int crlfFechoParcelas = 2;        // the empty line closing the installment block
    int brancosAposPrimeiroTotal = 2;
    int brancosAposPlaca = 1;
    int crlfTransportadora = 2;
    int brancosAposMunicipioTrp = 5;
    int crlfLogradouroTrp = 2;
    int crlfVolumes = 3;
    int brancosRodape = 8;
};
std::vector<PrintJob> imprimeFormulario3881(const DocumentoNF& doc, const QString& nf, const Variante3881& v);

} // namespace limitada

} // namespace zalt
