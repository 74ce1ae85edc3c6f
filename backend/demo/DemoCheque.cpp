/*
 * Holds the demo bank accounts in a function-local static, built on the first call, and inserts
 * them in vector order. The vector is returned by reference, so callers see exactly the rows that
 * fillDemoCheque inserted, in the same order.
 */
#include "demo/DemoCheque.h"

namespace zalt::backend {

const std::vector<BankAccountRow>& demoBankAccounts() {
    // The fields are positional, in the order BankAccountRow declares them. The std::nullopt
    // entries are the two accounts written without a check digit.
    static const std::vector<BankAccountRow> accounts = {
        {100, 100, 9001, "BANCO DO BRASIL S.A.", "001", "3321-9", "45012", "7", true},
        {100, 100, 9033, "BANCO SANTANDER (BRASIL) S.A.", "033", "0412", "13002754", "1", true},
        {100, 100, 9237, "BANCO BRADESCO S.A.", "237", "2268", "0098123", std::nullopt, true},
        {100, 100, 9104, "CAIXA ECONÔMICA FEDERAL", "104", "0235", "00019877", "4", false},
        {100, 5281, 9341, "ITAÚ UNIBANCO S.A.", "341", "0781", "55601", std::nullopt, true},
        {7, 701, 9001, "BANCO DO BRASIL S.A.", "001", "1615-2", "30877", "X", true},
    };
    return accounts;
}

void fillDemoCheque(DemoContext& ctx) {
    for (const BankAccountRow& a : demoBankAccounts())
        insertBankAccount(ctx.c, a);
}

} // namespace zalt::backend
