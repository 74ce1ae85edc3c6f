#pragma once
// The NF layout of company 821: a 175-column form at condensed 12 pitch, four installments, item CFOP, IPI columns, the fiscal-classification legend and a reference line.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp821(const DocumentoNF& doc, const QString& nf, int empresa,
                                            int estabelecimento);

} // namespace zalt
