#pragma once
// Storage of the financial documents: the branches a user may see, the customer search and the
// receivable and collection documents.

#include "replies/Formats.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {

class Connection;
class LikeFragment;

inline constexpr std::string_view kSourceReceivable = "DOCTO_RECEBER";
inline constexpr std::string_view kSourceCollection = "DOCTO_COBRANCA";

struct BranchRow {
    std::int64_t id = 0;   // ID_ETB_ZALT
    std::string shortName; // SG_FIL
};
// The establishments of the company the user may see, by id.
std::vector<BranchRow> visibleBranches(Connection& c, std::int64_t company, std::int64_t user);

struct CustomerMatch {
    std::int64_t id = 0;      // ID_PES_CLI
    std::string name;         // NM_PES_CPL
    std::string businessType; // DC_TIP_EMP
};
// The company's customers whose name holds `fragment` (no wildcard: every character stands for
// itself; letters compared without case for ASCII), by name.
std::vector<CustomerMatch> customersMatching(Connection& c, std::int64_t company,
                                             const LikeFragment& fragment);

struct DocumentFilter {
    std::int64_t company = 0;
    std::int64_t user = 0;                // only the establishments the user may see
    std::vector<std::int64_t> types;      // ID_TIP_DOC: one of them
    std::optional<std::int64_t> customer; // none: every customer
    std::optional<std::int64_t> establishment;
    std::optional<Date> dueFrom, dueTo, issuedFrom, issuedTo; // none: open bound
};

// The texts are views of the current row of the query: valid during the visit only.
struct DocumentView {
    std::string_view source; // TIPO_DOCTO
    std::optional<std::int64_t> controlNumber;
    std::int64_t establishment = 0;
    std::string_view branch; // SG_FIL
    std::int64_t type = 0;
    std::string_view typeDescription;
    std::string_view number;
    std::string_view issuedOn, dueOn; // ISO
    std::int64_t amount = 0;          // x100
    std::string_view nfNumber, reference;
    std::int64_t dailyInterest = 0, fineRate = 0, otherExpenses = 0;
    std::optional<std::int64_t> bankId;
    std::string_view bankAgency;
    // The customer.
    std::int64_t customer = 0;
    std::string_view customerName;
    std::string address, postalCode; // street with complement; CEP written 12345-678
    std::string_view city, stateCode, stateRegistration, taxId, externalCode;
    bool legalEntity = true;
    std::string chargeAddress, chargePostalCode; // the customer's own when none
    std::string_view chargeCity, chargeState;
};
// The documents that match, by due date, establishment and number.
void forEachDocument(Connection& c, const DocumentFilter& filter,
                     const std::function<void(const DocumentView&)>& visit);

// ---- Setting up data (demo data, tests) -------------------------------------------------------

void grantEstablishment(Connection& c, std::int64_t user, std::int64_t company, std::int64_t establishment);
void setCustomerFinanceData(Connection& c, std::int64_t customer, std::string_view businessType,
                            std::string_view externalCode);

struct FinanceDocumentRecord {
    std::string source{kSourceReceivable};
    std::optional<std::int64_t> controlNumber; // receivables only
    std::int64_t company = 0, establishment = 0, type = 1;
    std::string number;
    std::int64_t customer = 0;
    std::string issuedOn, dueOn; // ISO
    std::int64_t amount = 0;
    std::string nfNumber, reference;
    std::int64_t dailyInterest = 0, fineRate = 0, otherExpenses = 0;
    std::optional<std::int64_t> bankId;
    std::string bankAgency;
};
std::int64_t insertFinanceDocument(Connection& c, const FinanceDocumentRecord& r);
struct CustomerBrief {
    std::int64_t id = 0;
    std::string name;
    bool person = false; // registered under a CPF
};
std::vector<CustomerBrief> companyCustomers(Connection& c, std::int64_t company);
// The next free control number of the receivables.
std::int64_t nextControlNumber(Connection& c);

} // namespace zalt::backend
