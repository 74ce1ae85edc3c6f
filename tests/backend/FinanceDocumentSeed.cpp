#include "FinanceDocumentSeed.h"

#include "store/FinanceStore.h"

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
        const int month = 7 + i % 5;
        const std::string day = std::to_string(10 + i % 18);
        r.issuedOn = "2009-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" + day;
        r.dueOn = "2010-0" + std::to_string(1 + i % 3) + "-" + day;
        r.amount = 15000 + (i * 7919) % 2500000;
        r.nfNumber = std::to_string(90000 + i / 3);
        r.number = r.nfNumber + "/" + std::to_string(1 + i % 3);
        r.dailyInterest = 33;
        r.fineRate = 200;
        r.bankId = 1016;
        r.bankAgency = "0" + std::to_string(100 + i % 900);
        insertFinanceDocument(c, r);
    }
}

} // namespace zalt::backend::test
