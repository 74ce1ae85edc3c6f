#pragma once
// The NF layout of companies 1361 and 141 (and 761 at NF generation): a 138-column form in condensed
// print, installments three to a line, a discount percentage per item, four labelled
// reference lines and three legal-text pieces of 62 characters.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEmp1361(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
