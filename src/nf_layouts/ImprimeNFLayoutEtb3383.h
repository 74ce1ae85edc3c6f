#pragma once
// The NF layout of establishment 3383 of company 2161: product rows only, two reference lines and six
// legal-text pieces of 62 characters.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEtb3383(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
