#include "store/ChequeStore.h"

#include "store/Database.h"

namespace zalt::backend {

namespace {

constexpr std::string_view kAccountColumns =
    "SELECT company_code, establishment_id, bank_id, bank_name, official_number, agency, account,"
    " account_digit, status FROM bank_accounts ";

BankAccountRow readAccount(const Statement& st) {
    BankAccountRow r;
    r.company = st.integer(0);
    r.establishment = st.integer(1);
    r.bankId = st.integer(2);
    r.bankName = st.text(3);
    r.officialNumber = st.text(4);
    r.agency = st.text(5);
    r.account = st.text(6);
    if (!st.isNull(7)) r.accountDigit = st.text(7);
    r.active = st.textView(8) == "A";
    return r;
}

std::optional<std::string_view> statusOf(AccountStatusFilter filter) {
    switch (filter) {
    case AccountStatusFilter::Active: return "A";
    case AccountStatusFilter::Inactive: return "I";
    case AccountStatusFilter::All: break;
    }
    return std::nullopt;
}

} // namespace

std::vector<BankAccountRow> bankAccounts(Connection& c, std::int64_t company,
                                         std::optional<std::int64_t> establishment,
                                         AccountStatusFilter filter) {
    auto st = c.prepare(std::string(kAccountColumns) +
                        "WHERE company_code = ? AND (? IS NULL OR establishment_id = ?)"
                        " AND (? IS NULL OR status = ?)"
                        " ORDER BY bank_name, agency, account, bank_id");
    const auto status = statusOf(filter);
    st.bindAll(company, establishment, establishment, status, status);
    std::vector<BankAccountRow> out;
    while (st.step())
        out.push_back(readAccount(st));
    return out;
}

std::optional<BankAccountRow> findBankAccount(Connection& c, std::int64_t company, std::int64_t bankId,
                                              std::string_view agency, std::string_view account) {
    auto st = c.prepare(std::string(kAccountColumns) +
                        "WHERE company_code = ? AND bank_id = ? AND agency = ? AND account = ?");
    st.bindAll(company, bankId, agency, account);
    if (!st.step()) return std::nullopt;
    return readAccount(st);
}

void insertBankAccount(Connection& c, const BankAccountRow& r) {
    c.prepare("INSERT INTO bank_accounts (company_code, establishment_id, bank_id, bank_name, official_number,"
              " agency, account, account_digit, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.establishment, r.bankId, r.bankName, r.officialNumber, r.agency, r.account,
                 r.accountDigit, std::string_view(r.active ? "A" : "I"))
        .execute();
}

std::optional<IssuedChequeRow> findIssuedCheque(Connection& c, const ChequeKey& k) {
    auto st = c.prepare("SELECT amount, payee, deposit_date, note, issued_by, issued_at FROM issued_cheques"
                        " WHERE company_code = ? AND establishment_id = ? AND bank_id = ? AND agency = ?"
                        " AND account = ? AND cheque_number = ? AND series = ?");
    st.bindAll(k.company, k.establishment, k.bankId, k.agency, k.account, k.number, k.series);
    if (!st.step()) return std::nullopt;
    IssuedChequeRow r;
    r.key = k;
    r.amountCents = st.integer(0);
    r.payee = st.text(1);
    r.depositDateIso = st.text(2);
    r.note = st.text(3);
    r.issuedBy = st.integer(4);
    r.issuedAt = st.text(5);
    return r;
}

bool insertIssuedCheque(Connection& c, const IssuedChequeRow& r) {
    const ChequeKey& k = r.key;
    // The primary key keeps a second writer out too: the row is simply not inserted then.
    c.prepare("INSERT INTO issued_cheques (company_code, establishment_id, bank_id, agency, account,"
              " cheque_number, series, amount, payee, deposit_date, note, issued_by, issued_at)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
        .bindAll(k.company, k.establishment, k.bankId, k.agency, k.account, k.number, k.series, r.amountCents,
                 r.payee, r.depositDateIso, r.note, r.issuedBy, r.issuedAt)
        .execute();
    return c.changes() == 1;
}

} // namespace zalt::backend
