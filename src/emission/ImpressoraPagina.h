#pragma once
// The page printer of the installation for the documents drawn on it (the page-printer NF
// layout): the print destination of the settings decides where the page goes. A folder
// receives a PDF file per document; a CUPS queue, or the CUPS default, the printed page.
#include "printing/PageCanvas.h"
#include <QString>
#include <functional>
#include <memory>

namespace zalt {

class Contexto;

using AbreImpressoraPagina = std::function<std::unique_ptr<PageCanvas>()>;

// nomeDocumento names the PDF file in a folder destination ("Nota Fiscal 123"); the file is
// "<date and time>-<nomeDocumento>.pdf".
AbreImpressoraPagina impressoraPaginaDaInstalacao(const Contexto& ctx, const QString& nomeDocumento);

} // namespace zalt
