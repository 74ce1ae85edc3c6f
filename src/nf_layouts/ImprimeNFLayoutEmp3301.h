#pragma once
// The NF layout of company 3301: a 148-column form, no installments, the fiscal-classification legend and the IPI columns.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp3301(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
