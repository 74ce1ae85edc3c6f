#pragma once
// The operator's way to end sessions while the server runs (zalt-server --end-sessions): their rows
// deleted from the database, every one or an account's. The server refuses each at its next request,
// as it does a session whose row any other program deletes (session/Sessions).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zalt::backend {

// An account as the login names it: the company by its value, the user's login as stored.
struct SessionAccount {
    std::int64_t company = 0;
    std::string login;
};
// "EMPRESA/USUÁRIO" ("100/admin", "0100/admin"); none when it is not that.
std::optional<SessionAccount> parseSessionAccount(std::string_view text);

struct EndedSessions {
    std::size_t count = 0;
    bool userExists = true; // the account names a user of the database (always, for every session)
};
// Deletes the sessions of `account`, or every session, from this server's database at `db` (refused
// as its start refuses a path, and at a schema older than this build's, where a running older server
// would go on serving them). Throws std::runtime_error naming the path and the reason.
EndedSessions endSessions(const std::filesystem::path& db, const std::optional<SessionAccount>& account);

} // namespace zalt::backend
