#pragma once
// Text placement on the page printer, shared by every page-printer document (duplicatas and
// receipts, label stocks, the page-printer NF layout).
#include "platform/PageCanvas.h"

#include <QString>

namespace zalt {

// One text at (x, y) cm in the given font. Without semDeslocamento, which every document of
// the program passes as false, the text lands 0.5 cm left of and above the point: the
// coordinate tables of the documents are written before that shift. Lines and pictures are
// drawn on the canvas directly and are never shifted. False when the canvas failed; a failed
// canvas does nothing more, so a document stops at its first failure and reports it once.
bool ImprimeLinha(PageCanvas& canvas, const QString& texto, double x, double y, bool negrito,
                  double tamanho, const QString& fonte, bool semDeslocamento = false);

} // namespace zalt
