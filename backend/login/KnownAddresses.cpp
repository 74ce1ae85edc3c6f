/*
 * Remembers when each account-address pair last logged in successfully, under one mutex, in three
 * views kept in step: byAge_ holds every success oldest first, byAccount_ holds each account's
 * successes oldest first as iterators into byAge_, and entries_ maps a pair to both iterators so
 * forget() can drop it from all three.
 */
#include "login/KnownAddresses.h"

namespace zalt::backend {

KnownAddresses::KnownAddresses(LoginLimits limits) : limits_(std::move(limits)) {}

void KnownAddresses::forget(Successes::iterator success) {
    const auto entry = entries_.find(success->pair);
    const auto account = byAccount_.find(success->pair.first);
    account->second.erase(entry->second.ofAccount);
    if (account->second.empty()) byAccount_.erase(account);
    byAge_.erase(success);
    entries_.erase(entry);
}

// The oldest go when they are too old or too many.
void KnownAddresses::forgetOld(Clock::time_point now) {
    // byAge_ is oldest first, so only its front needs checking; with maxEntries 2 and three pairs,
    // one goes.
    while (!byAge_.empty() &&
           (entries_.size() > limits_.maxEntries || byAge_.front().at + limits_.knownFor <= now))
        forget(byAge_.begin());
}

void KnownAddresses::succeeded(std::uint64_t account, std::uint64_t address) {
    std::lock_guard lock(mutex_);
    const auto at = limits_.now();
    const Pair pair{account, address};
    OfAccount& ofAccount = byAccount_[account];
    if (const auto it = entries_.find(pair); it != entries_.end()) {
        it->second.success->at = at;
        // Splicing moves the node without invalidating the iterators that entries_ holds.
        byAge_.splice(byAge_.end(), byAge_, it->second.success);
        ofAccount.splice(ofAccount.end(), ofAccount, it->second.ofAccount);
    } else {
        const auto success = byAge_.insert(byAge_.end(), {pair, at});
        entries_.emplace(pair, Entry{success, ofAccount.insert(ofAccount.end(), success)});
        // Evicts this account's own oldest success, leaving other accounts untouched.
        if (ofAccount.size() > limits_.knownPerAccount) forget(ofAccount.front());
    }
    forgetOld(at);
}

bool KnownAddresses::known(std::uint64_t account, std::uint64_t address) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({account, address});
    return it != entries_.end() && it->second.success->at + limits_.knownFor > limits_.now();
}

std::size_t KnownAddresses::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace zalt::backend
