#pragma once
// The client addresses each account's login succeeded from lately (LoginLimits::knownFor, 30 days by
// default): the company's workstations, each known for the accounts that log in there, whose logins
// of those accounts go ahead of the others' when many wait for a hash (LoginQueue). Only a right
// password makes an address known, and for its account alone: a flood cannot make itself known, and
// the holder of one account's password makes nothing known for another account nor pushes another
// account's workstations out, for an account keeps LoginLimits::knownPerAccount addresses at most
// (256: its own that succeeded longest ago go first). Accounts and addresses count by their keyed
// hashes (LoginThrottle::Attempt), at most LoginLimits::maxEntries pairs of them in all; the one that
// succeeded longest ago goes first. Kept in memory only: after a restart each workstation is known
// again from its first login, and until then it is served as any other (answered within the login
// queue's bound).

#include "login/LoginThrottle.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zalt::backend {

class KnownAddresses {
public:
    using Clock = LoginLimits::Clock;

    explicit KnownAddresses(LoginLimits limits);

    // An account's login succeeded from the address: both keys of LoginThrottle::Attempt.
    void succeeded(std::uint64_t account, std::uint64_t address);
    bool known(std::uint64_t account, std::uint64_t address) const;
    std::size_t size() const;

private:
    using Pair = std::pair<std::uint64_t, std::uint64_t>; // account, address
    struct PairHash {
        std::size_t operator()(const Pair& p) const { return p.first ^ (p.second * 0x9e3779b97f4a7c15ull); }
    };
    struct Success {
        Pair pair;
        Clock::time_point at;
    };
    using Successes = std::list<Success>; // the oldest first
    using OfAccount = std::list<Successes::iterator>;
    struct Entry {
        Successes::iterator success;
        OfAccount::iterator ofAccount;
    };

    void forget(Successes::iterator success);
    void forgetOld(Clock::time_point now);

    const LoginLimits limits_;
    mutable std::mutex mutex_;
    Successes byAge_;
    std::unordered_map<std::uint64_t, OfAccount> byAccount_; // each account's, the oldest first
    std::unordered_map<Pair, Entry, PairHash> entries_;
};

} // namespace zalt::backend
