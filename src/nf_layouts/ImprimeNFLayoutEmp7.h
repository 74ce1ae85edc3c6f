#pragma once
// The NF layout of company 7: a wide form of about 137 columns, the default layout's job
// and printer codes, a fiscal-classification column, the item area filled from QT_MAX_IT
// and two fixed lines about the ICMS credit; no installments, addresses, carrier or volumes.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp7(const DocumentoNF& doc, const QString& nf, int empresa,
                                          int estabelecimento);

} // namespace zalt
