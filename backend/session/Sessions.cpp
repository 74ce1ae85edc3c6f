#include "session/Sessions.h"

#include "store/Passwords.h"

#include <sodium.h>

namespace zalt::backend {

SessionManager::SessionManager(std::chrono::seconds idleLimit, Clock now)
    : idleLimit_(idleLimit), now_(std::move(now)) {
    initSodium();
}

std::string SessionManager::create(Session session) {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string token(hex);

    const auto now = now_();
    std::lock_guard lock(mutex_);
    pruneLocked(now);
    sessions_[token] = Entry{std::move(session), now};
    return token;
}

std::optional<Session> SessionManager::find(std::string_view token) {
    if (token.empty()) return std::nullopt;
    const auto now = now_();
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(std::string(token));
    if (it == sessions_.end()) return std::nullopt;
    if (now - it->second.lastUse > idleLimit_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.lastUse = now;
    return it->second.session;
}

void SessionManager::remove(std::string_view token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(std::string(token));
}

std::size_t SessionManager::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void SessionManager::pruneLocked(std::chrono::steady_clock::time_point now) {
    // Expired sessions go at most once a minute, when a new one is made.
    if (now - lastPrune_ < std::chrono::minutes(1)) return;
    lastPrune_ = now;
    std::erase_if(sessions_, [&](const auto& kv) { return now - kv.second.lastUse > idleLimit_; });
}

} // namespace zalt::backend
