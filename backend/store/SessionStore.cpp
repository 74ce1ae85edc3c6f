#include "store/SessionStore.h"

#include "store/Database.h"
#include "store/Passwords.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zalt::backend {

std::string passwordCheckOf(std::string_view passwordHash) {
    static const bool sodium = (initSodium(), true); // once: sodium_init() takes a process-wide lock
    (void)sodium;
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(passwordHash.data()),
                       passwordHash.size(), nullptr, 0);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

void insertSession(Connection& c, SessionRow& row) {
    c.prepare("INSERT INTO sessions (token_hash, user_code, company_code, establishment_id, server_name,"
              " login, last_used, password_check) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(row.tokenHash, row.userCode, row.company, row.establishment, row.serverName, row.login,
                 row.lastUsed, row.passwordCheck)
        .execute();
    row.rowId = c.lastInsertId();
}

std::optional<SessionRow> findHoldingSession(Connection& c, std::string_view tokenHash) {
    auto st = c.prepare("SELECT s.user_code, s.company_code, s.establishment_id, s.server_name, s.login,"
                        " s.last_used, s.password_check, s.rowid, u.password_hash"
                        " FROM sessions s JOIN users u ON u.user_code = s.user_code WHERE s.token_hash = ?");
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
    r.passwordCheck = st.text(6);
    r.rowId = st.integer(7);
    if (passwordCheckOf(st.textView(8)) != r.passwordCheck) return std::nullopt;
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

std::vector<SessionUse> sessionsOfUser(Connection& c, std::int64_t userCode) {
    auto st = c.prepare("SELECT token_hash, last_used FROM sessions WHERE user_code = ?");
    st.bind(1, userCode);
    std::vector<SessionUse> uses;
    while (st.step())
        uses.push_back({st.text(0), st.integer(1)});
    return uses;
}

std::vector<std::string> sessionsUsedBefore(Connection& c, std::int64_t lastUsed) {
    auto st = c.prepare("SELECT token_hash FROM sessions WHERE last_used < ?");
    st.bind(1, lastUsed);
    std::vector<std::string> hashes;
    while (st.step())
        hashes.push_back(st.text(0));
    return hashes;
}

void deleteSessionUsedBefore(Connection& c, std::string_view tokenHash, std::int64_t lastUsed) {
    c.prepare("DELETE FROM sessions WHERE token_hash = ? AND last_used < ?")
        .bindAll(tokenHash, lastUsed)
        .execute();
}

std::size_t deleteSessionsUsedBefore(Connection& c, std::int64_t lastUsed) {
    c.prepare("DELETE FROM sessions WHERE last_used < ?").bind(1, lastUsed).execute();
    return static_cast<std::size_t>(c.changes());
}

std::optional<SessionFile> recordedSessionFile(Connection& c) {
    auto st = c.prepare("SELECT file_identity, latest_time FROM session_file");
    if (!st.step()) return std::nullopt;
    return SessionFile{st.text(0), st.integer(1)};
}

void recordSessionFile(Connection& c, const SessionFile& file) {
    c.prepare("INSERT INTO session_file (id, file_identity, latest_time) VALUES (1, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET file_identity = excluded.file_identity,"
              " latest_time = MAX(latest_time, excluded.latest_time)")
        .bindAll(file.identity, file.latestTime)
        .execute();
}

void advanceLatestTime(Connection& c, std::int64_t time) {
    c.prepare("UPDATE session_file SET latest_time = MAX(latest_time, ?)").bind(1, time).execute();
}

std::size_t deleteAllSessions(Connection& c) {
    c.prepare("DELETE FROM sessions").execute();
    return static_cast<std::size_t>(c.changes());
}

std::size_t deleteSessionsOf(Connection& c, std::int64_t company, std::string_view login) {
    c.prepare("DELETE FROM sessions WHERE company_code = ? AND login = ?").bindAll(company, login).execute();
    return static_cast<std::size_t>(c.changes());
}

FileIdentity databaseFileIdentity(Connection& c) {
    const char* name = sqlite3_db_filename(c.handle(), "main");
    if (!name || !*name) return {};
    struct statx st {};
    if (statx(AT_FDCWD, name, 0, STATX_INO | STATX_BTIME, &st) != 0)
        throw StoreError(std::string("não foi possível ler o arquivo do banco de dados ") + name + ": " +
                         std::strerror(errno));
    if (st.stx_mask & STATX_BTIME) {
        char born[40];
        std::snprintf(born, sizeof born, "%lld.%09u", static_cast<long long>(st.stx_btime.tv_sec),
                      st.stx_btime.tv_nsec);
        return {"inode " + std::to_string(st.stx_ino) + ", criado em " + born, st.stx_btime.tv_sec};
    }
    return {"dispositivo " + std::to_string(st.stx_dev_major) + ":" + std::to_string(st.stx_dev_minor) +
                ", inode " + std::to_string(st.stx_ino),
            std::nullopt};
}

} // namespace zalt::backend
