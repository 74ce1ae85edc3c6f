#include "login/LoginThrottle.h"

#include "session/Request.h"
#include "store/Passwords.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace zalt::backend {

std::string loginThrottledText(LoginLimits::Clock::duration wait) {
    const auto seconds = std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(wait).count());
    return "Muitas tentativas de login sem sucesso. Tente novamente em " + std::to_string(seconds) +
           (seconds == 1 ? " segundo." : " segundos.");
}

LoginThrottle::Attempt::Attempt(const LoginThrottle& throttle, std::string_view company,
                                std::string_view user, std::string_view network) {
    const auto number = parseWholeNumber(company);
    const std::string typedCompany = number ? std::to_string(*number) : std::string(company);
    // The company's length first, so that no other company and user run into the same text.
    account_ =
        throttle.key('a', std::to_string(typedCompany.size()) + ":" + typedCompany + std::string(user));
    address_ = throttle.key('i', network);
    char both[2 * sizeof account_];
    std::memcpy(both, &account_, sizeof account_);
    std::memcpy(both + sizeof account_, &address_, sizeof address_);
    pair_ = throttle.key('p', std::string_view(both, sizeof both));
}

LoginThrottle::LoginThrottle(LoginLimits limits) : limits_(std::move(limits)) {
    static_assert(sizeof hashKey_ == crypto_shorthash_KEYBYTES);
    initSodium();
    crypto_shorthash_keygen(hashKey_);
}

// Fixed-size keys, whatever was typed; keyed with a secret of this process, so that nobody can pick
// names that fall on an account's key.
std::uint64_t LoginThrottle::key(char kind, std::string_view text) const {
    std::string input(1, kind);
    input += text;
    std::uint64_t out = 0;
    static_assert(sizeof out == crypto_shorthash_BYTES);
    crypto_shorthash(reinterpret_cast<unsigned char*>(&out),
                     reinterpret_cast<const unsigned char*>(input.data()), input.size(), hashKey_);
    return out;
}

// After `failures`, the wait before the next attempt: none before attempts - 1 failures, then the first
// wait, doubled with each further failure, up to the longest.
LoginThrottle::Clock::duration LoginThrottle::waitAfter(int failures, int attempts) const {
    if (failures < attempts - 1) return Clock::duration::zero();
    Clock::duration wait = limits_.firstWait;
    for (int doubled = attempts - 1; doubled < failures && wait < limits_.longestWait; ++doubled)
        wait *= 2;
    return std::min<Clock::duration>(wait, limits_.longestWait);
}

// No wait where the rule sets none: a failure counted by another thread a moment "after" this
// attempt's reading of the clock must not make one.
LoginThrottle::Clock::duration LoginThrottle::waitLeft(const Entry* entry, int attempts,
                                                       Clock::time_point now) const {
    if (!entry || entry->forgotten <= now) return Clock::duration::zero();
    const Clock::duration wait = waitAfter(entry->failures, attempts);
    if (wait == Clock::duration::zero()) return wait;
    return std::max(Clock::duration::zero(), entry->last + wait - now);
}

// Whether the attempts in flight take what is left of the allowance: the failures before the wait,
// or one attempt at a time once a wait is over.
bool LoginThrottle::full(const Entry* entry, int attempts, Clock::time_point now) const {
    if (!entry) return false;
    const int failures = entry->forgotten > now ? entry->failures : 0;
    return entry->inFlight >= std::max(attempts - 1 - failures, 1);
}

LoginThrottle::Entry* LoginThrottle::find(std::uint64_t key) {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

const LoginThrottle::Entry* LoginThrottle::find(std::uint64_t key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

// The account's entry when the attempt waits with the account's run of failures, which has not been
// forgotten: from an address not known for the account, or from a known one that failed in the run;
// otherwise none.
const LoginThrottle::Entry* LoginThrottle::waitedWith(const Attempt& attempt, Clock::time_point now) const {
    const Entry* account = find(attempt.account_);
    if (!account || account->forgotten <= now) return nullptr;
    if (!attempt.known_) return account;
    const Entry* pair = find(attempt.pair_);
    if (!pair || !pair->failed || pair->run != account->run) return nullptr;
    return account;
}

LoginThrottle::Lockout LoginThrottle::lockout(const Attempt& attempt, Clock::time_point now) const {
    const Lockout address{waitLeft(find(attempt.address_), limits_.addressAttempts, now), true};
    const Lockout ofAccount{waitLeft(waitedWith(attempt, now), limits_.accountAttempts, now)};
    return address ? Lockout{std::max(address.left, ofAccount.left), true} : ofAccount;
}

LoginThrottle::Lockout LoginThrottle::lockout(const Attempt& attempt) const {
    std::lock_guard lock(mutex_);
    return lockout(attempt, limits_.now());
}

// The clock is read under the lock: the failures are counted in the order of their times.
LoginThrottle::Admission LoginThrottle::admit(const Attempt& attempt) {
    std::lock_guard lock(mutex_);
    const auto at = limits_.now();
    if (const Lockout locked = lockout(attempt, at)) return {locked};
    const Entry* pair = find(attempt.pair_);
    const bool accountBinds = !attempt.known_ || waitedWith(attempt, at) || (pair && pair->inFlight > 0);
    if (full(find(attempt.address_), limits_.addressAttempts, at) ||
        (accountBinds && full(find(attempt.account_), limits_.accountAttempts, at)))
        return {{}, true};
    for (const std::uint64_t key : {attempt.address_, attempt.account_, attempt.pair_})
        ++newest(key, at).inFlight;
    return {};
}

namespace {

// An attempt in flight decided. Its count may have gone with its entry, at the cap.
void landed(std::int16_t& inFlight) {
    if (inFlight > 0) --inFlight;
}

} // namespace

void LoginThrottle::failed(const Attempt& attempt) {
    std::lock_guard lock(mutex_);
    const auto at = limits_.now();
    landed(count(attempt.address_, limits_.addressAttempts, at).inFlight);
    Entry& account = count(attempt.account_, limits_.accountAttempts, at);
    landed(account.inFlight);
    Entry& pair = newest(attempt.pair_, at);
    landed(pair.inFlight);
    pair.failed = true;
    pair.run = account.run;
    pair.forgotten = Clock::time_point::max(); // lasts as long as the account's run
}

// The account's failures are forgotten: its run of failures ends, and the next failure begins
// another. Its entry and the pair's go once nothing of them is in flight.
void LoginThrottle::succeeded(const Attempt& attempt) {
    std::lock_guard lock(mutex_);
    if (Entry* address = find(attempt.address_)) landed(address->inFlight);
    for (const std::uint64_t key : {attempt.account_, attempt.pair_}) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        Entry& entry = it->second;
        landed(entry.inFlight);
        entry.failures = 0;
        entry.failed = false;
        entry.forgotten = Clock::time_point::min();
        if (entry.inFlight > 0) continue;
        byAge_.erase(entry.age);
        entries_.erase(it);
    }
}

// The entry of `key`, now the newest (its failures begin anew once forgotten); the oldest entries go
// when there are too many. Those of the attempt being counted are the newest three: they stay.
LoginThrottle::Entry& LoginThrottle::newest(std::uint64_t key, Clock::time_point now) {
    auto [it, added] = entries_.try_emplace(key);
    Entry& entry = it->second;
    if (added)
        entry.age = byAge_.insert(byAge_.end(), key);
    else
        byAge_.splice(byAge_.end(), byAge_, entry.age);
    if (added || entry.forgotten <= now) {
        entry.failures = 0;
        entry.run = ++runs_;
    }
    while (entries_.size() > std::max<std::size_t>(limits_.maxEntries, 3)) {
        entries_.erase(byAge_.front());
        byAge_.pop_front();
    }
    return entry;
}

LoginThrottle::Entry& LoginThrottle::count(std::uint64_t key, int attempts, Clock::time_point now) {
    Entry& entry = newest(key, now);
    ++entry.failures;
    entry.last = now;
    entry.forgotten = now + waitAfter(entry.failures, attempts) + limits_.window;
    return entry;
}

std::size_t LoginThrottle::entries() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace zalt::backend
