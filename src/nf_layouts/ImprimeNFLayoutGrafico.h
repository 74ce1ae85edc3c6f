#pragma once
// The page-printer NF layout (company 2541): the default layout's content drawn on the page
// printer, each text at a fixed point in centimetres in Arial 8.
#include "nf_layouts/DocumentoNF.h"
#include "nf_layouts/ModeloNF.h"
#include "platform/PageCanvas.h"

namespace zalt {

// ImprimeTextoXY: the layout's name for ImprimeLinha (printing/ImprimeLinha.h), the one text
// placement of every page-printer document.
bool ImprimeTextoXY(PageCanvas& canvas, const QString& texto, double x, double y, bool negrito,
                    double tamanho, const QString& fonte, bool semDeslocamento = false);

// Draws one nota fiscal on one page. The first failure of the device ends the document and
// is returned; nothing more is drawn.
ResultadoPaginaNF ImprimeNFLayoutGrafico(const DocumentoNF& doc, const QString& nf, int empresa,
                                         int estabelecimento, PageCanvas& canvas);

} // namespace zalt
