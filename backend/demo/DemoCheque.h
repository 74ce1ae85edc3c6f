#pragma once
// The demo data of cheques: bank accounts of company 100 (active and inactive, with and without
// the account's check digit, one of the bank of official number 033, one kept by a branch) and
// one account of company 7. The cheque register starts empty.

#include "demo/DemoContext.h"
#include "store/ChequeStore.h"

#include <vector>

namespace zalt::backend {

// The accounts the demo creates, in the order they are inserted.
const std::vector<BankAccountRow>& demoBankAccounts();
void fillDemoCheque(DemoContext& ctx);

} // namespace zalt::backend
