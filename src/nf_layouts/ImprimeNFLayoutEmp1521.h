#pragma once
// The NF layout of company 1521: the total in words, up to twelve installments three to a line, charge and delivery addresses.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutEmp1521(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
