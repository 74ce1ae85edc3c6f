#pragma once
// Storage of the companies' bank accounts and of the register of issued cheques.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

class Connection;

struct BankAccountRow {
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::int64_t bankId = 0;                 // ID_PES_BAN
    std::string bankName;                    // BANCO
    std::string officialNumber;              // NR_OFI_BAN ("033")
    std::string agency;                      // CD_AGE_BAN
    std::string account;                     // NR_CCOR
    std::optional<std::string> accountDigit; // DC_CCOR
    bool active = true;                      // IC_ATV_INA 'A' / 'I'
};

// Which accounts a list takes: the active ones, the inactive ones or all.
enum class AccountStatusFilter { Active, Inactive, All };

// The company's accounts, of one establishment or (no establishment) of all, in the order of
// bank name, agency and account.
std::vector<BankAccountRow> bankAccounts(Connection& c, std::int64_t company,
                                         std::optional<std::int64_t> establishment,
                                         AccountStatusFilter filter);
std::optional<BankAccountRow> findBankAccount(Connection& c, std::int64_t company, std::int64_t bankId,
                                              std::string_view agency, std::string_view account);
void insertBankAccount(Connection& c, const BankAccountRow& row);

// The key of a cheque in the register.
struct ChequeKey {
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::int64_t bankId = 0;
    std::string agency;
    std::string account;
    std::string number; // NR_CHE
    std::string series; // NR_SER
};

struct IssuedChequeRow {
    ChequeKey key;
    std::int64_t amountCents = 0; // VL_CH x100
    std::string payee;            // DC_FAV
    std::string depositDateIso;   // DT_DEP
    std::string note;             // DC_OBS
    std::int64_t issuedBy = 0;    // user code
    std::string issuedAt;         // UTC, ISO 8601
};

std::optional<IssuedChequeRow> findIssuedCheque(Connection& c, const ChequeKey& key);
// False when the register already holds a cheque with that key (nothing is written then).
bool insertIssuedCheque(Connection& c, const IssuedChequeRow& row);

} // namespace zalt::backend
