#pragma once
// The demo data of the bank slips: every company has two collection portfolios, one with CNAB
// portfolio 57 (bank 1084, an account written with a hyphen) and one without (bank 1095); its
// documents are spread over both portfolios and none, and every seventh is collected by a bank the
// slip printout does not serve (999).

#include "demo/DemoContext.h"

#include <cstdint>

namespace zalt::backend {

// The ids of a company's two demo portfolios.
std::int64_t demoPortfolioCnab57(std::int64_t company);
std::int64_t demoPortfolioOther(std::int64_t company);

void fillDemoBoleto(DemoContext& ctx);

} // namespace zalt::backend
