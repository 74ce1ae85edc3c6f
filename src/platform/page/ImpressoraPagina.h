#pragma once
// The page printer of the installation for the documents drawn on it: the print destination
// of the settings decides where the page goes. A folder receives a PDF file per document
// ("<date and time>-<document name>.pdf"); a CUPS queue, or the CUPS default, the printed page.
#include "platform/Spooler.h"
#include "platform/PageCanvas.h"
#include <QDateTime>
#include <QString>
#include <memory>

namespace zalt {

std::unique_ptr<PageCanvas> abreImpressoraPagina(const PrintDestination& destino, const QDateTime& agora,
                                                 const QString& nomeDocumento);

} // namespace zalt
