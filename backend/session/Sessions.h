#pragma once
// Sessions issued by LOGIN. The token is 32 random bytes from libsodium, in hexadecimal, carried by an
// HttpOnly cookie; a session ends after an idle limit (no request).
//
// The database holds every session (store/SessionStore), known by the SHA-256 of its token, so that
// sessions outlive the server's process (a stop, a crash, an upgrade) and a copy of the database holds
// no token. A session is stored before its token is handed out. Memory keeps the sessions in use,
// by token: a request finds its session there without touching the database, which is asked only for
// a token memory does not hold (after a restart) or holds as idle too long (another server on the
// file may have used it since). The last use of a session is kept in memory and written with those of
// the other sessions in one transaction once a minute (startRefreshing), and at the stop; that
// transaction also deletes the sessions idle too long. So the database knows every last use to a
// minute, a request writes nothing, and an idle server writes nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace zalt::backend {

class Store;

struct Session {
    std::int64_t userCode = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string serverName;
    std::string login;
};

class SessionManager {
public:
    // Wall time: a last use must mean the same to the next process.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Why a refresh could not write the last uses (they are written at the next one).
    using Report = std::function<void(std::string_view detail)>;
    static constexpr std::chrono::minutes kRefreshEvery{1};

    explicit SessionManager(
        Store& store, std::chrono::seconds idleLimit = std::chrono::hours(12),
        Clock now = [] { return std::chrono::system_clock::now(); });
    ~SessionManager(); // ends the refresh without writing
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // A new session, committed to the database before its token is returned. `replaces`: the token
    // the client held, whose session ends in the same transaction. Throws StoreError.
    std::string create(Session session, std::string_view replaces = {});
    // The session of the token, its last use now; none when unknown or idle too long. Throws
    // StoreError when the database must be asked and cannot answer.
    std::optional<Session> find(std::string_view token);

    // Writes the last uses not written yet, in one transaction that also deletes the sessions idle too
    // long, and forgets those in memory. Writes nothing when no session was used since the last write.
    void writeLastUses();
    // writeLastUses() every `every` on a thread of its own, its failures told to `report`.
    void startRefreshing(Report report, std::chrono::milliseconds every = kRefreshEvery);
    // Ends that thread, then writes the last uses once more. From any thread, once or more.
    void stopRefreshing();

    std::size_t size() const; // sessions held in memory

private:
    struct Entry {
        Session session;
        std::string tokenHash;
        std::chrono::system_clock::time_point lastUse;
        std::int64_t storedLastUse; // as the database holds it, in seconds
    };
    struct TokenHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void writeLastUsesReporting();

    Store& store_;
    std::chrono::seconds idleLimit_;
    Clock now_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry, TokenHash, std::equal_to<>> sessions_;

    std::mutex refreshMutex_;
    Report report_;
    std::jthread refresher_;
};

} // namespace zalt::backend
