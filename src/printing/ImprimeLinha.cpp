/*
 * Offsets a text by the documents' fixed shift unless told not to, then draws it on the canvas in
 * the given font.
 */
#include "printing/ImprimeLinha.h"

namespace zalt {

namespace {
constexpr double kDeslocamentoCm = 0.5;
}

bool ImprimeLinha(PageCanvas& canvas, const QString& texto, double x, double y, bool negrito,
                  double tamanho, const QString& fonte, bool semDeslocamento) {
    if (!semDeslocamento) {
        x -= kDeslocamentoCm;
        y -= kDeslocamentoCm;
    }
    return canvas.text(x, y, texto, PageFont{fonte, tamanho, negrito});
}

} // namespace zalt
