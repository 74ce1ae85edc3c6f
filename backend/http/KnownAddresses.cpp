#include "http/KnownAddresses.h"

namespace zalt::backend {

KnownAddresses::KnownAddresses(LoginLimits limits) : limits_(std::move(limits)) {}

// The oldest go when they are too old or too many.
void KnownAddresses::forgetOld(Clock::time_point now) {
    while (!byAge_.empty() &&
           (entries_.size() > limits_.maxEntries || byAge_.front().second + limits_.knownFor <= now)) {
        entries_.erase(byAge_.front().first);
        byAge_.pop_front();
    }
}

void KnownAddresses::succeeded(std::uint64_t address) {
    std::lock_guard lock(mutex_);
    const auto at = limits_.now();
    if (const auto it = entries_.find(address); it != entries_.end()) {
        it->second->second = at;
        byAge_.splice(byAge_.end(), byAge_, it->second);
    } else {
        entries_.emplace(address, byAge_.insert(byAge_.end(), {address, at}));
    }
    forgetOld(at);
}

bool KnownAddresses::known(std::uint64_t address) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(address);
    return it != entries_.end() && it->second->second + limits_.knownFor > limits_.now();
}

std::size_t KnownAddresses::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace zalt::backend
