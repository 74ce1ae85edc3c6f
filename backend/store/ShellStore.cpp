#include "store/ShellStore.h"

#include "store/Database.h"

namespace zalt::backend {

std::optional<LoginRecord> findLogin(Connection& c, std::int64_t company, std::string_view login) {
    auto st = c.prepare("SELECT u.user_code, u.company_code, u.establishment_id, u.login, u.full_name,"
                        " u.password_hash, co.server_name"
                        " FROM users u JOIN companies co ON co.company_code = u.company_code"
                        " WHERE u.company_code = ? AND u.login = ?");
    st.bindAll(company, login);
    if (!st.step()) return std::nullopt;
    LoginRecord r;
    r.user.code = st.integer(0);
    r.user.company = st.integer(1);
    r.user.establishment = st.integer(2);
    r.user.login = st.text(3);
    r.user.fullName = st.text(4);
    r.user.passwordHash = st.text(5);
    r.serverName = st.text(6);
    return r;
}

bool userHasRight(Connection& c, std::int64_t userCode, std::string_view transactionCode) {
    auto st = c.prepare("SELECT 1 FROM user_rights WHERE user_code = ? AND transaction_code = ?");
    st.bindAll(userCode, transactionCode);
    return st.step();
}

std::optional<EstablishmentRow> findEstablishment(Connection& c, std::int64_t company, std::int64_t id) {
    auto st = c.prepare(
        "SELECT e.company_code, e.establishment_id, e.branch_name, e.short_name, e.legal_name,"
        " e.legal_entity, e.tax_id, e.state_registration, e.street, e.street_number, e.district, e.city,"
        " e.state_code, e.postal_code, e.phone, e.fax, e.email, s.state_name"
        " FROM establishments e JOIN states s ON s.state_code = e.state_code"
        " WHERE e.company_code = ? AND e.establishment_id = ?");
    st.bindAll(company, id);
    if (!st.step()) return std::nullopt;
    EstablishmentRow r;
    r.company = st.integer(0);
    r.id = st.integer(1);
    r.branchName = st.text(2);
    r.shortName = st.text(3);
    r.legalName = st.text(4);
    r.legalEntity = st.integer(5) != 0;
    r.taxId = st.text(6);
    r.stateRegistration = st.text(7);
    r.street = st.text(8);
    r.streetNumber = st.text(9);
    r.district = st.text(10);
    r.city = st.text(11);
    r.stateCode = st.text(12);
    r.postalCode = st.text(13);
    r.phone = st.text(14);
    r.fax = st.text(15);
    r.email = st.text(16);
    r.stateName = st.text(17);
    return r;
}

std::optional<std::string> anyPasswordHash(Connection& c) {
    auto st = c.prepare("SELECT password_hash FROM users ORDER BY user_code LIMIT 1");
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

bool hasCompanies(Connection& c) {
    auto st = c.prepare("SELECT 1 FROM companies LIMIT 1");
    return st.step();
}

void insertCompany(Connection& c, const CompanyRow& row) {
    c.prepare("INSERT INTO companies (company_code, company_name, server_name) VALUES (?, ?, ?)")
        .bindAll(row.code, row.name, row.serverName)
        .execute();
}

void insertEstablishment(Connection& c, const EstablishmentRow& r) {
    c.prepare("INSERT INTO establishments (company_code, establishment_id, branch_name, short_name,"
              " legal_name, legal_entity, tax_id, state_registration, street, street_number, district, city,"
              " state_code, postal_code, phone, fax, email)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(r.company, r.id, r.branchName, r.shortName, r.legalName, std::int64_t{r.legalEntity ? 1 : 0},
                 r.taxId, r.stateRegistration, r.street, r.streetNumber, r.district, r.city, r.stateCode,
                 r.postalCode, r.phone, r.fax, r.email)
        .execute();
}

void insertUser(Connection& c, const UserRow& r) {
    c.prepare("INSERT INTO users (user_code, company_code, establishment_id, login, full_name, password_hash)"
              " VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(r.code, r.company, r.establishment, r.login, r.fullName, r.passwordHash)
        .execute();
}

void grantRight(Connection& c, std::int64_t userCode, std::string_view transactionCode) {
    c.prepare("INSERT INTO user_rights (user_code, transaction_code) VALUES (?, ?)")
        .bindAll(userCode, transactionCode)
        .execute();
}

} // namespace zalt::backend
