#pragma once
// Demo orders for the NF layouts of the reference-line family: in every establishment that
// prints on one of them, open billing orders whose installments reach the layout's grid limit
// and one above it (with service items where the form has a services area).

#include "demo/DemoContext.h"

namespace zalt::backend {

// Runs after fillDemoEmission: copies open orders that area made.
void fillDemoReferencia(DemoContext& ctx);

} // namespace zalt::backend
