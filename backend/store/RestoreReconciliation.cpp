/*
 * Finds what a replaced database recorded that a restored copy lacks, and reports it so the copy
 * does not issue the same numbers again. compareWithReplaced opens the replaced file read-only as
 * main and attaches the copy as "copia". Each find* query then appends rows to one
 * WhatTheCopyLacks: series, notas fiscais, invoiced orders, cheques and slip numbers. recordInCopy
 * writes part of that result into the copy, and reportLines turns it into Portuguese log lines.
 * The same WhatTheCopyLacks is meant to be passed from the comparison to both of these.
 */
#include "store/RestoreReconciliation.h"

#include "store/BoletoStore.h"
#include "store/Database.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

// The copy, beside the replaced database in one connection.
constexpr char kCopy[] = "copia";
// Numbers named in a line; beyond them, how many more (or the first and the last).
constexpr std::size_t kNamed = 10;

std::int64_t integerAt(sqlite3_stmt* st, int column) {
    return sqlite3_column_int64(st, column);
}

// A NULL column is told apart from 0 here. The LEFT JOIN in findSeries yields NULL for a series
// the copy lacks, and slips without a portfolio carry NULL.
std::optional<std::int64_t> optionalAt(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(st, column);
}

// sqlite3_column_text returns null for a NULL column; that becomes an empty string.
std::string textAt(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? text : "";
}

// The tables of `schema` ("main" or the copy's).
std::set<std::string> tablesOf(ReadOnlyDatabase& db, const std::string& schema) {
    // The schema name is put into the SQL text; callers pass only "main" or kCopy.
    const std::vector<std::string> names =
        db.column(("SELECT name FROM " + schema + ".sqlite_schema WHERE type = 'table'").c_str());
    return {names.begin(), names.end()};
}

// A series is listed when the copy lacks it (c.last_number NULL) or its last number is lower.
// Example: main at 5921 and copy at 4688 gives copyNumber 4688; equal numbers list nothing.
void findSeries(ReadOnlyDatabase& db, WhatTheCopyLacks& lacks) {
    db.forEachRow("SELECT s.company_code, s.establishment_id, s.series_code, s.description, s.last_number,"
                  " c.last_number FROM main.nf_series s LEFT JOIN copia.nf_series c"
                  " ON c.company_code = s.company_code AND c.establishment_id = s.establishment_id"
                  " AND c.series_code = s.series_code"
                  " WHERE c.last_number IS NULL OR c.last_number < s.last_number ORDER BY 1, 2, 3",
                  [&](sqlite3_stmt* st) {
                      lacks.series.push_back({integerAt(st, 0), integerAt(st, 1), textAt(st, 2),
                                              textAt(st, 3), integerAt(st, 4), optionalAt(st, 5)});
                  });
}

// Matching is on all four key columns. The ORDER BY keeps each series' numbers ascending, which
// nfNumbers relies on for its first and last.
void findNotasFiscais(ReadOnlyDatabase& db, WhatTheCopyLacks& lacks) {
    db.forEachRow(
        "SELECT n.company_code, n.establishment_id, n.series_code, n.nf_number FROM main.notas_fiscais n"
        " WHERE NOT EXISTS (SELECT 1 FROM copia.notas_fiscais c WHERE c.company_code = n.company_code"
        " AND c.establishment_id = n.establishment_id AND c.series_code = n.series_code"
        " AND c.nf_number = n.nf_number) ORDER BY 1, 2, 3, 4",
        [&](sqlite3_stmt* st) {
            lacks.notasFiscais.push_back(
                {integerAt(st, 0), integerAt(st, 1), textAt(st, 2), integerAt(st, 3)});
        });
}

// An order is listed when it is 'F' in main and the copy either lacks it or holds it with another
// status.
void findInvoicedOrders(ReadOnlyDatabase& db, WhatTheCopyLacks& lacks) {
    db.forEachRow("SELECT o.order_id FROM main.billing_orders o WHERE o.status = 'F' AND NOT EXISTS"
                  " (SELECT 1 FROM copia.billing_orders c WHERE c.order_id = o.order_id AND c.status = 'F')"
                  " ORDER BY 1",
                  [&](sqlite3_stmt* st) { lacks.invoicedOrders.push_back(integerAt(st, 0)); });
}

// A cheque as the register compares it (store/ChequeStore): the account, the number as a whole number
// and the series without case.
using ChequeIdentity =
    std::tuple<std::int64_t, std::int64_t, std::int64_t, std::string, std::string, std::string, std::string>;

ChequeIdentity identityOf(const ChequeKey& k) {
    return {k.company,
            k.establishment,
            k.bankId,
            k.agency,
            k.account,
            chequeNumberKey(k.number),
            chequeSeriesKey(k.series)};
}

// Columns 0 to 6 must follow the order of kKey in findCheques.
ChequeKey chequeKeyAt(sqlite3_stmt* st) {
    return {integerAt(st, 0), integerAt(st, 1), integerAt(st, 2), textAt(st, 3),
            textAt(st, 4),    textAt(st, 5),    textAt(st, 6)};
}

// The copy's cheques are read into a set first, then main's rows are checked against it.
void findCheques(ReadOnlyDatabase& db, WhatTheCopyLacks& lacks) {
    constexpr char kKey[] = "company_code, establishment_id, bank_id, agency, account, cheque_number, series";
    std::set<ChequeIdentity> inCopy;
    db.forEachRow((std::string("SELECT ") + kKey + " FROM copia.issued_cheques").c_str(),
                  [&](sqlite3_stmt* st) { inCopy.insert(identityOf(chequeKeyAt(st))); });
    db.forEachRow((std::string("SELECT ") + kKey +
                   ", amount, payee, deposit_date, note, issued_by, issued_at FROM main.issued_cheques"
                   " ORDER BY 1, 2, 3, 4, 5, issued_at")
                      .c_str(),
                  [&](sqlite3_stmt* st) {
                      // Columns 7 to 12 are the fields selected after kKey.
                      IssuedChequeRow row{chequeKeyAt(st), integerAt(st, 7),  textAt(st, 8), textAt(st, 9),
                                          textAt(st, 10),  integerAt(st, 11), textAt(st, 12)};
                      // Main's rows are also inserted into the set, so two main rows that fold to
                      // one identity are listed once. The one kept is the first by issued_at
                      // within its account.
                      if (inCopy.insert(identityOf(row.key)).second) lacks.cheques.push_back(std::move(row));
                  });
}

// The slip numbers the replaced database gave (on a document, in a portfolio entry, or kept from a
// database an earlier restore replaced) that the copy does not hold: in a portfolio, no document of it
// there holds the number; without one, the document there does not carry it.
void findSlips(ReadOnlyDatabase& db, WhatTheCopyLacks& lacks, bool keptInReplaced, bool keptInCopy) {
    // UNION drops identical rows coming from the three sources. A slip in a portfolio is lacking
    // only when no copy document, portfolio entry or kept number of that portfolio holds it.
    // Without a portfolio, only the same document in the copy is checked. Sorting on "portfolio_id
    // IS NULL" puts portfolio slips first.
    const std::string sql =
        "WITH held (portfolio_id, slip_number, document_id, document_number) AS ("
        " SELECT portfolio_id, slip_number, document_id, document_number FROM main.finance_documents"
        " WHERE slip_number IS NOT NULL"
        " UNION SELECT e.portfolio_id, e.slip_number, e.document_id, d.document_number"
        " FROM main.portfolio_entries e JOIN main.finance_documents d ON d.document_id = e.document_id" +
        std::string(keptInReplaced ? " UNION SELECT portfolio_id, slip_number, document_id, document_number"
                                     " FROM main.slip_numbers_elsewhere"
                                   : "") +
        ") SELECT h.portfolio_id, h.slip_number, h.document_id, h.document_number FROM held h WHERE"
        " CASE WHEN h.portfolio_id IS NULL THEN NOT EXISTS (SELECT 1 FROM copia.finance_documents d"
        " WHERE d.document_id = h.document_id AND d.slip_number = h.slip_number)"
        " ELSE NOT EXISTS (SELECT 1 FROM copia.finance_documents d WHERE d.portfolio_id = h.portfolio_id"
        " AND d.slip_number = h.slip_number) AND NOT EXISTS (SELECT 1 FROM copia.portfolio_entries e"
        " WHERE e.portfolio_id = h.portfolio_id AND e.slip_number = h.slip_number)" +
        std::string(keptInCopy ? " AND NOT EXISTS (SELECT 1 FROM copia.slip_numbers_elsewhere x"
                                 " WHERE x.portfolio_id = h.portfolio_id AND x.slip_number = h.slip_number)"
                               : "") +
        " END ORDER BY h.portfolio_id IS NULL, 1, 2, 3";
    db.forEachRow(sql.c_str(), [&](sqlite3_stmt* st) {
        lacks.slips.push_back({optionalAt(st, 0), integerAt(st, 1), integerAt(st, 2), textAt(st, 3)});
    });
}

// "4689, 4690 e 4691"; beyond kNamed items, the first ones "e mais N".
std::string listed(const std::vector<std::string>& items) {
    // Example: {"a","b","c"} gives "a, b e c". Twelve items give the first ten joined by ", " (no
    // " e ", since named differs from size) and then " e mais 2". An empty list gives "".
    std::string text;
    const std::size_t named = std::min(items.size(), kNamed);
    for (std::size_t i = 0; i < named; ++i)
        text += (i == 0 ? "" : i + 1 == named && named == items.size() ? " e " : ", ") + items[i];
    if (items.size() > named) text += " e mais " + std::to_string(items.size() - named);
    return text;
}

// NF numbers in order: "nº 4691 e 4692", or when many "do nº 4689 ao nº 5922".
std::string nfNumbers(const std::vector<std::int64_t>& numbers) {
    // Over kNamed, only the first and last are shown, so gaps between them do not appear.
    if (numbers.size() > kNamed)
        return "do nº " + std::to_string(numbers.front()) + " ao nº " + std::to_string(numbers.back());
    std::vector<std::string> items;
    for (const std::int64_t n : numbers)
        items.push_back(std::to_string(n));
    return "nº " + listed(items);
}

// The report groups by (company, establishment, series), merging series with missing notas fiscais
// and series whose numbering lags. The std::set keeps them in tuple order.
void nfLines(const WhatTheCopyLacks& lacks, std::vector<std::string>& lines) {
    using Series = std::tuple<std::int64_t, std::int64_t, std::string>;
    std::map<Series, std::vector<std::int64_t>> issued;
    std::map<Series, std::int64_t> next;
    for (const IssuedNf& n : lacks.notasFiscais)
        issued[{n.company, n.establishment, n.series}].push_back(n.number);
    for (const SeriesLead& s : lacks.series)
        next[{s.company, s.establishment, s.series}] = std::max(s.lastNumber, s.copyNumber.value_or(0)) + 1;
    std::set<Series> all;
    for (const auto& [series, numbers] : issued)
        all.insert(series);
    for (const auto& [series, number] : next)
        all.insert(series);
    for (const auto& series : all) {
        const auto& [company, establishment, code] = series;
        std::string line = "  notas fiscais da empresa " + std::to_string(company) + ", estabelecimento " +
                           std::to_string(establishment) + ", série " + code + ": ";
        if (const auto found = issued.find(series); found != issued.end())
            line += std::to_string(found->second.size()) +
                    (found->second.size() == 1 ? " emitida (" : " emitidas (") + nfNumbers(found->second) +
                    ")";
        if (const auto found = next.find(series); found != next.end())
            line += std::string(issued.count(series) ? "; " : "") + "a numeração segue do nº " +
                    std::to_string(found->second);
        lines.push_back(line);
    }
}

// This string is the grouping key in chequeLines, so accounts are listed in its text order.
std::string accountOf(const ChequeKey& k) {
    return "empresa " + std::to_string(k.company) + ", estabelecimento " + std::to_string(k.establishment) +
           ", banco " + std::to_string(k.bankId) + ", agência " + k.agency + ", conta " + k.account;
}

void chequeLines(const WhatTheCopyLacks& lacks, std::vector<std::string>& lines) {
    if (lacks.cheques.empty()) return;
    lines.push_back("  cheques: " + std::to_string(lacks.cheques.size()) +
                    ", registrados também no banco restaurado, que os recusa como já emitidos:");
    std::map<std::string, std::vector<std::string>> byAccount;
    for (const IssuedChequeRow& c : lacks.cheques)
        byAccount[accountOf(c.key)].push_back("nº " + c.key.number + " série " + c.key.series);
    for (const auto& [account, cheques] : byAccount)
        lines.push_back("    " + account + ": " + listed(cheques));
}

void slipLines(const WhatTheCopyLacks& lacks, std::vector<std::string>& lines) {
    if (lacks.slips.empty()) return;
    lines.push_back("  boletos: " + std::to_string(lacks.slips.size()) +
                    ", que o banco restaurado recusa a outro documento da mesma carteira:");
    // std::optional orders nullopt before any value, so the line for documents without a portfolio
    // comes first here, unlike the SQL order.
    std::map<std::optional<std::int64_t>, std::vector<std::string>> byPortfolio;
    for (const GivenSlip& s : lacks.slips)
        byPortfolio[s.portfolio].push_back("nº " + std::to_string(s.slipNumber) + " (documento " +
                                           s.documentNumber + ")");
    for (const auto& [portfolio, slips] : byPortfolio)
        lines.push_back(
            "    " +
            (portfolio ? "carteira " + std::to_string(*portfolio)
                       : std::string("documentos sem carteira, cujos números nenhuma carteira confere")) +
            ": " + listed(slips));
}

} // namespace

bool WhatTheCopyLacks::anything() const {
    return !series.empty() || !notasFiscais.empty() || !invoicedOrders.empty() || !cheques.empty() ||
           !slips.empty();
}

WhatTheCopyLacks compareWithReplaced(const fs::path& replaced, const fs::path& copy, const fs::path& scratch,
                                     const std::atomic<bool>* stop) {
    WhatTheCopyLacks lacks;
    std::error_code ec;
    // A missing or unreadable path returns with compared false and no notCompared, which
    // reportLines turns into no lines at all.
    if (!fs::exists(replaced, ec)) return lacks;
    try {
        ReadOnlyDatabase db(replaced, scratch, ReadAccess::HeldAlone);
        if (stop) db.stopWhen(*stop);
        const std::set<std::string> ours = tablesOf(db, "main");
        // Without schema_version the file is not taken as one of this server's databases, and
        // nothing is compared.
        if (!ours.count("schema_version")) {
            lacks.notCompared = "não é um banco do zalt-server";
            return lacks;
        }
        db.attachUnchanging(copy, kCopy);
        const std::set<std::string> theCopys = tablesOf(db, kCopy);
        // A group of queries runs only when all of its tables exist on both sides. A copy or
        // replaced file from an older schema skips that group instead of failing on it.
        auto inBoth = [&](std::initializer_list<const char*> tables) {
            return std::all_of(tables.begin(), tables.end(),
                               [&](const char* t) { return ours.count(t) && theCopys.count(t); });
        };
        if (inBoth({"nf_series", "notas_fiscais", "billing_orders"})) {
            findSeries(db, lacks);
            findNotasFiscais(db, lacks);
            findInvoicedOrders(db, lacks);
        }
        if (inBoth({"issued_cheques"})) findCheques(db, lacks);
        if (inBoth({"finance_documents", "portfolio_entries"}))
            findSlips(db, lacks, ours.count("slip_numbers_elsewhere") > 0,
                      theCopys.count("slip_numbers_elsewhere") > 0);
        lacks.compared = true;
    } catch (const StoreError& e) {
        // throwIfStopped gets the stop first. Otherwise findings made before the error are
        // dropped, and only the error text is kept as the reason for not comparing.
        throwIfStopped(stop);
        lacks = {};
        lacks.notCompared = e.what();
    }
    return lacks;
}

void recordInCopy(const fs::path& copy, const WhatTheCopyLacks& lacks) {
    Connection c(copy);
    // What the rows refer to (an account, a user, an establishment) may have come after the copy: the
    // numbers are kept all the same.
    c.executeScript("PRAGMA foreign_keys = OFF");
    Transaction tx(c);
    // The MAX in the upsert never lowers a number the copy already holds. The description is
    // written only when the series is new.
    for (const SeriesLead& s : lacks.series)
        c.prepare(
             "INSERT INTO nf_series (company_code, establishment_id, series_code, description, last_number)"
             " VALUES (?, ?, ?, ?, ?) ON CONFLICT (company_code, establishment_id, series_code)"
             " DO UPDATE SET last_number = MAX(last_number, excluded.last_number)")
            .bindAll(s.company, s.establishment, s.series, s.description, s.lastNumber)
            .execute();
    if (!lacks.cheques.empty()) {
        // step() is true when the column exists. That decides between insertIssuedCheque and the
        // plain insert below.
        auto keyed = c.prepare("SELECT 1 FROM pragma_table_info('issued_cheques') WHERE name = 'number_key'");
        const bool withKeys = keyed.step();
        for (const IssuedChequeRow& r : lacks.cheques) {
            if (withKeys) {
                insertIssuedCheque(c, r);
                continue;
            }
            // A copy from before the register compared cheques by their keys: its upgrade keys them.
            const ChequeKey& k = r.key;
            c.prepare(
                 "INSERT OR IGNORE INTO issued_cheques (company_code, establishment_id, bank_id, agency,"
                 " account, cheque_number, series, amount, payee, deposit_date, note, issued_by, issued_at)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .bindAll(k.company, k.establishment, k.bankId, k.agency, k.account, k.number, k.series,
                         r.amountCents, r.payee, r.depositDateIso, r.note, r.issuedBy, r.issuedAt)
                .execute();
        }
    }
    // Only slips with a portfolio are written, into a table created only when there is at least
    // one. Notas fiscais, invoiced orders and slips without a portfolio reach the report only.
    if (std::any_of(lacks.slips.begin(), lacks.slips.end(), [](const GivenSlip& s) { return s.portfolio; })) {
        c.executeScript(kSlipNumbersElsewhereSchema);
        for (const GivenSlip& s : lacks.slips)
            if (s.portfolio)
                c.prepare(
                     "INSERT OR IGNORE INTO slip_numbers_elsewhere (portfolio_id, slip_number, document_id,"
                     " document_number) VALUES (?, ?, ?, ?)")
                    .bindAll(*s.portfolio, s.slipNumber, s.document, s.documentNumber)
                    .execute();
    }
    // Nothing is committed until every row above is written.
    tx.commit();
}

std::vector<std::string> reportLines(const WhatTheCopyLacks& lacks, const fs::path& setAside) {
    // A failed comparison yields one warning that points to the set-aside file instead of any
    // findings.
    if (!lacks.notCompared.empty())
        return {
            "AVISO: o banco substituído não foi comparado com a cópia (" + lacks.notCompared +
            "): confira nele, em " + setAside.string() +
            ", as notas fiscais, os cheques e os boletos emitidos depois da cópia, que o banco restaurado "
            "não conhece e pode emitir de novo"};
    if (!lacks.compared) return {};
    if (!lacks.anything())
        return {
            "o banco substituído não tem nota fiscal, cheque, boleto nem ordem faturada que falte na cópia"};
    // After the header the order is fixed: notas fiscais, invoiced orders, cheques, then slips.
    // Each part adds lines only when it has rows.
    std::vector<std::string> lines{"o banco substituído tem o que a cópia não tem; ele fica de lado em " +
                                   setAside.string() + ", onde isto se confere, para acertar à mão:"};
    nfLines(lacks, lines);
    if (!lacks.invoicedOrders.empty()) {
        std::vector<std::string> orders;
        for (const std::int64_t id : lacks.invoicedOrders)
            orders.push_back(std::to_string(id));
        lines.push_back(
            "  ordens de faturamento faturadas nele e não na cópia: " + std::to_string(orders.size()) +
            " (nº " + listed(orders) + "): não as fature de novo sem conferir as notas fiscais acima");
    }
    chequeLines(lacks, lines);
    slipLines(lacks, lines);
    return lines;
}

} // namespace zalt::backend
