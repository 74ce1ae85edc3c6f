#pragma once
// Storage of the sessions LOGIN opens. A row is known by a hash of its token, never by the token:
// a copy of the database holds nothing a client could present as a cookie.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

class Connection;

struct SessionRow {
    std::string tokenHash; // hexadecimal
    std::int64_t userCode = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string serverName;
    std::string login;
    std::int64_t lastUsed = 0; // UTC, seconds since 1970
};

void insertSession(Connection& c, const SessionRow& row);
std::optional<SessionRow> findSession(Connection& c, std::string_view tokenHash);
// Moves the session's last use forward to `lastUsed` (never back: another server on the file may
// have written a later one). False when the session is no longer stored.
bool touchSession(Connection& c, std::string_view tokenHash, std::int64_t lastUsed);
void deleteSession(Connection& c, std::string_view tokenHash);
// Deletes the sessions last used before `lastUsed`.
void deleteSessionsUsedBefore(Connection& c, std::int64_t lastUsed);

} // namespace zalt::backend
