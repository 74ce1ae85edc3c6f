#pragma once
// The NF layout of companies 3081 and 3141: a 160-column form with charge and delivery addresses, four installments, the legend and the IPI columns.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp3081(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

namespace limitada {

// The 160-column form this layout shares with company 3681's: the NF number and the mark
// (lines 1-8: operation and recipient), and the carrier and volume lines.
void escreveCabecalho160(FolhaNF& folha, const DocumentoNF& doc, const QString& numero, int crlfNumero,
                         int crlfMarca);
void escreveTransportadora160(FolhaNF& folha, const DocumentoNF& doc, int brancosAposTrp, int brancosAntesVolumes,
                              int crlfVolumes);

} // namespace limitada

} // namespace zalt
