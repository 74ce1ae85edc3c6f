#pragma once
// Sessions issued by LOGIN. The token is 32 random bytes from libsodium, in hexadecimal, carried by an
// HttpOnly cookie; a session ends after an idle limit (no request).
//
// The database holds every session (store/SessionStore), known by the SHA-256 of its token, so that
// sessions outlive the server's process (a stop, a crash, an upgrade) and a copy of the database holds
// no token. A session is stored before its token is handed out, and holds only while the database holds
// its row and its user with the password hash its login checked: another program that deletes the
// row or the user, or changes the password, ends it at its next request. Memory keeps the sessions in
// use, by the hash of their token, each with the store's change generation at which the database last
// said it holds: a request finds its session there without touching the database while nothing has
// committed since (Store::changeGeneration: a read of shared memory), and reads its row again, one
// read by key, once anything has. A request writes nothing. The last uses are kept in memory and written
// once a minute (startRefreshing), and at the stop, in steps of kWriteStep sessions, a transaction each,
// so that a write queued meanwhile waits for one step at most; then the sessions idle too long are
// deleted, in steps too. An idle server writes nothing.
//
// A session holds only on the database file it was opened on: a copy (restored, or taken to another
// machine) ends every session at the first start on it. Idle time is counted on the wall clock, which
// the next process reads the same way, but never backwards: from a clock set back, time runs on from
// the latest time seen (kept in the database too) at the clock's pace, so that no expired session comes
// back. A user keeps SessionLimits::perAccount sessions at most: a login beyond them ends
// the user's least recently used one.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zalt::backend {

class Connection;
class Store;

struct Session {
    std::int64_t userCode = 0;
    std::int64_t company = 0;
    std::int64_t establishment = 0;
    std::string serverName;
    std::string login;
};

struct SessionLimits {
    std::chrono::seconds idle = std::chrono::hours(12); // without a request
    std::size_t perAccount = 256;                       // sessions of one user at once
};

class SessionManager {
public:
    // Wall time: a last use must mean the same to the next process.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Why a refresh could not write the last uses (they are written at the next one).
    using Report = std::function<void(std::string_view detail)>;
    static constexpr std::chrono::minutes kRefreshEvery{1};
    // Sessions written or deleted in one transaction: a few milliseconds of the writer at most.
    static constexpr std::size_t kWriteStep = 256;

    // Binds the sessions to the database file: on another file than the one they were opened on, they
    // end (endedOnAnotherFile()). Throws StoreError.
    explicit SessionManager(
        Store& store, SessionLimits limits = {}, Clock now = [] { return std::chrono::system_clock::now(); });
    ~SessionManager(); // ends the refresh without writing
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // A new session, committed to the database before its token is returned, bound to the user's
    // password hash the login checked. `replaces`: the token the client held, whose session ends in
    // the same transaction. Throws StoreError.
    std::string create(Session session, std::string_view passwordHash, std::string_view replaces = {});
    // The session of the token, its last use now; none when unknown, ended or idle too long. Throws
    // StoreError when the database must be asked and cannot answer. Not inside a transaction.
    std::optional<Session> find(std::string_view token);

    // Writes the last uses not written yet, then deletes the sessions idle too long (in steps), and
    // forgets those in memory. Writes nothing when no session was used since the last write and none
    // has expired.
    void writeLastUses();
    // writeLastUses() every `every` on a thread of its own, its failures told to `report`.
    void startRefreshing(Report report, std::chrono::milliseconds every = kRefreshEvery);
    // Ends that thread, then writes the last uses once more. From any thread, once or more.
    void stopRefreshing();

    std::size_t size() const; // sessions held in memory
    // The sessions the database held when this manager found it on another file than theirs.
    std::size_t endedOnAnotherFile() const { return endedOnAnotherFile_; }

private:
    using TokenHash = std::array<unsigned char, 32>;
    struct TokenHashKey {
        std::size_t operator()(const TokenHash& h) const {
            std::size_t k;
            std::memcpy(&k, h.data(), sizeof k); // a SHA-256 of a random token: uniform already
            return k;
        }
    };
    struct Entry {
        Session session;
        std::chrono::system_clock::time_point lastUse;
        std::int64_t storedLastUse; // as the database holds it, in seconds
        std::uint64_t checkedAt;    // the change generation the database last said the session holds at
        std::int64_t rowId;         // where its row lies, to write the rows in the table's order
    };
    // Buckets of the sessions' table looked at under one hold of its lock by the minute's write.
    static constexpr std::size_t kCollectSlice = 4096;
    struct Use {
        TokenHash key;
        std::int64_t lastUse;
        std::int64_t rowId;
        bool stored = false;
    };

    std::chrono::system_clock::time_point now(); // under mutex_
    void bindToFile();
    std::vector<TokenHash> endLeastRecentlyUsed(Connection& c, std::int64_t userCode);
    void writeUses(std::vector<Use>& uses, std::int64_t latest);
    void deleteExpired(std::int64_t usedBefore);
    void writeLastUsesReporting();

    Store& store_;
    const SessionLimits limits_;
    Clock wall_;
    std::size_t endedOnAnotherFile_ = 0;
    mutable std::mutex mutex_;
    // The time sessions are measured by (now()): the latest given, and how far the wall clock was set
    // back behind it.
    std::chrono::system_clock::time_point latest_;
    std::chrono::system_clock::duration setBack_{0};
    std::unordered_map<TokenHash, Entry, TokenHashKey> sessions_;

    std::mutex refreshMutex_;
    Report report_;
    std::jthread refresher_;
};

} // namespace zalt::backend
