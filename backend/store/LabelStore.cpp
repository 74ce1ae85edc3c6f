/*
 * Runs the label store's queries on a Connection. Each function prepares one statement and binds
 * its arguments in placeholder order, then either steps the rows into records or executes a
 * change. Labels are reached through the company and the reason's text, which label_reasons keeps
 * unique per company. The branch and sender lookups and the sales search splice the
 * visibleBranchIds subquery into their SQL, so only establishments the user may see are reached.
 * purgeExpiredLabels uses addDays to find its cut-off day, and the insert functions and cityId set
 * up data.
 */
#include "store/LabelStore.h"

#include "store/Database.h"
#include "store/VisibleBranches.h"

#include <chrono>

namespace zalt::backend {

namespace {

// Reads every remaining row as an id from column 0 and a name from column 1, so each SELECT passed
// in must list those two columns in that order. No rows give an empty vector.
std::vector<NamedId> namedIds(Statement& st) {
    std::vector<NamedId> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1)});
    return out;
}

} // namespace

// Goes through sys_days, a plain count of days, so month and year ends roll over. The 3rd of a
// month minus 15 days lands 15 days earlier in the previous month, and the first day of a year
// minus 1 is the last day of the year before.
Date addDays(const Date& d, int days) {
    using namespace std::chrono;
    const year_month_day ymd(sys_days(year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                                                     day(static_cast<unsigned>(d.day)))) +
                             std::chrono::days(days));
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// A kind that no row holds matches nothing and gives an empty list.
std::vector<std::string> labelReasons(Connection& c, std::int64_t company, std::string_view kind) {
    auto st = c.prepare("SELECT description FROM label_reasons WHERE company_code = ? AND kind = ?"
                        " ORDER BY description, reason_id");
    st.bindAll(company, kind);
    std::vector<std::string> out;
    while (st.step())
        out.push_back(st.text(0));
    return out;
}

// The reason is matched by its text within the company, and the UNIQUE on label_reasons narrows
// that to at most one reason.
std::vector<LabelRecord> labelsOf(Connection& c, std::int64_t company, std::string_view reason,
                                  const SequenceRange& range) {
    auto st =
        c.prepare("SELECT l.sequence, l.name, l.code, l.street, l.street_number, l.complement, l.district,"
                  " l.city, l.state_code, l.country, l.postal_code"
                  " FROM labels l JOIN label_reasons r ON r.reason_id = l.reason_id"
                  " WHERE r.company_code = ? AND r.description = ?"
                  " AND (? IS NULL OR l.sequence >= ?) AND (? IS NULL OR l.sequence <= ?)"
                  " ORDER BY l.sequence");
    // Each end is bound twice, once for its IS NULL test and once for its comparison, so an absent
    // end passes its test and does not narrow. Example: from 10 with no to lists sequence 10 and
    // every higher one of that reason.
    st.bindAll(company, reason, range.from, range.from, range.to, range.to);
    std::vector<LabelRecord> out;
    while (st.step()) {
        LabelRecord r;
        r.sequence = st.integer(0);
        r.name = st.text(1);
        r.code = st.text(2);
        r.street = st.text(3);
        r.streetNumber = st.text(4);
        r.complement = st.text(5);
        r.district = st.text(6);
        r.city = st.text(7);
        r.stateCode = st.text(8);
        r.country = st.text(9);
        r.postalCode = st.text(10);
        out.push_back(std::move(r));
    }
    return out;
}

int deleteLabels(Connection& c, std::int64_t company, std::string_view reason, std::int64_t from,
                 std::int64_t to) {
    // BETWEEN includes both ends, so 3 to 5 deletes sequences 3, 4 and 5. When from is above to,
    // or the text names no reason of the company, nothing goes and 0 is returned.
    c.prepare("DELETE FROM labels WHERE sequence BETWEEN ? AND ? AND reason_id IN"
              " (SELECT reason_id FROM label_reasons WHERE company_code = ? AND description = ?)")
        .bindAll(from, to, company, reason)
        .execute();
    return c.changes();
}

int purgeExpiredLabels(Connection& c, const Date& today) {
    // The comparison is strict and on yyyy-mm-dd text, whose order is date order. With the 15-day
    // lifetime, a label created 15 days before today stays and one created 16 days before goes.
    c.prepare("DELETE FROM labels WHERE created_on < ?")
        .bindAll(formatIsoDate(addDays(today, -kLabelLifetimeDays)))
        .execute();
    return c.changes();
}

std::vector<NamedId> branchesOf(Connection& c, std::int64_t company, std::int64_t user) {
    // Built on the first call only. visibleBranchIds is given 2 and 1, the positions bound below
    // to the user and the company.
    static const std::string sql = "SELECT e.establishment_id, e.branch_name FROM establishments e"
                                   " WHERE e.company_code = ?1 AND e.establishment_id IN (" +
                                   visibleBranchIds(2, 1) + ") ORDER BY e.establishment_id";
    auto st = c.prepare(sql);
    st.bindAll(company, user);
    return namedIds(st);
}

std::optional<SenderRecord> senderOf(Connection& c, std::int64_t company, std::int64_t user,
                                     std::int64_t establishment) {
    static const std::string sql = "SELECT e.legal_name, e.street, e.street_number, e.district, e.city,"
                                   " e.state_code, e.postal_code FROM establishments e"
                                   " WHERE e.company_code = ?1 AND e.establishment_id = ?2 AND e.establishment_id IN (" +
                                   visibleBranchIds(3, 1) + ")";
    auto st = c.prepare(sql);
    st.bindAll(company, establishment, user);
    // No row means the establishment is either not the company's or not among those the user may
    // see, and both cases give nullopt.
    if (!st.step()) return std::nullopt;
    SenderRecord r;
    r.name = st.text(0);
    r.street = st.text(1);
    r.number = st.text(2);
    r.district = st.text(3);
    r.city = st.text(4);
    r.stateCode = st.text(5);
    r.postalCode = st.text(6);
    return r;
}

std::vector<NamedId> countries(Connection& c) {
    auto st = c.prepare("SELECT country_id, name FROM countries ORDER BY name");
    return namedIds(st);
}

std::vector<NamedId> statesOf(Connection& c, std::int64_t country) {
    auto st = c.prepare("SELECT state_id, name FROM country_states WHERE country_id = ? ORDER BY name");
    st.bindAll(country);
    return namedIds(st);
}

std::vector<NamedId> citiesOf(Connection& c, std::int64_t state) {
    auto st = c.prepare("SELECT city_id, name FROM cities WHERE state_id = ? ORDER BY name");
    st.bindAll(state);
    return namedIds(st);
}

// EXISTS keeps one row per customer however many of its sale lines pass. All sale-line filters
// must hold on the same line, so a product match on one line and a date match on another do not
// list the customer.
std::vector<SaleRecipient> saleRecipients(Connection& c, std::int64_t company, std::int64_t user,
                                          const SalesFilter& f) {
    // The branches as ",11,12,": a branch matches when ",<id>," stands in it.
    std::string branches = ",";
    // With no branches the text stays "," and holds no ",<id>,", so nobody is found. The commas on
    // both sides keep branch 1 from matching inside 11 or 21.
    for (std::int64_t b : f.branches)
        branches += std::to_string(b) + ",";
    // Dates become yyyy-mm-dd text, so they compare with sold_on in date order.
    const std::optional<std::string> soldFrom =
        f.soldFrom ? std::optional<std::string>(formatIsoDate(*f.soldFrom)) : std::nullopt;
    const std::optional<std::string> soldTo =
        f.soldTo ? std::optional<std::string>(formatIsoDate(*f.soldTo)) : std::nullopt;
    // The inner join to country_states drops customers whose state code has no row there. The left
    // join to cities keeps customers whose city is not listed, unless a city filter is set, which
    // their NULL city_id fails. Hyphens are removed before the numeric comparison, so "12345-678"
    // compares as 12345678.
    auto st = c.prepare(
        "SELECT cu.postal_code, cu.name, cu.street, cu.district, cu.state_code, cu.city"
        " FROM customers cu"
        " JOIN country_states st ON st.state_code = cu.state_code"
        " LEFT JOIN cities ci ON ci.state_id = st.state_id AND ci.name = cu.city"
        " WHERE cu.company_code = ?1"
        " AND (?2 IS NULL OR st.country_id = ?2) AND (?3 IS NULL OR st.state_id = ?3)"
        " AND (?4 IS NULL OR ci.city_id = ?4)"
        " AND (?5 IS NULL OR CAST(REPLACE(cu.postal_code, '-', '') AS INTEGER) >= ?5)"
        " AND (?6 IS NULL OR CAST(REPLACE(cu.postal_code, '-', '') AS INTEGER) <= ?6)"
        " AND EXISTS (SELECT 1 FROM customer_sales s WHERE s.customer_id = cu.customer_id"
        "  AND s.company_code = ?1 AND instr(?7, ',' || s.establishment_id || ',') > 0"
        "  AND (?8 = '' OR s.product_code = ?8)"
        "  AND (?9 IS NULL OR s.sold_on >= ?9) AND (?10 IS NULL OR s.sold_on <= ?10)"
        "  AND (?11 IS NULL OR s.amount >= ?11) AND (?12 IS NULL OR s.amount <= ?12)"
        "  AND (?13 IS NULL OR s.quantity >= ?13) AND (?14 IS NULL OR s.quantity <= ?14)"
        "  AND s.establishment_id IN (" +
        visibleBranchIds(16, 1) +
        "))"
        " ORDER BY CASE WHEN ?15 = 1 THEN cu.postal_code ELSE cu.name END, cu.name, cu.customer_id");
    // Binding by number matches the ?n markers, and ?1 also serves inside the EXISTS. ?15 is 1 to
    // order by postal code and 0 to order by name; name and customer_id break ties.
    st.bind(1, company)
        .bind(2, f.country)
        .bind(3, f.state)
        .bind(4, f.city)
        .bind(5, f.postalFrom)
        .bind(6, f.postalTo)
        .bind(7, branches)
        .bind(8, f.product)
        .bind(9, soldFrom)
        .bind(10, soldTo)
        .bind(11, f.amountFrom)
        .bind(12, f.amountTo)
        .bind(13, f.quantityFrom)
        .bind(14, f.quantityTo)
        .bind(15, f.byPostalCode ? 1 : 0)
        .bind(16, user);
    std::vector<SaleRecipient> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)});
    return out;
}

// The UNIQUE on company and text refuses a text the company already has under either kind, and the
// CHECK refuses any kind but 'C' or 'F'. reason_id is the INTEGER PRIMARY KEY, so the last insert
// id is the new reason's id.
std::int64_t insertLabelReason(Connection& c, std::int64_t company, std::string_view kind,
                               std::string_view description) {
    c.prepare("INSERT INTO label_reasons (company_code, kind, description) VALUES (?, ?, ?)")
        .bindAll(company, kind, description)
        .execute();
    return c.lastInsertId();
}

// A second label with the same sequence under one reason, or a sequence below 1, is refused by the
// table's constraints.
void insertLabel(Connection& c, std::int64_t reasonId, const LabelRecord& r, const Date& createdOn) {
    c.prepare(
         "INSERT INTO labels (reason_id, sequence, name, code, street, street_number, complement, district,"
         " city, state_code, country, postal_code, created_on) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
         "?)")
        .bindAll(reasonId, r.sequence, r.name, r.code, r.street, r.streetNumber, r.complement, r.district,
                 r.city, r.stateCode, r.country, r.postalCode, formatIsoDate(createdOn))
        .execute();
}

// INSERT OR IGNORE leans on the UNIQUE (state_id, name), so an existing city is left as it is and
// only looked up. A state code with no row under country 1 inserts nothing, the SELECT then finds
// no row, and StoreError is thrown. Names compare exactly, so another spelling or case adds a
// second city.
std::int64_t cityId(Connection& c, std::string_view stateCode, std::string_view name) {
    c.prepare("INSERT OR IGNORE INTO cities (state_id, name)"
              " SELECT state_id, ? FROM country_states WHERE country_id = 1 AND state_code = ?")
        .bindAll(name, stateCode)
        .execute();
    auto st = c.prepare("SELECT ci.city_id FROM cities ci JOIN country_states s ON s.state_id = ci.state_id"
                        " WHERE s.country_id = 1 AND s.state_code = ? AND ci.name = ?");
    st.bindAll(stateCode, name);
    if (!st.step()) throw StoreError("estado desconhecido: " + std::string(stateCode));
    return st.integer(0);
}

void insertSaleLine(Connection& c, const SaleLine& s) {
    c.prepare(
         "INSERT INTO customer_sales (company_code, establishment_id, customer_id, product_code, sold_on,"
         " amount, quantity) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(s.company, s.establishment, s.customer, s.product, formatIsoDate(s.soldOn), s.amount,
                 s.quantity)
        .execute();
}

} // namespace zalt::backend
