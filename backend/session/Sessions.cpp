#include "session/Sessions.h"

#include "store/Database.h"
#include "store/Passwords.h"
#include "store/SessionStore.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <span>

namespace zalt::backend {

namespace {

constexpr std::size_t kTokenBytes = 32;

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

template <std::size_t N> std::string hexOf(const std::array<unsigned char, N>& bytes) {
    return hexOf(bytes.data(), bytes.size());
}

// Only what create() hands out can be a session: anything else is refused without a look-up.
bool looksLikeToken(std::string_view token) {
    return token.size() == kTokenBytes * 2 &&
           token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A token is 256 random bits: a plain cryptographic hash is enough to keep it out of the database
// (no guess can be tried against it faster than against the server itself).
std::array<unsigned char, 32> hashOf(std::string_view token) {
    std::array<unsigned char, 32> digest;
    static_assert(digest.size() == crypto_hash_sha256_BYTES);
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return digest;
}

std::int64_t secondsOf(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::chrono::system_clock::time_point timeOf(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

} // namespace

SessionManager::SessionManager(Store& store, SessionLimits limits, Clock now)
    : store_(store), limits_(limits), wall_(std::move(now)), latest_(wall_()) {
    initSodium();
    bindToFile();
}

SessionManager::~SessionManager() = default;

// The wall clock, but never before a time given already: set back, time runs on from there at the
// clock's pace (as far ahead of it as it was set back).
std::chrono::system_clock::time_point SessionManager::now() {
    const auto wall = wall_();
    if (wall + setBack_ < latest_) setBack_ = latest_ - wall;
    return latest_ = wall + setBack_;
}

// The database file the sessions were opened on is recorded in it. On another file (the database
// copied, restored, or taken to another machine) its sessions end, and the file is recorded instead.
// A database that recorded none yet (made or upgraded by this build) keeps the sessions used since
// the file was made: those last used before are a copy's. The latest time recorded is where this
// process's time starts at least.
void SessionManager::bindToFile() {
    const FileIdentity file = databaseFileIdentity(store_.connection());
    if (file.text.empty()) return; // a database in memory
    std::optional<SessionFile> recorded = store_.read([](Connection& c) { return recordedSessionFile(c); });
    if (!recorded || recorded->identity != file.text)
        store_.write([&](Connection& c) {
            recorded = recordedSessionFile(c); // another server on the file may have bound it meanwhile
            if (recorded && recorded->identity == file.text) return;
            if (recorded)
                endedOnAnotherFile_ = deleteAllSessions(c);
            else if (file.bornAt)
                endedOnAnotherFile_ = deleteSessionsUsedBefore(c, *file.bornAt);
            recordSessionFile(c,
                              {file.text, std::max(secondsOf(latest_), recorded ? recorded->latestTime : 0)});
        });
    if (recorded) latest_ = std::max(latest_, timeOf(recorded->latestTime));
}

std::string SessionManager::create(Session session, std::string_view passwordHash,
                                   std::string_view replaces) {
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = hexOf(bytes, sizeof bytes);
    const TokenHash key = hashOf(token);
    const std::optional<TokenHash> replaced =
        looksLikeToken(replaces) ? std::optional(hashOf(replaces)) : std::nullopt;
    // Taken before the write: the session's first request reads its row once, so that nothing
    // committed after the write can go unseen.
    const std::uint64_t generation = store_.changeGeneration();
    std::chrono::system_clock::time_point now;
    {
        std::lock_guard lock(mutex_);
        now = this->now();
    }
    SessionRow row{hexOf(key),         session.userCode, session.company, session.establishment,
                   session.serverName, session.login,    secondsOf(now),  passwordCheckOf(passwordHash)};
    std::vector<TokenHash> ended;
    store_.write([&](Connection& c) {
        if (replaced) deleteSession(c, hexOf(*replaced));
        ended = endLeastRecentlyUsed(c, session.userCode);
        insertSession(c, row);
        advanceLatestTime(c, row.lastUsed);
    });
    std::lock_guard lock(mutex_);
    if (replaced) sessions_.erase(*replaced);
    for (const TokenHash& k : ended)
        sessions_.erase(k);
    sessions_.insert_or_assign(key, Entry{std::move(session), now, row.lastUsed, generation, row.rowId});
    return token;
}

// Makes room for one more session of the user: deletes the least recently used beyond the limit less
// one. A session in use here was used when memory says (the database's last use is up to a minute
// old); the others when the database says. The sessions deleted.
std::vector<SessionManager::TokenHash> SessionManager::endLeastRecentlyUsed(Connection& c,
                                                                            std::int64_t userCode) {
    const std::vector<SessionUse> stored = sessionsOfUser(c, userCode);
    const std::size_t keep = std::max<std::size_t>(limits_.perAccount, 1) - 1;
    if (stored.size() <= keep) return {};
    struct Ranked {
        std::chrono::system_clock::time_point lastUse;
        const std::string* tokenHash;
        TokenHash key{};
    };
    std::vector<Ranked> ranked;
    ranked.reserve(stored.size());
    {
        std::lock_guard lock(mutex_);
        for (const SessionUse& u : stored) {
            Ranked r{timeOf(u.lastUsed), &u.tokenHash};
            if (sodium_hex2bin(r.key.data(), r.key.size(), u.tokenHash.data(), u.tokenHash.size(), nullptr,
                               nullptr, nullptr) == 0)
                if (const auto it = sessions_.find(r.key); it != sessions_.end())
                    r.lastUse = std::max(r.lastUse, it->second.lastUse);
            ranked.push_back(r);
        }
    }
    const auto ending = ranked.begin() + static_cast<std::ptrdiff_t>(stored.size() - keep);
    std::nth_element(ranked.begin(), ending - 1, ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.lastUse < b.lastUse; });
    std::vector<TokenHash> ended;
    for (auto it = ranked.begin(); it != ending; ++it) {
        deleteSession(c, *it->tokenHash);
        ended.push_back(it->key);
    }
    return ended;
}

std::optional<Session> SessionManager::find(std::string_view token) {
    if (!looksLikeToken(token)) return std::nullopt;
    const TokenHash key = hashOf(token);
    // Taken before the database is read: a commit after this, by anyone, gives the next request
    // another generation, and so another read.
    const std::uint64_t generation = store_.changeGeneration();
    std::chrono::system_clock::time_point now, usedHere{};
    {
        std::lock_guard lock(mutex_);
        now = this->now();
        if (const auto it = sessions_.find(key); it != sessions_.end()) {
            Entry& e = it->second;
            if (now - e.lastUse > limits_.idle) {
                sessions_.erase(it); // idle too long here: another server on the file may have used it
            } else if (e.checkedAt == generation) {
                e.lastUse = now;
                return e.session;
            } else {
                usedHere = e.lastUse; // something committed since: the database says whether it holds
            }
        }
    }
    const std::optional<SessionRow> row = findHoldingSession(store_.connection(), hexOf(key));
    std::lock_guard lock(mutex_);
    if (!row || now - std::max(timeOf(row->lastUsed), usedHere) > limits_.idle) {
        sessions_.erase(key);
        return std::nullopt;
    }
    Session session{row->userCode, row->company, row->establishment, row->serverName, row->login};
    const auto [it, added] =
        sessions_.try_emplace(key, Entry{session, now, row->lastUsed, generation, row->rowId});
    if (!added) {
        Entry& e = it->second;
        e.lastUse = std::max(e.lastUse, now);
        e.storedLastUse = std::max(e.storedLastUse, row->lastUsed);
        e.checkedAt = std::max(e.checkedAt, generation);
    }
    return session;
}

void SessionManager::writeLastUses() {
    std::vector<Use> uses;
    std::chrono::system_clock::time_point now;
    {
        std::lock_guard lock(mutex_);
        now = this->now();
        uses.reserve(sessions_.size());
    }
    // A slice of the table's buckets at a time, so that a request waits for one slice at most. A
    // session the table moved to another bucket meanwhile (it grew) may be seen twice, or not until the
    // next write.
    std::vector<TokenHash> idle;
    for (std::size_t from = 0;; from += kCollectSlice) {
        std::lock_guard lock(mutex_);
        const std::size_t buckets = sessions_.bucket_count();
        if (from >= buckets) break;
        for (std::size_t b = from; b < std::min(from + kCollectSlice, buckets); ++b)
            for (auto it = sessions_.begin(b); it != sessions_.end(b); ++it)
                if (now - it->second.lastUse > limits_.idle)
                    idle.push_back(it->first);
                else if (const std::int64_t used = secondsOf(it->second.lastUse);
                         used > it->second.storedLastUse)
                    uses.push_back({it->first, used, it->second.rowId});
        for (const TokenHash& key : idle)
            sessions_.erase(key);
        idle.clear();
    }
    // The uses first, then the deletion: a session this process used within the limit is never
    // deleted for a last use it had not written yet.
    writeUses(uses, secondsOf(now));
    deleteExpired(secondsOf(now - limits_.idle));
}

// In steps of kWriteStep sessions, in the order of their rows, so that each step rewrites few pages.
void SessionManager::writeUses(std::vector<Use>& uses, std::int64_t latest) {
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.rowId < b.rowId; });
    for (std::size_t from = 0; from < uses.size(); from += kWriteStep) {
        const std::span step(uses.begin() + static_cast<std::ptrdiff_t>(from),
                             std::min(kWriteStep, uses.size() - from));
        const bool last = from + step.size() == uses.size();
        store_.write([&](Connection& c) {
            for (Use& u : step)
                u.stored = touchSession(c, hexOf(u.key), u.lastUse);
            if (last) advanceLatestTime(c, latest);
        });
        std::lock_guard lock(mutex_);
        for (const Use& u : step) {
            const auto it = sessions_.find(u.key);
            if (it == sessions_.end()) continue;
            if (!u.stored)
                sessions_.erase(it); // no longer in the database (deleted by another program): it has ended
            else
                it->second.storedLastUse = std::max(it->second.storedLastUse, u.lastUse);
        }
    }
}

// Found by a read, deleted in steps of kWriteStep: a session used meanwhile by another server on the
// file is kept.
void SessionManager::deleteExpired(std::int64_t usedBefore) {
    const std::vector<std::string> expired =
        store_.read([&](Connection& c) { return sessionsUsedBefore(c, usedBefore); });
    for (std::size_t from = 0; from < expired.size(); from += kWriteStep)
        store_.write([&](Connection& c) {
            for (std::size_t i = from; i < std::min(from + kWriteStep, expired.size()); ++i)
                deleteSessionUsedBefore(c, expired[i], usedBefore);
        });
}

void SessionManager::writeLastUsesReporting() {
    try {
        writeLastUses();
    } catch (const std::exception& e) {
        if (report_) report_(std::string("último uso das sessões não gravado: ") + e.what());
    }
}

void SessionManager::startRefreshing(Report report, std::chrono::milliseconds every) {
    std::lock_guard lock(refreshMutex_);
    if (refresher_.joinable()) return;
    report_ = std::move(report);
    refresher_ = std::jthread([this, every](std::stop_token stop) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any wake;
        while (!wake.wait_for(lock, stop, every, [&stop] { return stop.stop_requested(); }))
            writeLastUsesReporting();
    });
}

void SessionManager::stopRefreshing() {
    std::jthread refresher;
    {
        std::lock_guard lock(refreshMutex_);
        refresher.swap(refresher_);
    }
    if (refresher.joinable()) {
        refresher.request_stop();
        refresher.join();
    }
    writeLastUsesReporting();
}

std::size_t SessionManager::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

} // namespace zalt::backend
