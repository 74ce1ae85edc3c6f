#pragma once
// Storage of the companies' bank accounts and of the register of issued cheques.

#include "store/Migrations.h"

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

// The forms the register compares a cheque by. The number as a whole number: blanks around it and
// leading zeros dropped (" 0123 " is "123", "000" is "0"); a number holding anything but digits,
// which only rows recorded before the number had to be one can hold, is its text without the
// blanks around it. The series without blanks around it, in upper case (ASCII and the Latin-1
// letters: "v" is "V", "ç" is "Ç").
std::string chequeNumberKey(std::string_view number);
std::string chequeSeriesKey(std::string_view series);

// The cheque of the account with that number and series, compared by the forms above; the row
// carries the number and series as they were recorded.
std::optional<IssuedChequeRow> findIssuedCheque(Connection& c, const ChequeKey& key);
// False when the register already holds that cheque, compared by the forms above (nothing is
// written then).
bool insertIssuedCheque(Connection& c, const IssuedChequeRow& row);

// Migration: gives every recorded cheque its compared forms, oldest first. A row whose forms an
// older row already holds is the same cheque recorded twice: it keeps no forms and stays as it was,
// and the log names it with the row it repeats.
void keyIssuedCheques(Connection& c, const MigrationLog& log);

} // namespace zalt::backend
