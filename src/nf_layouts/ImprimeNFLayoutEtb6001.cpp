#include "nf_layouts/ImprimeNFLayoutEtb6001.h"

#include "nf_layouts/ImprimeNFLayoutEmp3881.h"

namespace zalt {

// The page of company 3881, five line feeds shorter: no blanks after the emission date, 18
// after the CEP, the installment lines with 2 line feeds and the closing one with 1, the
// second total one column left, the carrier's plate state and town state one column right,
// and the foot's NF number two columns right.
std::vector<PrintJob> ImprimeNFLayoutEtb6001(const DocumentoNF& d, const QString& nf, int, int) {
    limitada::Variante3881 v;
    v.brancosAposData = 0;
    v.brancosAposCep = 18;
    v.crlfEndereco = 1;
    v.crlfMunicipio = 2;
    v.crlfParcelas = 2;
    v.crlfFechoParcelas = 1;
    v.brancosAposPrimeiroTotal = 1;
    v.brancosAposPlaca = 2;
    v.crlfTransportadora = 1;
    v.brancosAposMunicipioTrp = 6;
    v.crlfLogradouroTrp = 1;
    v.crlfVolumes = 2;
    v.brancosRodape = 10;
    return limitada::imprimeFormulario3881(d, nf, v);
}

} // namespace zalt
