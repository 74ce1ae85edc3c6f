#pragma once
// The NF layout of company 2421, with two page bodies (establishment 3621, any other): the payment terms
// in place of an installment grid, the charge address before the items, two reference
// lines and three legal-text pieces of 90 characters; both jobs named "Nota Fiscal".
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

// The set-up job and the NF job, in printing order.
std::vector<PrintJob> ImprimeNFLayoutEmp2421(const DocumentoNF& doc, const QString& nf, int empresa,
                                             int estabelecimento);

} // namespace zalt
