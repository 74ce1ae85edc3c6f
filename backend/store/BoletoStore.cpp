/*
 * Reads and writes the company's collection portfolios and the slip numbers of finance documents
 * and of their portfolio entries. findDocument turns a client key into a SlipMark (document id,
 * portfolio, slip number), which markDocument and enterPortfolio then take. Both first call
 * requireFreeNumber, which throws Refused when another document already holds the number. That
 * holder is found through its own portfolio and slip, through a portfolio entry, or in
 * slip_numbers_elsewhere. Only after those checks do they write finance_documents and
 * portfolio_entries together, so the two keep the same number. alignPortfolioEntries brings
 * entries that differ from their document back to its number.
 */
#include "store/BoletoStore.h"

#include "replies/Reply.h"
#include "store/Database.h"

namespace zalt::backend {

namespace {

// Callers must select document_id, portfolio_id and slip_number in that order; the last two may be
// NULL.
SlipMark readMark(Statement& st) {
    return SlipMark{st.integer(0), st.optionalInteger(1), st.optionalInteger(2)};
}

// The number of another document of the portfolio that holds the slip number (marked on the
// document or entered in the portfolio), if any.
std::optional<std::string> slipHolder(Connection& c, std::int64_t portfolio, std::int64_t document,
                                      std::int64_t slipNumber) {
    // The document itself is excluded, so marking a document again with the number it already
    // holds is not refused. LIMIT 1 means only one holder is ever named.
    auto st = c.prepare("SELECT d.document_number FROM finance_documents d"
                        " WHERE d.document_id <> ? AND ((d.portfolio_id = ? AND d.slip_number = ?)"
                        " OR d.document_id IN (SELECT document_id FROM portfolio_entries"
                        " WHERE portfolio_id = ? AND slip_number = ?)) LIMIT 1");
    // The bind order follows the placeholders: the document once, then portfolio and slip for the
    // document test and again for the entry subquery.
    st.bindAll(document, portfolio, slipNumber, portfolio, slipNumber);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

// The number of the document that a database replaced by a restore had given the slip number in the
// portfolio, unless it is this one, if any.
std::optional<std::string> slipGivenElsewhere(Connection& c, std::int64_t portfolio, std::int64_t document,
                                              std::int64_t slipNumber) {
    // A row is skipped only when it names this same document by both id and number. With a row
    // (portfolio 5, slip 100, document 7, "A1"), document 7 numbered "A1" passes, while document 7
    // now numbered "B2" is refused and "A1" is named.
    auto st = c.prepare("SELECT e.document_number FROM slip_numbers_elsewhere e"
                        " WHERE e.portfolio_id = ? AND e.slip_number = ? AND NOT EXISTS (SELECT 1"
                        " FROM finance_documents d WHERE d.document_id = ? AND d.document_id = e.document_id"
                        " AND d.document_number = e.document_number)");
    st.bindAll(portfolio, slipNumber, document);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

// Live data is checked first, and the restore table only when nothing live holds the number. A
// refusal throws before anything is written.
void requireFreeNumber(Connection& c, std::int64_t portfolio, std::int64_t document, std::int64_t slipNumber) {
    auto holder = slipHolder(c, portfolio, document, slipNumber);
    if (!holder) holder = slipGivenElsewhere(c, portfolio, document, slipNumber);
    if (holder) throw Refused(slipTakenText(slipNumber, *holder));
}

// The portfolio of the document's entry, if it has one.
std::optional<std::int64_t> portfolioEntryOf(Connection& c, std::int64_t document) {
    // The ON CONFLICT (document_id) upsert in enterPortfolio needs document_id to be unique here,
    // so the first row is the only one.
    auto st = c.prepare("SELECT portfolio_id FROM portfolio_entries WHERE document_id = ?");
    st.bind(1, document);
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

// A portfolio entry whose slip number is not its document's.
struct StaleEntry {
    // entrySlip is the entry's number, documentSlip the document's, and number is the
    // document_number used in the log lines.
    std::int64_t document = 0, portfolio = 0, entrySlip = 0, documentSlip = 0;
    std::string number;
};

// Because `<>` yields NULL in SQL, an entry or document with no slip number is never listed.
// Ordering by id makes each pass visit entries in the same order.
std::vector<StaleEntry> staleEntries(Connection& c) {
    std::vector<StaleEntry> out;
    auto st =
        c.prepare("SELECT e.document_id, e.portfolio_id, e.slip_number, d.slip_number, d.document_number"
                  " FROM portfolio_entries e JOIN finance_documents d ON d.document_id = e.document_id"
                  " WHERE d.slip_number <> e.slip_number ORDER BY e.document_id");
    while (st.step())
        out.push_back({st.integer(0), st.integer(1), st.integer(2), st.integer(3), st.text(4)});
    return out;
}

} // namespace

// Passed to Refused by requireFreeNumber.
std::string slipTakenText(std::int64_t slipNumber, std::string_view otherDocument) {
    return "O boleto nº " + std::to_string(slipNumber) + " já pertence ao documento " + std::string(otherDocument) +
           " desta carteira de cobrança.";
}

// The id breaks ties between portfolios with the same description.
std::vector<PortfolioRow> companyPortfolios(Connection& c, std::int64_t company) {
    std::vector<PortfolioRow> out;
    auto st = c.prepare("SELECT portfolio_id, company_code, description, bank_id, cnab_portfolio, agency, account"
                        " FROM collection_portfolios WHERE company_code = ? ORDER BY description, portfolio_id");
    st.bind(1, company);
    while (st.step())
        out.push_back(PortfolioRow{st.integer(0), st.integer(1), st.text(2), st.integer(3), st.integer(4), st.text(5),
                                   st.text(6)});
    return out;
}

// All of the company's portfolios are loaded and matched by id, so an id that belongs to another
// company gives nullopt.
std::optional<PortfolioRow> portfolioOf(Connection& c, std::int64_t company, std::int64_t portfolio) {
    for (PortfolioRow& p : companyPortfolios(c, company))
        if (p.id == portfolio) return std::move(p);
    return std::nullopt;
}

// The id comes from the caller and is written as given, not generated.
std::int64_t insertPortfolio(Connection& c, const PortfolioRow& p) {
    c.prepare("INSERT INTO collection_portfolios (portfolio_id, company_code, description, bank_id,"
              " cnab_portfolio, agency, account) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(p.id, p.company, p.description, p.bankId, p.cnab, p.agency, p.account)
        .execute();
    return p.id;
}

// Only rows with source 'DOCTO_COBRANCA' match. If several rows match, the first one stepped is
// returned.
std::optional<SlipMark> findDocument(Connection& c, std::int64_t company, const CollectionKey& key) {
    auto st = c.prepare("SELECT document_id, portfolio_id, slip_number FROM finance_documents"
                        " WHERE company_code = ? AND establishment_id = ? AND source = 'DOCTO_COBRANCA'"
                        " AND document_type_id = ? AND document_number = ?");
    st.bindAll(company, key.establishment, key.type, key.number);
    if (!st.step()) return std::nullopt;
    return readMark(st);
}

// Only rows with source 'DOCTO_RECEBER' match, found by control number instead of type and number.
std::optional<SlipMark> findDocument(Connection& c, std::int64_t company, const ReceivableKey& key) {
    auto st = c.prepare("SELECT document_id, portfolio_id, slip_number FROM finance_documents"
                        " WHERE company_code = ? AND establishment_id = ? AND source = 'DOCTO_RECEBER'"
                        " AND control_number = ?");
    st.bindAll(company, key.establishment, key.controlNumber);
    if (!st.step()) return std::nullopt;
    return readMark(st);
}

// A document without a portfolio skips this first check. Both checks run before either update, so
// a refusal leaves both tables as they were.
void markDocument(Connection& c, const SlipMark& doc, std::int64_t slipNumber) {
    if (doc.portfolio) requireFreeNumber(c, *doc.portfolio, doc.document, slipNumber);
    // The document's portfolio entry takes the new number with it, or an entry left with the old
    // number would keep that number from every other document of its portfolio.
    const auto entryPortfolio = portfolioEntryOf(c, doc.document);
    // The optionals are compared, so an entry in portfolio 4 for a document in portfolio 3 is
    // checked in both. An entry whose document has no portfolio is checked in the entry's
    // portfolio alone.
    if (entryPortfolio && entryPortfolio != doc.portfolio)
        requireFreeNumber(c, *entryPortfolio, doc.document, slipNumber);
    c.prepare("UPDATE finance_documents SET slip_number = ? WHERE document_id = ?")
        .bindAll(slipNumber, doc.document)
        .execute();
    if (entryPortfolio)
        c.prepare("UPDATE portfolio_entries SET slip_number = ? WHERE document_id = ?")
            .bindAll(slipNumber, doc.document)
            .execute();
}

// Only the target portfolio is checked. The portfolio the document leaves is not.
void enterPortfolio(Connection& c, const SlipMark& doc, std::int64_t portfolio, std::int64_t slipNumber,
                    std::int64_t user) {
    requireFreeNumber(c, portfolio, doc.document, slipNumber);
    // Because of the WHERE on DO UPDATE, entering the same portfolio and number again keeps the
    // first entered_by and entered_at. entered_at is UTC in ISO 8601.
    c.prepare("INSERT INTO portfolio_entries (document_id, portfolio_id, slip_number, entered_by, entered_at)"
              " VALUES (?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))"
              " ON CONFLICT (document_id) DO UPDATE SET portfolio_id = excluded.portfolio_id,"
              " slip_number = excluded.slip_number, entered_by = excluded.entered_by,"
              " entered_at = excluded.entered_at"
              " WHERE portfolio_id <> excluded.portfolio_id OR slip_number <> excluded.slip_number")
        .bindAll(doc.document, portfolio, slipNumber, user)
        .execute();
    // Runs after the entry is written, so the document ends with the same portfolio and number as
    // its entry.
    c.prepare("UPDATE finance_documents SET portfolio_id = ?, slip_number = ? WHERE document_id = ?")
        .bindAll(portfolio, slipNumber, doc.document)
        .execute();
}

void alignPortfolioEntries(Connection& c, const MigrationLog& log) {
    // Moving one entry can free the number another one needs: passes until one moves nothing.
    std::vector<StaleEntry> stale = staleEntries(c);
    // Each pass re-reads the stale list, and the loop stops after a pass that moves nothing.
    // Example: entry X holds 5 while its document has 6, and entry Y holds 6 while its document
    // has 7. If X comes first, it waits on Y's 6, Y moves to 7, and the next pass moves X.
    for (bool moved = !stale.empty(); moved; stale = staleEntries(c)) {
        moved = false;
        for (const StaleEntry& e : stale) {
            // Only live holders block a move; slip_numbers_elsewhere is not consulted here.
            if (slipHolder(c, e.portfolio, e.document, e.documentSlip)) continue;
            c.prepare("UPDATE portfolio_entries SET slip_number = ? WHERE document_id = ?")
                .bindAll(e.documentSlip, e.document)
                .execute();
            log("entrada de carteira renumerada: o documento " + e.number + " (id " +
                std::to_string(e.document) + "), carteira " + std::to_string(e.portfolio) + ", boleto nº " +
                std::to_string(e.entrySlip) + " -> nº " + std::to_string(e.documentSlip));
            moved = true;
        }
    }
    // stale now holds the last re-read, the entries no pass could move. When nothing was stale at
    // the start, the loop never ran and nothing is logged.
    for (const StaleEntry& e : stale)
        log("entrada de carteira mantida como estava: o documento " + e.number + " (id " +
            std::to_string(e.document) + ") traz o boleto nº " + std::to_string(e.documentSlip) +
            ", que outro documento da carteira " + std::to_string(e.portfolio) +
            " já tem; a entrada segue com o nº " + std::to_string(e.entrySlip));
}

// With orWithout false, the `? = 1` test fails and only the portfolio's documents match. emplace
// keeps the first row when two rows share a key.
std::map<DocumentKey, std::optional<std::int64_t>> portfolioDocuments(Connection& c, std::int64_t company,
                                                                      std::int64_t portfolio, bool orWithout) {
    std::map<DocumentKey, std::optional<std::int64_t>> out;
    auto st = c.prepare("SELECT source, establishment_id, document_type_id, document_number, slip_number"
                        " FROM finance_documents"
                        " WHERE company_code = ? AND (portfolio_id = ? OR (? = 1 AND portfolio_id IS NULL))");
    st.bindAll(company, portfolio, orWithout ? 1 : 0);
    while (st.step())
        out.emplace(DocumentKey{st.text(0), st.integer(1), st.integer(2), st.text(3)}, st.optionalInteger(4));
    return out;
}

std::vector<std::int64_t> allDocumentTypes(Connection& c) {
    std::vector<std::int64_t> out;
    auto st = c.prepare("SELECT document_type_id FROM document_types ORDER BY document_type_id");
    while (st.step())
        out.push_back(st.integer(0));
    return out;
}

// Neither slip_number nor any portfolio entry is touched.
void assignPortfolio(Connection& c, std::int64_t document, std::int64_t portfolio) {
    c.prepare("UPDATE finance_documents SET portfolio_id = ? WHERE document_id = ?").bindAll(portfolio, document).execute();
}

void setDocumentBank(Connection& c, std::int64_t document, std::int64_t bank) {
    c.prepare("UPDATE finance_documents SET bank_id = ? WHERE document_id = ?").bindAll(bank, document).execute();
}

std::vector<std::int64_t> companyDocuments(Connection& c, std::int64_t company) {
    std::vector<std::int64_t> out;
    auto st = c.prepare("SELECT document_id FROM finance_documents WHERE company_code = ? ORDER BY document_id");
    st.bind(1, company);
    while (st.step())
        out.push_back(st.integer(0));
    return out;
}

} // namespace zalt::backend
