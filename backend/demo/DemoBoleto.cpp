/*
 * Gives each company that owns a demo establishment two portfolios, whose ids are derived from the
 * company code. It then walks that company's documents in the order companyDocuments returns them.
 * The first of every three goes to the CNAB 57 portfolio, the second to the other portfolio, and
 * the third gets no portfolio. Independently, every seventh document is set to bank 999.
 */
#include "demo/DemoBoleto.h"

#include "demo/DemoShell.h"
#include "store/BoletoStore.h"
#include "store/Database.h"

#include <set>

namespace zalt::backend {

// Company 100 gets portfolio 1001 here and 1002 from the next function.
std::int64_t demoPortfolioCnab57(std::int64_t company) {
    return company * 10 + 1;
}

std::int64_t demoPortfolioOther(std::int64_t company) {
    return company * 10 + 2;
}

void fillDemoBoleto(DemoContext& ctx) {
    Connection& c = ctx.c;
    // A set, so a company with several establishments gets its two portfolios only once.
    std::set<std::int64_t> companies;
    for (const DemoEstablishment& e : demoEstablishments())
        companies.insert(e.company);
    for (const std::int64_t company : companies) {
        insertPortfolio(c, PortfolioRow{demoPortfolioCnab57(company), company,
                                        "COBRANÇA SIMPLES - CARTEIRA 57", 1084, 57, "1234", "56789-0"});
        insertPortfolio(c, PortfolioRow{demoPortfolioOther(company), company,
                                        "COBRANÇA REGISTRADA - CARTEIRA 101", 1095, 101, "3456", "0123456"});
        int i = 0;
        for (const std::int64_t document : companyDocuments(c, company)) {
            if (i % 3 == 0) assignPortfolio(c, document, demoPortfolioCnab57(company));
            if (i % 3 == 1) assignPortfolio(c, document, demoPortfolioOther(company));
            // This test is independent of the i % 3 choice. Document i=6 gets portfolio 57 and
            // bank 999, i=13 gets the other portfolio and bank 999, and i=20 gets no portfolio but
            // bank 999.
            if (i % 7 == 6) setDocumentBank(c, document, 999);
            ++i;
        }
    }
}

} // namespace zalt::backend
