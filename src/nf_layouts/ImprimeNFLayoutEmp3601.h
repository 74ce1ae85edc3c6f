#pragma once
// The NF layout of company 3601 and establishment 5281: up to twelve installments four to a line, legal texts and observation in lines of 88.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp3601(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

namespace limitada {

// What the form of establishment 5282 changes on this page.
struct Variante3601 {
    bool linhaInicial = true;        // the empty line before the NF number
    int brancosEntrada = 121;        // blanks before the "X" of an incoming NF
    int larguraNatOper = 52;
    int brancosAposNatOper = 5;
    int brancosAposOrigem = 3;       // item line: after origin and tax situation
    int brancosAposUnidade = 7;      // item line: after the unit
    bool linhaAposPreenchimento = false;
    int crlfRodape = 3;
};
std::vector<PrintJob> imprimeFormulario3601(const DocumentoNF& doc, const QString& nf, const Variante3601& v);

} // namespace limitada

} // namespace zalt
