#pragma once
// The demo data of the financial documents: for every company a few customers whose names share
// fragments (with "&" and "%" among them), a business type and code for every customer, the branches
// each user may see (the administrators all of their company's), and duplicatas, receipts and other
// documents to receive at every establishment, of several types, sources and dates around the demo
// date. Fixed seeds: every fill gives the same documents.

#include "demo/DemoContext.h"

namespace zalt::backend {

void fillDemoFinance(DemoContext& ctx);

} // namespace zalt::backend
