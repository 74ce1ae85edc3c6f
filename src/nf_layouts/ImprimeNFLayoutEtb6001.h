#pragma once
// The NF layout of establishment 6001: the page of company 3881 five line feeds shorter, with its own columns.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEtb6001(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
