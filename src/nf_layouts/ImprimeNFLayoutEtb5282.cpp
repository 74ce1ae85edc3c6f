#include "nf_layouts/ImprimeNFLayoutEtb5282.h"

#include "nf_layouts/ImprimeNFLayoutEmp3601.h"

namespace zalt {

// The page of company 3601 with the rows this form moves: no empty line before the NF
// number, the incoming mark one column right, the nature of the operation 50 wide, the unit
// one column right, one more empty line before the totals and 5 line feeds after the foot.
std::vector<PrintJob> ImprimeNFLayoutEtb5282(const DocumentoNF& d, const QString& nf, int, int) {
    limitada::Variante3601 v;
    v.linhaInicial = false;
    v.brancosEntrada = 122;
    v.larguraNatOper = 50;
    v.brancosAposNatOper = 7;
    v.brancosAposOrigem = 4;
    v.brancosAposUnidade = 6;
    v.linhaAposPreenchimento = true;
    v.crlfRodape = 5;
    return limitada::imprimeFormulario3601(d, nf, v);
}

} // namespace zalt
