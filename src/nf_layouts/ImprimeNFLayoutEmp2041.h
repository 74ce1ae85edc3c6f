#pragma once
// The NF layout of company 2041: the widest form of the family, a document number per installment,
// fiscal classification and IPI value per item, the payment terms and the reference values
// unlabelled beside four legal-text pieces of 85 characters, the observation glued on.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEmp2041(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
