#pragma once
// Repeated wrong logins slowed down, per account and per client address, so that guessing passwords
// gets nowhere while a real user keeps logging in.
//
// An account is the company and user as typed (a company that is a whole number by its value, so
// "0100" is "100"), whether it exists or not. Its failures count together while each comes within the
// window of the one before (or of the end of its wait). After four, the next attempt waits: one second
// after the fourth failure, twice as long after each further one, fifteen minutes at most (the
// defaults of LoginLimits). During the wait the account's attempts wait with it from every address but
// those its login succeeded from lately (KnownAddresses, said by the caller): however many addresses
// guess, they are checked no more often than one would be. A known address that has not failed for the
// account in this run is still checked, so that an attack from elsewhere does not lock the real user
// out of their own workstation, and its failure joins the wait. A login that succeeds forgets the
// account's failures. A client address has the same rule over every account it tries, from its
// twentieth attempt on.
//
// Attempts in flight (let through, not decided yet) are counted apart from failures. An account or an
// address has an allowance: the failures it may still make before it waits, one at least once a wait
// is over. An attempt is let through only while its failures and its attempts in flight stay within
// that allowance; beyond it, it is held back until one of those in flight is decided, and is then
// decided as if they had come one after another. An account's allowance binds the addresses its wait
// binds and those with an attempt for it in flight: only a known address new to the run is let
// through beyond it. So many attempts at once cannot all be checked before the first
// of them fails, and a right password is refused only while its account or address really waits out
// earlier failures. The counts live in memory, at most LoginLimits::maxEntries of them (accounts,
// addresses and the pairs of both, by a keyed hash of fixed size); the one counted longest ago goes
// first (a count of attempts in flight dropped so is lost). A restart forgets them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zalt::backend {

struct LoginLimits {
    using Clock = std::chrono::steady_clock;

    int accountAttempts = 5;  // after one fewer failures of an account, its next attempt waits
    int addressAttempts = 20; // the same for a client address, over every account
    std::chrono::milliseconds window{15 * 60 * 1000};
    std::chrono::milliseconds firstWait{1000}; // doubles with each further failure
    std::chrono::milliseconds longestWait{15 * 60 * 1000};
    std::size_t maxEntries = 100'000;
    // An address an account's login succeeded from within this time is known for that account
    // (KnownAddresses); at most this many addresses for one account.
    std::chrono::hours knownFor{30 * 24};
    std::size_t knownPerAccount = 256;
    std::function<Clock::time_point()> clock; // empty: the steady clock (tests drive their own)

    Clock::time_point now() const { return clock ? clock() : Clock::now(); }
};

// "Muitas tentativas de login sem sucesso. Tente novamente em 8 segundos.": the wait in whole seconds,
// rounded up (1 at least).
std::string loginThrottledText(LoginLimits::Clock::duration wait);

class LoginThrottle {
public:
    using Clock = LoginLimits::Clock;

    // One login attempt: the account as typed and the client's address (ClientAddress::network).
    class Attempt {
    public:
        Attempt(const LoginThrottle& throttle, std::string_view company, std::string_view user,
                std::string_view network);
        // Fixed-size keys: of the account, of the address, of the address with the account.
        std::uint64_t account() const { return account_; }
        std::uint64_t address() const { return address_; }
        std::uint64_t addressAndAccount() const { return pair_; }
        // Whether the account's login succeeded from the address lately (KnownAddresses); not at first.
        bool known() const { return known_; }
        void setKnown(bool known) { known_ = known; }

    private:
        friend class LoginThrottle;
        std::uint64_t account_, address_, pair_;
        bool known_ = false;
    };

    // How long an attempt is locked out for the failures before it (zero: not at all), and whether its
    // address is, whatever account it tries (rather than the account for it).
    struct Lockout {
        Clock::duration left = Clock::duration::zero();
        bool ofAddress = false;
        explicit operator bool() const { return left > Clock::duration::zero(); }
    };

    // What becomes of an attempt now: refused, locked out for the failures before it; held back, for
    // the attempts in flight of its account or address take what is left of their allowance, and
    // whether it would be locked out depends on how they end; or let through (neither), in flight
    // until failed() or succeeded().
    struct Admission {
        Lockout lockout;
        bool held = false;
        bool admitted() const { return !lockout && !held; }
    };

    explicit LoginThrottle(LoginLimits limits);

    Lockout lockout(const Attempt& attempt) const;
    Admission admit(const Attempt& attempt);
    // The attempt let through was checked: a failure of its account and address, or a login that
    // forgets its account's failures.
    void failed(const Attempt& attempt);
    void succeeded(const Attempt& attempt);

    std::size_t entries() const;

private:
    // An account's or an address's failures and attempts in flight; or a pair's: its attempts in
    // flight, and whether the address failed for the account during the account's run of failures
    // `run` (a pair lasts as long as that run).
    struct Entry {
        int failures = 0;
        std::int16_t inFlight = 0;   // a few: those being hashed, each on a thread of the login queue
        bool failed = false;         // a pair's
        Clock::time_point last;      // of the last failure
        Clock::time_point forgotten; // the failures are, a window after the end of their wait
        std::uint64_t run = 0;
        std::list<std::uint64_t>::iterator age;
    };

    std::uint64_t key(char kind, std::string_view text) const;
    Clock::duration waitAfter(int failures, int attempts) const;
    Clock::duration waitLeft(const Entry* entry, int attempts, Clock::time_point now) const;
    bool full(const Entry* entry, int attempts, Clock::time_point now) const;
    Lockout lockout(const Attempt& attempt, Clock::time_point now) const;
    Entry* find(std::uint64_t key);
    const Entry* find(std::uint64_t key) const;
    const Entry* waitedWith(const Attempt& attempt, Clock::time_point now) const;
    Entry& newest(std::uint64_t key, Clock::time_point now);
    Entry& count(std::uint64_t key, int attempts, Clock::time_point now);

    const LoginLimits limits_;
    unsigned char hashKey_[16]; // of the keyed hash, new for every throttle
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::list<std::uint64_t> byAge_; // the entry counted longest ago first
    std::uint64_t runs_ = 0;         // the runs of failures begun
};

} // namespace zalt::backend
