#pragma once
// Many sessions at once, stored as their logins would leave them, for the tests and benchmarks of a
// server with many sessions in use: one transaction, no login.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zalt::backend {
class Connection;
}

namespace zalt::backend::test {

struct SeededUser {
    std::int64_t code = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string login;
    std::string passwordHash; // as the users table holds it
    std::string serverName;
};

// `count` sessions of `user`, last used at `lastUsed` (UTC seconds); their tokens. On a database whose
// sessions keep the check of their user's password hash, the user's; on an older one (of an older
// server), without it.
std::vector<std::string> seedSessions(Connection& c, const SeededUser& user, std::int64_t lastUsed,
                                      std::size_t count);

} // namespace zalt::backend::test
