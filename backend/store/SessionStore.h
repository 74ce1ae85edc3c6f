#pragma once
// Storage of the sessions LOGIN opens. A row is known by a hash of its token, never by the token:
// a copy of the database holds nothing a client could present as a cookie. A row holds only while
// its user is stored with the password hash its login checked (passwordCheckOf), so that deleting a
// user or changing a password, from any program, ends the user's sessions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    std::string passwordCheck; // passwordCheckOf the user's password hash at the login
    std::int64_t rowId = 0;    // where the row lies in the table, as it was read or written
};

// A short digest of a user's password hash, kept by a session in place of the hash itself.
std::string passwordCheckOf(std::string_view passwordHash);

// Inserts the row; its rowId is set.
void insertSession(Connection& c, SessionRow& row);
// The session, only while its user is stored with the password hash it was opened under.
std::optional<SessionRow> findHoldingSession(Connection& c, std::string_view tokenHash);
// Moves the session's last use forward to `lastUsed` (never back: another server on the file may
// have written a later one). False when the session is no longer stored.
bool touchSession(Connection& c, std::string_view tokenHash, std::int64_t lastUsed);
void deleteSession(Connection& c, std::string_view tokenHash);

struct SessionUse {
    std::string tokenHash;
    std::int64_t lastUsed = 0;
};
// The sessions of a user, with their last uses as stored.
std::vector<SessionUse> sessionsOfUser(Connection& c, std::int64_t userCode);
// The sessions last used before `lastUsed` (a scan: no index on last uses, which the minute's write
// would rewrite at random places).
std::vector<std::string> sessionsUsedBefore(Connection& c, std::int64_t lastUsed);
// Deletes the session if it was still last used before `lastUsed`.
void deleteSessionUsedBefore(Connection& c, std::string_view tokenHash, std::int64_t lastUsed);
// Deletes every session last used before `lastUsed`, at once; how many.
std::size_t deleteSessionsUsedBefore(Connection& c, std::int64_t lastUsed);

// The database file the sessions were opened on, as recorded, and the latest time the server saw.
struct SessionFile {
    std::string identity;
    std::int64_t latestTime = 0; // UTC, seconds since 1970
};
std::optional<SessionFile> recordedSessionFile(Connection& c);
void recordSessionFile(Connection& c, const SessionFile& file);
// The latest time seen moves forward to `time`, never back.
void advanceLatestTime(Connection& c, std::int64_t time);
// Deletes every session; how many there were.
std::size_t deleteAllSessions(Connection& c);
// Deletes the sessions of the account (the company and the user's login, as stored); how many.
std::size_t deleteSessionsOf(Connection& c, std::int64_t company, std::string_view login);

// The identity of the file that `c` has open as its main database: its inode and birth time (a copy,
// a restored copy or a file moved to another file system has another), or its device and inode where
// the file system keeps no birth time. Empty for a database in memory.
struct FileIdentity {
    std::string text;
    std::optional<std::int64_t> bornAt; // UTC, seconds since 1970
};
FileIdentity databaseFileIdentity(Connection& c);

} // namespace zalt::backend
