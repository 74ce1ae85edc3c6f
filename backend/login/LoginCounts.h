#pragma once
// The logins waiting in one line of the login queue (LoginQueue), queued or held back: counted in
// all, by account, by client address, and by address within an account. Only add() and remove()
// change the counts, together; a count that falls to zero goes, so there are never more entries than
// logins waiting.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zalt::backend {

class LoginCounts {
public:
    void add(std::uint64_t account, std::uint64_t address);
    // Of a login added before.
    void remove(std::uint64_t account, std::uint64_t address);

    std::size_t total() const { return total_; }
    std::size_t ofAccount(std::uint64_t account) const;
    std::size_t ofAddress(std::uint64_t address) const;
    std::size_t ofBoth(std::uint64_t account, std::uint64_t address) const;
    std::size_t accounts() const { return accounts_.size(); } // with a login waiting
    std::size_t addressesOf(std::uint64_t account) const;     // with a login of the account waiting

    // Whether the totals agree with the counts by address within an account, none of them zero.
    bool consistent() const;

private:
    struct Account {
        std::size_t logins = 0;
        std::unordered_map<std::uint64_t, std::size_t> addresses;
    };

    std::unordered_map<std::uint64_t, Account> accounts_;
    std::unordered_map<std::uint64_t, std::size_t> addresses_;
    std::size_t total_ = 0;
};

} // namespace zalt::backend
