#pragma once
// The NF layout of company 2801: the page of company 1581 on a wider form in condensed elite print.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEmp2801(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
