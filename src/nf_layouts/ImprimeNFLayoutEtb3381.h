#pragma once
// The NF layout of establishments 3381, 3382, 3384 and 3385 of company 2161: the page of establishment
// 3341 on a narrower form, without its indent.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEtb3381(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
