#pragma once
// The default NF layout, for every company and establishment without a layout of its own:
// about 100 columns in one raw job without a document name, printer codes at its start.
#include "nf_layouts/DocumentoNF.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> ImprimeNFLayoutPadrao(const DocumentoNF& doc, const QString& nf, int empresa,
                                            int estabelecimento);

} // namespace zalt
