#pragma once
// Stock 2, "PIMACO - XXX - MATRICIAL": the labels as raw text for a dot-matrix printer loaded with
// stock four labels wide. Two jobs: the set-up job (condensed, then 12-pitch) and the label job,
// where every label is five lines of 55 characters and each group of four labels stands side by
// side. A pure function of the label rows; control characters of the data never reach the printer.
#include "labels/RegistroEtiqueta.h"
#include "platform/Spooler.h"

#include <vector>

namespace zalt {

std::vector<PrintJob> etiquetasMatriciais(const std::vector<RegistroEtiqueta>& etiquetas);

} // namespace zalt
