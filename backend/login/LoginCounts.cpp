/*
 * Counts waiting logins in three views that add() and remove() change together: per account (its
 * total and its per-address counts), per address across accounts, and overall. A count that
 * reaches zero is erased, so map sizes count only keys with logins waiting, and lookups of absent
 * keys return 0; consistent() rebuilds the per-address totals from the per-account maps and
 * compares them.
 */
#include "login/LoginCounts.h"

namespace zalt::backend {

namespace {

template <class Map> std::size_t countIn(const Map& map, std::uint64_t key) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// One fewer of `key`; its entry goes at zero.
template <class Map> void lower(Map& map, std::uint64_t key) {
    const auto it = map.find(key);
    if (--it->second == 0) map.erase(it);
}

} // namespace

// For add(A,X), add(A,X), add(A,Y): A has 3 logins, with X:2 and Y:1 both within A and overall,
// and the total is 3.
void LoginCounts::add(std::uint64_t account, std::uint64_t address) {
    Account& of = accounts_[account];
    ++of.logins;
    ++of.addresses[address];
    ++addresses_[address];
    ++total_;
}

void LoginCounts::remove(std::uint64_t account, std::uint64_t address) {
    const auto it = accounts_.find(account);
    lower(it->second.addresses, address);
    if (--it->second.logins == 0) accounts_.erase(it);
    lower(addresses_, address);
    --total_;
}

std::size_t LoginCounts::ofAccount(std::uint64_t account) const {
    const auto it = accounts_.find(account);
    return it == accounts_.end() ? 0 : it->second.logins;
}

std::size_t LoginCounts::ofAddress(std::uint64_t address) const {
    return countIn(addresses_, address);
}

std::size_t LoginCounts::ofBoth(std::uint64_t account, std::uint64_t address) const {
    const auto it = accounts_.find(account);
    return it == accounts_.end() ? 0 : countIn(it->second.addresses, address);
}

std::size_t LoginCounts::addressesOf(std::uint64_t account) const {
    const auto it = accounts_.find(account);
    return it == accounts_.end() ? 0 : it->second.addresses.size();
}

bool LoginCounts::consistent() const {
    std::size_t total = 0;
    std::unordered_map<std::uint64_t, std::size_t> byAddress;
    for (const auto& [account, of] : accounts_) {
        std::size_t logins = 0;
        for (const auto& [address, count] : of.addresses) {
            if (count == 0) return false;
            logins += count;
            byAddress[address] += count;
        }
        // A zero sum would mean an account left with no addresses.
        if (logins == 0 || logins != of.logins) return false;
        total += logins;
    }
    return total == total_ && byAddress == addresses_;
}

} // namespace zalt::backend
