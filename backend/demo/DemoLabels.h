#pragma once
// The demo data of address labels: per demo company with customers, print reasons of both kinds with
// their labels (one customer reason with more than 30 labels, so the laser sheet takes two sheets,
// and labels old enough for the housekeeping task), and sales lines over several cities and
// branches for the sales filter. Fixed seeds: every fill gives the same data.

#include "demo/DemoContext.h"

namespace zalt::backend {

void fillDemoLabels(DemoContext& ctx);

} // namespace zalt::backend
