#include "session/Sessions.h"

#include "store/Database.h"
#include "store/Passwords.h"
#include "store/SessionStore.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <vector>

namespace zalt::backend {

namespace {

constexpr std::size_t kTokenBytes = 32;

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Only what create() hands out can be a session: anything else is refused without a look-up.
bool looksLikeToken(std::string_view token) {
    return token.size() == kTokenBytes * 2 &&
           token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A token is 256 random bits: a plain cryptographic hash is enough to keep it out of the database
// (no guess can be tried against it faster than against the server itself).
std::string hashOf(std::string_view token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hexOf(digest, sizeof digest);
}

std::int64_t secondsOf(std::chrono::system_clock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::chrono::system_clock::time_point timeOf(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

} // namespace

SessionManager::SessionManager(Store& store, std::chrono::seconds idleLimit, Clock now)
    : store_(store), idleLimit_(idleLimit), now_(std::move(now)) {
    initSodium();
}

SessionManager::~SessionManager() = default;

std::string SessionManager::create(Session session, std::string_view replaces) {
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = hexOf(bytes, sizeof bytes);
    std::string hash = hashOf(token);
    const auto now = now_();
    const std::int64_t used = secondsOf(now);

    store_.write([&](Connection& c) {
        if (looksLikeToken(replaces)) deleteSession(c, hashOf(replaces));
        insertSession(c, SessionRow{hash, session.userCode, session.company, session.establishment,
                                    session.serverName, session.login, used});
    });
    std::lock_guard lock(mutex_);
    if (auto old = sessions_.find(replaces); old != sessions_.end()) sessions_.erase(old);
    sessions_.emplace(token, Entry{std::move(session), std::move(hash), now, used});
    return token;
}

std::optional<Session> SessionManager::find(std::string_view token) {
    if (!looksLikeToken(token)) return std::nullopt;
    const auto now = now_();
    {
        std::lock_guard lock(mutex_);
        if (auto it = sessions_.find(token); it != sessions_.end()) {
            Entry& e = it->second;
            if (now - e.lastUse <= idleLimit_) {
                e.lastUse = std::max(e.lastUse, now);
                return e.session;
            }
            sessions_.erase(it);
        }
    }
    // Not in memory (a restart), or idle too long here: the database decides.
    std::string hash = hashOf(token);
    const std::optional<SessionRow> row = findSession(store_.connection(), hash);
    if (!row || now - timeOf(row->lastUsed) > idleLimit_) return std::nullopt;
    Session session{row->userCode, row->company, row->establishment, row->serverName, row->login};
    std::lock_guard lock(mutex_);
    auto [it, added] =
        sessions_.try_emplace(std::string(token), Entry{session, std::move(hash), now, row->lastUsed});
    if (!added) it->second.lastUse = std::max(it->second.lastUse, now);
    return session;
}

void SessionManager::writeLastUses() {
    struct Use {
        std::string token, tokenHash;
        std::int64_t lastUse;
        bool stored = false;
    };
    const auto now = now_();
    std::vector<Use> uses;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(sessions_, [&](const auto& kv) { return now - kv.second.lastUse > idleLimit_; });
        for (const auto& [token, e] : sessions_)
            if (const std::int64_t used = secondsOf(e.lastUse); used > e.storedLastUse)
                uses.push_back({token, e.tokenHash, used});
    }
    if (uses.empty()) return;
    // The uses first, then the deletion: a session this process used within the limit is never
    // deleted for a last use it had not written yet.
    store_.write([&](Connection& c) {
        for (Use& u : uses)
            u.stored = touchSession(c, u.tokenHash, u.lastUse);
        deleteSessionsUsedBefore(c, secondsOf(now - idleLimit_));
    });
    std::lock_guard lock(mutex_);
    for (const Use& u : uses) {
        const auto it = sessions_.find(u.token);
        if (it == sessions_.end()) continue;
        if (!u.stored)
            sessions_.erase(it); // no longer in the database (another server deleted it): it has ended
        else
            it->second.storedLastUse = std::max(it->second.storedLastUse, u.lastUse);
    }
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
