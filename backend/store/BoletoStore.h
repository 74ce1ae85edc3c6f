#pragma once
// Storage of the bank slips: the company's collection portfolios and the marking of a document
// with its slip number and its entry in a portfolio.
//
// A document carries one slip number (NR_BOL_BANC, a whole number) and at most one portfolio.
// Within one portfolio a slip number belongs to one document: marking another document with a
// number the portfolio already holds is refused; marking the same document again with the same
// number changes nothing.

#include "store/Migrations.h"

#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zalt::backend {

class Connection;

struct PortfolioRow {
    std::int64_t id = 0;        // ID_CRT_COB
    std::int64_t company = 0;
    std::string description;    // DC_CRT_COB
    std::int64_t bankId = 0;    // ID_PES_BAN
    std::int64_t cnab = 0;      // NR_CRT_CNAB
    std::string agency;         // CD_AGE_BAN_CNAB
    std::string account;        // NR_CCOR_CNAB, as the bank writes it (may hold a hyphen)
};

std::vector<PortfolioRow> companyPortfolios(Connection& c, std::int64_t company);
std::optional<PortfolioRow> portfolioOf(Connection& c, std::int64_t company, std::int64_t portfolio);
std::int64_t insertPortfolio(Connection& c, const PortfolioRow& p); // demo data, tests

// A document by the keys the client sends: a collection document by establishment, type and
// number; a receivable by establishment and control number. Only documents of `company`.
struct CollectionKey {
    std::int64_t establishment = 0, type = 0;
    std::string number;
};
struct ReceivableKey {
    std::int64_t establishment = 0, controlNumber = 0;
};

struct SlipMark {
    std::int64_t document = 0;
    std::optional<std::int64_t> portfolio;
    std::optional<std::int64_t> slipNumber;
};
std::optional<SlipMark> findDocument(Connection& c, std::int64_t company, const CollectionKey& key);
std::optional<SlipMark> findDocument(Connection& c, std::int64_t company, const ReceivableKey& key);

// The document marked with the slip number, its portfolio entry (if any) moved to that number in
// the same transaction; refused (throwing Refused) when another document of its portfolio, or of
// its entry's, holds that number.
void markDocument(Connection& c, const SlipMark& doc, std::int64_t slipNumber);
// The document entered into the portfolio with the slip number: its entry written (or moved) and
// the document marked; refused when another document of that portfolio holds that number.
void enterPortfolio(Connection& c, const SlipMark& doc, std::int64_t portfolio, std::int64_t slipNumber,
                    std::int64_t user);

// The documents (source, establishment, type, number) in the portfolio, and with orWithout also
// those in no portfolio yet, with their slip numbers.
using DocumentKey = std::tuple<std::string, std::int64_t, std::int64_t, std::string>;
std::map<DocumentKey, std::optional<std::int64_t>> portfolioDocuments(Connection& c, std::int64_t company, std::int64_t portfolio,
                                         bool orWithout);
// Every document type id (sel_boleto looks at documents of every type).
std::vector<std::int64_t> allDocumentTypes(Connection& c);

// Setting up data (demo data, tests): a document put into a portfolio without a slip number, or
// given to another bank; the company's documents by id.
void assignPortfolio(Connection& c, std::int64_t document, std::int64_t portfolio);
void setDocumentBank(Connection& c, std::int64_t document, std::int64_t bank);
std::vector<std::int64_t> companyDocuments(Connection& c, std::int64_t company);

// Migration: an entry left with an older slip number than its document's takes the document's
// number, unless another entry of its portfolio holds that number; the log names each entry it
// renumbers (document, portfolio, old number -> new number) and each it leaves as it was.
void alignPortfolioEntries(Connection& c, const MigrationLog& log);

std::string slipTakenText(std::int64_t slipNumber, std::string_view otherDocument);

// The slip numbers that a database replaced by a restore had given to documents of a portfolio, and
// that the copy put in its place lacked (store/RestoreReconciliation): taken, as above, for every
// other document of the portfolio. Made by migration 9, and by a restore in a copy of an older schema.
constexpr std::string_view kSlipNumbersElsewhereSchema = R"SQL(
CREATE TABLE IF NOT EXISTS slip_numbers_elsewhere (
    portfolio_id    INTEGER NOT NULL,       -- ID_CRT_COB
    slip_number     INTEGER NOT NULL,       -- NR_BOL_BANC
    document_id     INTEGER NOT NULL,       -- the document that holds it there
    document_number TEXT NOT NULL,          -- its NR_DOC, as the refusal names it
    PRIMARY KEY (portfolio_id, slip_number)
);
)SQL";

} // namespace zalt::backend
