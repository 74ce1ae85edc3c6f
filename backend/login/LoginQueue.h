#pragma once
// The logins waiting for a password hash, and the threads that hash them. Two lines: the known one,
// of logins whose account succeeded from their client's address lately (KnownAddresses), and the
// others'. Within each line the accounts take turns (round robin), one login each, and within an
// account its addresses take turns: however many addresses an account holder logs in from and however
// many logins it sends, right passwords or wrong, it takes one turn a round. An account is the login
// as typed (LoginThrottle::Attempt), whether it exists or not, so the order tells nothing of which
// accounts exist. The known line goes first, but while others wait it takes at most kKnownTurns turns
// in a row and then gives one: a never-seen workstation beside a known address that hammers still
// gets in.
//
// Every login has a deadline, Options::longestWait after it came: one still waiting then is turned
// away (the server is busy) unhashed, by a thread of its own that keeps the deadlines while the others
// hash, and by those before each turn they take, so that none is hashed after it. A login that would
// wait longer by the estimate is turned away at once, and so is one beyond its address's
// Options::perAddress logins waiting in its line. The estimate: the logins that go before it (its
// account's turns before its own, one turn of each other account for each of those and its own, and
// the other line's share of them) and the ones being hashed, times the recent time of one, over the
// threads.
//
// A login may be held back in its turn (LoginThrottle: the attempts in flight of its account or
// address take its allowance): it waits out of the rounds until a login of its account or address is
// decided, then takes its address's next turn, ahead of that address's later logins; its deadline
// stays. A login whose client has gone by its turn is dropped unhashed.

#include "login/LoginCounts.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zalt::backend {

class LoginQueue {
public:
    using Clock = std::chrono::steady_clock;

    // The known line's turns in a row at most while others wait.
    static constexpr unsigned kKnownTurns = 3;

    struct Options {
        unsigned threads = 1;
        Clock::duration longestWait = std::chrono::seconds(2);
        // The time of one login before any was measured (a hash at the interactive cost, with room).
        Clock::duration firstEstimate = std::chrono::milliseconds(250);
        // Logins of one address waiting at once in one line, held back ones included: an office
        // whose workstations log in together behind one address fits.
        std::size_t perAddress = 32;
        std::function<Clock::time_point()> clock; // empty: the steady clock (tests drive their own)
        std::function<void()> threadStarted;      // runs first on each thread (its scheduling)
    };

    // Whose login it is: the keys of its client's address and of its account (LoginThrottle::Attempt),
    // and whether that account succeeded from that address lately (the known line).
    struct Owner {
        std::uint64_t address = 0;
        std::uint64_t account = 0;
        bool known = false;
    };

    // What becomes of a login: hashed in its turn; turned away, for it would wait too long (the server
    // is busy): at once on the caller's thread, or on a thread of the queue when its deadline passed;
    // or dropped in its turn, unhashed, its client gone.
    enum class Verdict { Run, Busy, Gone };
    struct Job {
        // Run and Gone on a thread of the queue. After Run, false when the login was held back rather
        // than answered: it waits to be run again.
        std::function<bool(Verdict)> run;
        std::function<bool()> wanted; // asked in its turn: false is Gone
        Owner owner;
    };

    explicit LoginQueue(Options options);
    ~LoginQueue();
    LoginQueue(const LoginQueue&) = delete;
    LoginQueue& operator=(const LoginQueue&) = delete;

    void push(Job job);
    // The logins still waiting are dropped unrun; those running finish. Joins the threads.
    void stop();

    std::size_t queued() const; // waiting for a thread, held back ones included

private:
    struct Waiting {
        Job job;
        Clock::time_point until; // its deadline
        bool held = false;       // out of the rounds
    };
    // Every login waiting, the soonest deadline first.
    using Deadlines = std::multimap<Clock::time_point, Waiting>;
    using Entry = Deadlines::iterator;

    // Keys taking turns, each once a round: a new one takes the last turn of the round.
    template <class Value> class Rotation {
    public:
        bool empty() const { return order_.empty(); }
        std::uint64_t first() const { return order_.front(); } // whose turn it is
        Value& operator[](std::uint64_t key) {
            auto [it, added] = slots_.try_emplace(key);
            if (added) it->second.turn = order_.insert(order_.end(), key);
            return it->second.value;
        }
        void toBack() { order_.splice(order_.end(), order_, order_.begin()); } // the first had its turn
        void erase(std::uint64_t key) {
            const auto it = slots_.find(key);
            order_.erase(it->second.turn);
            slots_.erase(it);
        }

    private:
        struct Slot {
            Value value;
            std::list<std::uint64_t>::iterator turn;
        };
        std::list<std::uint64_t> order_;
        std::unordered_map<std::uint64_t, Slot> slots_;
    };
    using Logins = std::deque<Entry>;   // of one address for one account, in their order
    using Addresses = Rotation<Logins>; // of one account
    struct Line {
        Rotation<Addresses> accounts; // with logins queued
        LoginCounts counts;           // queued and held back
    };

    Clock::time_point now() const;
    Line& line(bool known) { return lines_[known ? 0 : 1]; }
    const Line& line(bool known) const { return lines_[known ? 0 : 1]; }
    Clock::duration expectedWait(const Owner& owner) const;
    Entry add(Waiting waiting);
    Waiting take(Entry entry);
    void enqueue(Entry entry, bool first);
    void unqueue(Entry entry);
    Entry turnIn(Line& from);
    std::optional<Waiting> next();
    std::optional<Waiting> expired();
    void holdBack(Waiting waiting);
    void wakeHeld(const Owner& decided);
    void runInTurn(std::unique_lock<std::mutex>& lock, Waiting waiting);
    void answerLate(std::unique_lock<std::mutex>& lock, Waiting late);
    void serve();
    void keepDeadlines();

    const Options options_;
    const unsigned threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // of the threads that hash: a turn to take
    std::condition_variable deadline_; // of the keeper: a sooner deadline
    Deadlines waiting_;
    Line lines_[2];            // known, others
    std::vector<Entry> held_;  // held back, in the order they were
    unsigned knownInARow_ = 0; // the known line's turns since the others' last, while they wait
    std::size_t running_ = 0;
    std::uint64_t decisions_ = 0; // logins run and answered so far
    Clock::duration recent_;      // a moving average of the runs' times
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zalt::backend
