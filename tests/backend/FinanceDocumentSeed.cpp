#include "FinanceDocumentSeed.h"

#include "replies/Formats.h"
#include "store/FinanceStore.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zalt::backend::test {

void addDuplicatas(Connection& c, std::int64_t company, std::span<const std::int64_t> establishments,
                   int count) {
    const std::vector<CustomerBrief> customers = companyCustomers(c, company);
    if (customers.empty() || establishments.empty())
        throw std::runtime_error("the company has no customers or no establishment was given");
    std::int64_t control = nextControlNumber(c);
    for (int i = 0; i < count; ++i) {
        FinanceDocumentRecord r;
        r.company = company;
        r.establishment = establishments[static_cast<std::size_t>(i) % establishments.size()];
        r.type = 1;
        r.controlNumber = control++;
        r.customer = customers[static_cast<std::size_t>(i) % customers.size()].id;
        r.nfNumber = std::to_string(700000 + i);
        r.number = r.nfNumber + "/" + std::to_string(1 + i % 3);
        r.issuedOn = formatIsoDate({2026, 1 + i % 12, 1 + i % 28});
        r.dueOn = formatIsoDate({2026 + i % 2, 1 + (i / 12) % 12, 1 + (i * 7) % 28});
        r.amount = 15000 + (i * 7919) % 2500000;
        r.dailyInterest = 33;
        r.fineRate = 200;
        r.bankId = 1084;
        r.bankAgency = "1234";
        insertFinanceDocument(c, r);
    }
}

} // namespace zalt::backend::test
