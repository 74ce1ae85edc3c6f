/*
 * Reads and writes the finance tables. Each reader prepares one statement, binds the company and,
 * where it filters by branch, the user, then steps the rows into a vector or hands each row to a
 * callback. The branch filter is an SQL fragment from visibleBranchIds spliced into the query
 * text. Local helpers format the CEP and join street and complement for the document rows.
 */
#include "store/FinanceStore.h"

#include "store/Database.h"
#include "store/LikePattern.h"
#include "store/VisibleBranches.h"

namespace zalt::backend {

namespace {

// "12345678" -> "12345-678"; any other text as stored.
std::string postalCodeText(std::string code) {
    // Only exactly eight digits get the hyphen: "01310100" becomes "01310-100", while an already
    // hyphenated or shorter code is returned unchanged.
    if (code.size() == 8 && code.find_first_not_of("0123456789") == std::string::npos) code.insert(5, "-");
    return code;
}

// "Rua A" with "Sala 2" gives "Rua A - Sala 2"; an empty complement leaves the street alone.
std::string withComplement(std::string_view street, std::string_view complement) {
    std::string out(street);
    if (!complement.empty()) {
        out += " - ";
        out += complement;
    }
    return out;
}

// An absent date stays absent so it binds as NULL and the matching "? IS NULL" test in
// forEachDocument opens that bound.
std::optional<std::string> isoOf(const std::optional<Date>& d) {
    if (!d) return std::nullopt;
    return formatIsoDate(*d);
}

} // namespace

std::vector<BranchRow> visibleBranches(Connection& c, std::int64_t company, std::int64_t user) {
    // Built once on first call; the fragment's arguments match the parameter numbers bound below,
    // the user at ?2 and the company at ?1.
    static const std::string sql = "SELECT e.establishment_id, e.short_name FROM establishments e"
                                   " WHERE e.company_code = ?1 AND e.establishment_id IN (" +
                                   visibleBranchIds(2, 1) + ") ORDER BY e.establishment_id";
    auto st = c.prepare(sql);
    st.bindAll(company, user);
    std::vector<BranchRow> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1)});
    return out;
}

std::vector<CustomerMatch> customersMatching(Connection& c, std::int64_t company,
                                             const LikeFragment& fragment) {
    // The backslash ESCAPE pairs with the escaped pattern from containsPattern; ties on name are
    // broken by id so the order is stable.
    auto st = c.prepare("SELECT customer_id, name, business_type FROM customers"
                        " WHERE company_code = ? AND name LIKE ? ESCAPE '\\' ORDER BY name, customer_id");
    st.bindAll(company, fragment.containsPattern());
    std::vector<CustomerMatch> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1), st.text(2)});
    return out;
}

void forEachDocument(Connection& c, const DocumentFilter& f,
                     const std::function<void(const DocumentView&)>& visit) {
    // With no types there is nothing to match, and the IN list below would otherwise have at least
    // one placeholder left unbound.
    if (f.types.empty()) return;
    // The user and company are numbered ?1 and ?2 for the branch fragment; each later bare "?"
    // takes the next number after the largest used so far, so bind order must follow the text
    // order exactly.
    std::string sql =
        "SELECT d.source, d.control_number, d.establishment_id, e.short_name, d.document_type_id, "
        "t.description,"
        " d.document_number, d.issued_on, d.due_on, d.amount, d.nf_number, d.reference, d.daily_interest,"
        " d.fine_rate, d.other_expenses, d.bank_id, d.bank_agency,"
        " k.customer_id, k.name, k.street, k.complement, k.postal_code, k.city, k.state_code,"
        " k.state_registration, k.tax_id, k.person_type, k.external_code, k.charge_street,"
        " k.charge_complement, k.charge_city, k.charge_state, k.charge_postal_code"
        " FROM finance_documents d"
        " JOIN establishments e ON e.company_code = d.company_code AND e.establishment_id = "
        "d.establishment_id"
        " JOIN document_types t ON t.document_type_id = d.document_type_id"
        " JOIN customers k ON k.customer_id = d.customer_id"
        " WHERE d.company_code = ?2 AND d.establishment_id IN (" +
        visibleBranchIds(1, 2) +
        ")"
        " AND (? IS NULL OR d.customer_id = ?) AND (? IS NULL OR d.establishment_id = ?)"
        " AND (? IS NULL OR d.due_on >= ?) AND (? IS NULL OR d.due_on <= ?)"
        " AND (? IS NULL OR d.issued_on >= ?) AND (? IS NULL OR d.issued_on <= ?)"
        " AND d.document_type_id IN (?";
    // One placeholder per type: three types give "(?,?,?)".
    for (std::size_t i = 1; i < f.types.size(); ++i)
        sql += ",?";
    sql += ") ORDER BY d.due_on, d.establishment_id, d.document_number, d.document_id";
    auto st = c.prepare(sql);
    int n = 0;
    st.bind(++n, f.user);
    st.bind(++n, f.company);
    // Each optional filter appears as "(? IS NULL OR column op ?)", so the same value goes to both
    // placeholders; an empty optional binds NULL and disables the condition.
    auto bindTwice = [&](const auto& value) {
        st.bind(++n, value);
        st.bind(++n, value);
    };
    bindTwice(f.customer);
    bindTwice(f.establishment);
    bindTwice(isoOf(f.dueFrom));
    bindTwice(isoOf(f.dueTo));
    bindTwice(isoOf(f.issuedFrom));
    bindTwice(isoOf(f.issuedTo));
    for (std::int64_t type : f.types)
        st.bind(++n, type);
    // The views in DocumentView point into the current row and are invalid after the next step, so
    // visit must copy what it keeps.
    while (st.step()) {
        DocumentView d;
        // i walks the SELECT columns in order; the list and these reads must change together.
        int i = 0;
        d.source = st.textView(i++);
        d.controlNumber = st.optionalInteger(i++);
        d.establishment = st.integer(i++);
        d.branch = st.textView(i++);
        d.type = st.integer(i++);
        d.typeDescription = st.textView(i++);
        d.number = st.textView(i++);
        d.issuedOn = st.textView(i++);
        d.dueOn = st.textView(i++);
        d.amount = st.integer(i++);
        d.nfNumber = st.textView(i++);
        d.reference = st.textView(i++);
        d.dailyInterest = st.integer(i++);
        d.fineRate = st.integer(i++);
        d.otherExpenses = st.integer(i++);
        d.bankId = st.optionalInteger(i++);
        d.bankAgency = st.textView(i++);
        d.customer = st.integer(i++);
        d.customerName = st.textView(i++);
        const std::string_view street = st.textView(i++);
        d.address = withComplement(street, st.textView(i++));
        // Taken as an owned string because postalCodeText may insert the hyphen.
        d.postalCode = postalCodeText(st.text(i++));
        d.city = st.textView(i++);
        d.stateCode = st.textView(i++);
        d.stateRegistration = st.textView(i++);
        d.taxId = st.textView(i++);
        // Any person type other than "F", including an empty one, counts as a legal entity.
        d.legalEntity = st.textView(i++) != "F";
        d.externalCode = st.textView(i++);
        const std::string_view chargeStreet = st.textView(i++);
        const std::string_view chargeComplement = st.textView(i++);
        // An empty charge street means every charge field comes from the customer's own address,
        // ignoring the charge columns; otherwise the last three columns are read at i, i+1 and
        // i+2.
        if (chargeStreet.empty()) {
            // Charged at the customer's own address.
            d.chargeAddress = d.address;
            d.chargeCity = d.city;
            d.chargeState = d.stateCode;
            d.chargePostalCode = d.postalCode;
        } else {
            d.chargeAddress = withComplement(chargeStreet, chargeComplement);
            d.chargeCity = st.textView(i);
            d.chargeState = st.textView(i + 1);
            d.chargePostalCode = postalCodeText(st.text(i + 2));
        }
        visit(d);
    }
}

void grantEstablishment(Connection& c, std::int64_t user, std::int64_t company, std::int64_t establishment) {
    // OR IGNORE skips a row that would break a uniqueness constraint, so repeating a grant does
    // not raise an error.
    c.prepare("INSERT OR IGNORE INTO user_establishments (user_code, company_code, establishment_id)"
              " VALUES (?, ?, ?)")
        .bindAll(user, company, establishment)
        .execute();
}

void setCustomerFinanceData(Connection& c, std::int64_t customer, std::string_view businessType,
                            std::string_view externalCode) {
    // An unknown customer id updates no row and raises no error.
    c.prepare("UPDATE customers SET business_type = ?, external_code = ? WHERE customer_id = ?")
        .bindAll(businessType, externalCode, customer)
        .execute();
}

std::int64_t insertFinanceDocument(Connection& c, const FinanceDocumentRecord& r) {
    c.prepare(
         "INSERT INTO finance_documents (source, control_number, company_code, establishment_id,"
         " document_type_id, document_number, customer_id, issued_on, due_on, amount, nf_number, reference,"
         " daily_interest, fine_rate, other_expenses, bank_id, bank_agency)"
         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.source, r.controlNumber, r.company, r.establishment, r.type, r.number, r.customer,
                 r.issuedOn, r.dueOn, r.amount, r.nfNumber, r.reference, r.dailyInterest, r.fineRate,
                 r.otherExpenses, r.bankId, r.bankAgency)
        .execute();
    return c.lastInsertId();
}

std::vector<CustomerBrief> companyCustomers(Connection& c, std::int64_t company) {
    auto st = c.prepare("SELECT customer_id, name, person_type FROM customers WHERE company_code = ?"
                        " ORDER BY customer_id");
    st.bind(1, company);
    std::vector<CustomerBrief> out;
    while (st.step())
        out.push_back({st.integer(0), st.text(1), st.textView(2) == "F"});
    return out;
}

std::int64_t nextControlNumber(Connection& c) {
    // Spans every company, ignores NULL control numbers and starts at 1 on an empty table (a
    // maximum of 41 gives 42); the number is not reserved.
    auto st = c.prepare("SELECT COALESCE(MAX(control_number), 0) + 1 FROM finance_documents");
    // An aggregate always yields exactly one row, so the step result is not checked.
    st.step();
    return st.integer(0);
}

} // namespace zalt::backend
