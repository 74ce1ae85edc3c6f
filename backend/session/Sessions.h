#pragma once
// Sessions issued by LOGIN, kept in memory. A session ends after an idle limit (no request); the
// token is 32 random bytes from libsodium, in hexadecimal, carried by an HttpOnly cookie.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zalt::backend {

struct Session {
    std::int64_t userCode = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string serverName;
    std::string login;
};

class SessionManager {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SessionManager(
        std::chrono::seconds idleLimit = std::chrono::hours(12),
        Clock now = [] { return std::chrono::steady_clock::now(); });

    std::string create(Session session);                 // the new token
    std::optional<Session> find(std::string_view token); // refreshes the idle time
    void remove(std::string_view token);
    std::size_t size() const;

private:
    struct Entry {
        Session session;
        std::chrono::steady_clock::time_point lastUse;
    };
    void pruneLocked(std::chrono::steady_clock::time_point now);

    std::chrono::seconds idleLimit_;
    Clock now_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> sessions_;
    std::chrono::steady_clock::time_point lastPrune_{};
};

} // namespace zalt::backend
