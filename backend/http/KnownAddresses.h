#pragma once
// The client addresses a login succeeded from lately (LoginLimits::knownFor, 30 days by default):
// the company's workstations, whose logins go ahead of the others' when many wait for a hash
// (LoginQueue). Only a right password makes an address known, so a flood cannot make itself known
// nor push the workstations out. An address counts by its keyed hash (LoginThrottle::Attempt), at most
// LoginLimits::maxEntries of them; the one that succeeded longest ago goes first. Kept in memory only:
// after a restart each workstation is known again from its first login, and until then it is served
// as any other (answered within the login queue's bound).

#include "http/LoginThrottle.h"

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

    void succeeded(std::uint64_t address);
    bool known(std::uint64_t address) const;
    std::size_t size() const;

private:
    void forgetOld(Clock::time_point now);

    const LoginLimits limits_;
    mutable std::mutex mutex_;
    std::list<std::pair<std::uint64_t, Clock::time_point>> byAge_; // the oldest success first
    std::unordered_map<std::uint64_t, decltype(byAge_)::iterator> entries_;
};

} // namespace zalt::backend
