#include "store/SessionStore.h"

#include "store/Database.h"

namespace zalt::backend {

void insertSession(Connection& c, const SessionRow& row) {
    c.prepare("INSERT INTO sessions (token_hash, user_code, company_code, establishment_id, server_name,"
              " login, last_used) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(row.tokenHash, row.userCode, row.company, row.establishment, row.serverName, row.login,
                 row.lastUsed)
        .execute();
}

std::optional<SessionRow> findSession(Connection& c, std::string_view tokenHash) {
    auto st = c.prepare("SELECT user_code, company_code, establishment_id, server_name, login, last_used"
                        " FROM sessions WHERE token_hash = ?");
    st.bind(1, tokenHash);
    if (!st.step()) return std::nullopt;
    SessionRow r;
    r.tokenHash = tokenHash;
    r.userCode = st.integer(0);
    r.company = st.integer(1);
    r.establishment = st.integer(2);
    r.serverName = st.text(3);
    r.login = st.text(4);
    r.lastUsed = st.integer(5);
    return r;
}

bool touchSession(Connection& c, std::string_view tokenHash, std::int64_t lastUsed) {
    c.prepare("UPDATE sessions SET last_used = MAX(last_used, ?) WHERE token_hash = ?")
        .bindAll(lastUsed, tokenHash)
        .execute();
    return c.changes() > 0;
}

void deleteSession(Connection& c, std::string_view tokenHash) {
    c.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, tokenHash).execute();
}

void deleteSessionsUsedBefore(Connection& c, std::int64_t lastUsed) {
    c.prepare("DELETE FROM sessions WHERE last_used < ?").bind(1, lastUsed).execute();
}

} // namespace zalt::backend
