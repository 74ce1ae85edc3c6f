#pragma once
// Demo orders for the companies and establishments whose notas fiscais print on the forms with
// a limited item area: decimal quantities, an IPI value above R$ 1.000,00, installments up to
// each form's limit and one above it, long legal texts and a long observation. Runs after the
// emission demo data, whose customers, carriers and drivers it uses.

#include "demo/DemoContext.h"

namespace zalt::backend {

void fillDemoLimitada(DemoContext& ctx);

} // namespace zalt::backend
