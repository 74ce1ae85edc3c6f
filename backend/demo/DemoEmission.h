#pragma once
// The demo data of billing and emission: for every demo establishment its NF series and form, and for
// every company its cancellation reasons, customers, carriers, drivers and products; then stock,
// sales, open billing orders and notas fiscais already issued (one of them cancelled). Everything is
// derived from fixed seeds, so every fill gives the same database.

#include "demo/DemoContext.h"

namespace zalt::backend {

void fillDemoEmission(DemoContext& ctx);

} // namespace zalt::backend
