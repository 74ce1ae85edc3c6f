#pragma once
// Storage of companies, establishments, users and rights.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

class Connection;

struct CompanyRow {
    std::int64_t code = 0;
    std::string name;
    std::string serverName;
};

struct EstablishmentRow {
    std::int64_t company = 0;
    std::int64_t id = 0;
    std::string branchName;        // NM_FIL
    std::string shortName;         // NM_RDU
    std::string legalName;         // DC_RAZ_SOC_ETB
    bool legalEntity = true;       // PES_JUR: CNPJ (true) or CPF
    std::string taxId;             // NR_CGC_CPL digits
    std::string stateRegistration; // CD_ICR_EST
    std::string street, streetNumber, district, city, stateCode, postalCode, phone, fax, email;
    std::string stateName; // NM_UF, read from the states table
};

struct UserRow {
    std::int64_t code = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string login;
    std::string fullName;
    std::string passwordHash;
};

// Login look-up: the user of the company with exactly this login name, with the company's server
// name.
struct LoginRecord {
    UserRow user;
    std::string serverName;
};
std::optional<LoginRecord> findLogin(Connection& c, std::int64_t company, std::string_view login);
// The stored hash of one user (the lowest code), to learn the hash cost in use; none without users.
std::optional<std::string> anyPasswordHash(Connection& c);

bool userHasRight(Connection& c, std::int64_t userCode, std::string_view transactionCode);
std::optional<EstablishmentRow> findEstablishment(Connection& c, std::int64_t company, std::int64_t id);
bool hasCompanies(Connection& c);

void insertCompany(Connection& c, const CompanyRow& row);
void insertEstablishment(Connection& c, const EstablishmentRow& row);
void insertUser(Connection& c, const UserRow& row);
void grantRight(Connection& c, std::int64_t userCode, std::string_view transactionCode);

} // namespace zalt::backend
