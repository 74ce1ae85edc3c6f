#include "FinanceDocumentSeed.h"

#include "store/FinanceStore.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zalt::backend::test {

void addDuplicatas(Connection& c, std::int64_t company, std::int64_t establishment, int count) {
    const std::vector<CustomerBrief> customers = companyCustomers(c, company);
    if (customers.empty()) throw std::runtime_error("the company has no customers");
    std::int64_t control = nextControlNumber(c);
    for (int i = 0; i < count; ++i) {
        FinanceDocumentRecord r;
        r.controlNumber = control++;
        r.company = company;
        r.establishment = establishment;
        r.type = 1;
        r.customer = customers[static_cast<std::size_t>(i) % customers.size()].id;
        char date[16];
        std::snprintf(date, sizeof date, "2009-%02d-%02d", 7 + i % 5, 10 + i % 18);
        r.issuedOn = date;
        std::snprintf(date, sizeof date, "2010-%02d-%02d", 1 + i % 3, 10 + i % 18);
        r.dueOn = date;
        r.amount = 15000 + (i * 7919) % 2500000;
        r.nfNumber = std::to_string(90000 + i / 3);
        r.number = r.nfNumber + "/" + std::to_string(1 + i % 3);
        r.dailyInterest = 33;
        r.fineRate = 200;
        r.bankId = 1016;
        r.bankAgency = std::to_string(1000 + i % 900);
        insertFinanceDocument(c, r);
    }
}

} // namespace zalt::backend::test
