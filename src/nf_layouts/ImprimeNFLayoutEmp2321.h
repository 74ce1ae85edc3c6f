#pragma once
// The NF layout of company 2321: no product code, no NF number at the top or foot (it stands in the
// reference line only), four legal-text pieces of 64 characters.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEmp2321(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
