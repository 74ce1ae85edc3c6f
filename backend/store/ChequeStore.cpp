/*
 * Reads and writes the companies' bank accounts and the register of issued cheques. Cheques are
 * compared by normalised number and series keys held in number_key and series_key, not by their
 * recorded text. findIssuedCheque and insertIssuedCheque compute those keys on each call, and
 * keyIssuedCheques fills them in for rows already recorded.
 */
#include "store/ChequeStore.h"

#include "store/Database.h"

namespace zalt::backend {

namespace {

// The trailing space lets a WHERE clause be appended, and the column order is the one readAccount
// reads by index.
constexpr std::string_view kAccountColumns =
    "SELECT company_code, establishment_id, bank_id, bank_name, official_number, agency, account,"
    " account_digit, status FROM bank_accounts ";

// A NULL digit stays an empty optional, and any status other than "A" reads as inactive.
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

// For All, the NULL this returns makes `? IS NULL` true, so the status test drops out of the
// query.
std::optional<std::string_view> statusOf(AccountStatusFilter filter) {
    switch (filter) {
    case AccountStatusFilter::Active: return "A";
    case AccountStatusFilter::Inactive: return "I";
    case AccountStatusFilter::All: break;
    }
    return std::nullopt;
}

std::string_view withoutBlanksAround(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // Only spaces are trimmed. Example: "  12 " gives first 2 and last 3, so substr(2, 2) is "12".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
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
    // Each optional is bound twice, once for its IS NULL test and once for its comparison.
    st.bindAll(company, establishment, establishment, status, status);
    std::vector<BankAccountRow> out;
    while (st.step())
        out.push_back(readAccount(st));
    return out;
}

// Agency and account must match the stored text exactly; no normalisation is applied.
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

std::string chequeNumberKey(std::string_view number) {
    const std::string_view n = withoutBlanksAround(number);
    // Empty or non-digit numbers are returned trimmed but otherwise unchanged.
    if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) return std::string(n);
    const std::size_t firstSignificant = n.find_first_not_of('0');
    // "0123" becomes "123", and an all-zero "000" becomes "0".
    return firstSignificant == std::string_view::npos ? "0" : std::string(n.substr(firstSignificant));
}

std::string chequeSeriesKey(std::string_view series) {
    std::string key(withoutBlanksAround(series));
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // Bytes from 0x80 up are changed only inside the C3 sequences below.
        if (c >= 'a' && c <= 'z') {
            key[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < key.size()) {
            // U+00E0 to U+00FE but U+00F7 (÷) are C3 A0 to C3 BE in UTF-8; upper case is 0x20 lower.
            const auto next = static_cast<unsigned char>(key[i + 1]);
            // Only the continuation byte is lowered, so "ç" (C3 A7) becomes C3 87. That byte lies
            // outside 'a'..'z' and is not C3, so the next iteration leaves it alone.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) key[i + 1] = static_cast<char>(next - 0x20);
        }
    }
    return key;
}

std::optional<IssuedChequeRow> findIssuedCheque(Connection& c, const ChequeKey& k) {
    auto st =
        c.prepare("SELECT amount, payee, deposit_date, note, issued_by, issued_at, cheque_number, series"
                  " FROM issued_cheques"
                  " WHERE company_code = ? AND establishment_id = ? AND bank_id = ? AND agency = ?"
                  " AND account = ? AND number_key = ? AND series_key = ?");
    // Binds the keys rather than the raw text. The row's number and series are then replaced with
    // the text as recorded.
    st.bindAll(k.company, k.establishment, k.bankId, k.agency, k.account, chequeNumberKey(k.number),
               chequeSeriesKey(k.series));
    if (!st.step()) return std::nullopt;
    IssuedChequeRow r;
    r.key = k;
    r.amountCents = st.integer(0);
    r.payee = st.text(1);
    r.depositDateIso = st.text(2);
    r.note = st.text(3);
    r.issuedBy = st.integer(4);
    r.issuedAt = st.text(5);
    r.key.number = st.text(6);
    r.key.series = st.text(7);
    return r;
}

bool insertIssuedCheque(Connection& c, const IssuedChequeRow& r) {
    const ChequeKey& k = r.key;
    // The unique index on the compared forms keeps a second writer out too: the row is simply not
    // inserted then.
    c.prepare("INSERT INTO issued_cheques (company_code, establishment_id, bank_id, agency, account,"
              " cheque_number, series, number_key, series_key, amount, payee, deposit_date, note, issued_by,"
              " issued_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
        .bindAll(k.company, k.establishment, k.bankId, k.agency, k.account, k.number, k.series,
                 chequeNumberKey(k.number), chequeSeriesKey(k.series), r.amountCents, r.payee,
                 r.depositDateIso, r.note, r.issuedBy, r.issuedAt)
        .execute();
    // One change means the row was written. Zero means the unique index turned it away.
    return c.changes() == 1;
}

// Keys are collected before any update, so no update runs while this select is still stepping.
void keyIssuedCheques(Connection& c, const MigrationLog& log) {
    std::vector<ChequeKey> recorded;
    auto all =
        c.prepare("SELECT company_code, establishment_id, bank_id, agency, account, cheque_number, series"
                  " FROM issued_cheques ORDER BY issued_at, cheque_number, series");
    while (all.step())
        recorded.push_back(ChequeKey{all.integer(0), all.integer(1), all.integer(2), all.text(3), all.text(4),
                                     all.text(5), all.text(6)});
    for (const ChequeKey& k : recorded) {
        // A hit means some row already holds these forms. This row then keeps its own forms
        // unchanged and is logged with the row it repeats.
        if (const auto first = findIssuedCheque(c, k)) {
            log("cheque registrado duas vezes, ambos mantidos: empresa " + std::to_string(k.company) +
                ", estabelecimento " + std::to_string(k.establishment) + ", banco " +
                std::to_string(k.bankId) + ", agência " + k.agency + ", conta " + k.account + ", nº \"" +
                k.number + "\" série \"" + k.series + "\" repete nº \"" + first->key.number + "\" série \"" +
                first->key.series + "\"");
            continue;
        }
        c.prepare("UPDATE issued_cheques SET number_key = ?, series_key = ?"
                  " WHERE company_code = ? AND establishment_id = ? AND bank_id = ? AND agency = ?"
                  " AND account = ? AND cheque_number = ? AND series = ?")
            .bindAll(chequeNumberKey(k.number), chequeSeriesKey(k.series), k.company, k.establishment,
                     k.bankId, k.agency, k.account, k.number, k.series)
            .execute();
    }
}

} // namespace zalt::backend
