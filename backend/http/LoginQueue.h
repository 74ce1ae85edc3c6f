#pragma once
// The logins waiting for a password hash, and the threads that hash them. A known workstation's
// login (KnownAddresses) goes ahead of every other: a flood of logins from addresses never seen to
// succeed delays it by the hashes under way at most. Within each of the two, the client addresses
// take turns (round robin), one login each: however many logins one address sends, known or not,
// right passwords or wrong, it takes one turn a round, and the others' logins are not queued behind
// its own. An address has at most Options::perAddress logins waiting; more are turned away at once
// (the server is busy). So is a login whose estimated wait is longer than the limit, since its
// client would give up or try again long before its turn. The estimate is the logins that go before
// it (the known workstations', its address's earlier ones, and one of each other address's for each
// round it waits) and the ones being hashed, times the recent time of one, over the threads.
//
// A login may be held back in its turn (LoginThrottle: the attempts in flight of its account or
// address take its allowance): it waits out of the rounds until a login of its account or address is
// decided, then takes its address's next turn, ahead of that address's later logins. One still held
// back when the limit has passed since it came is turned away busy. A login whose client has gone by
// its turn is dropped unhashed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zalt::backend {

class LoginQueue {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        unsigned threads = 1;
        Clock::duration longestWait = std::chrono::seconds(2);
        // The time of one login before any was measured (a hash at the interactive cost, with room).
        Clock::duration firstEstimate = std::chrono::milliseconds(250);
        // Logins of one address waiting at once, held back ones included: an office whose
        // workstations log in together behind one address fits.
        std::size_t perAddress = 32;
        std::function<Clock::time_point()> clock; // empty: the steady clock (tests drive their own)
        std::function<void()> threadStarted;      // runs first on each thread (its scheduling)
    };

    enum class Turn { First, Later }; // First: a known workstation's

    // Whose login it is: the keys of its client's address, whose logins take turns with the other
    // addresses', and of its account (LoginThrottle::Attempt).
    struct Owner {
        std::uint64_t address = 0;
        std::uint64_t account = 0;
    };

    // What becomes of a login: hashed in its turn; turned away, for it would wait too long (the server
    // is busy): at once on the caller's thread, or on a thread of the queue when held back too long;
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

    void push(Turn turn, Job job);
    // The logins still waiting are dropped unrun; those running finish. Joins the threads.
    void stop();

    std::size_t queued() const; // waiting for a thread, held back ones included

private:
    struct Waiting {
        Job job;
        Turn turn;
        Clock::time_point until; // held back past it: busy
    };
    // One address's logins waiting in one of the two.
    struct Share {
        std::deque<Waiting> queued;
        std::size_t held = 0;
    };
    struct Line {
        std::unordered_map<std::uint64_t, Share> shares;
        std::deque<std::uint64_t> turns; // the addresses with logins queued, the next turn's first
        std::size_t waiting = 0;         // queued and held back
    };

    Clock::time_point now() const;
    Line& line(Turn turn) { return lines_[turn == Turn::First ? 0 : 1]; }
    const Line& line(Turn turn) const { return lines_[turn == Turn::First ? 0 : 1]; }
    Clock::duration expectedWait(Turn turn, std::size_t own) const;
    std::optional<Waiting> next();
    std::optional<Waiting> expired();
    void enqueue(Waiting waiting, bool first);
    void holdBack(Waiting waiting);
    void leave(Line& from, std::uint64_t address);
    void wakeHeld(const Owner& decided);
    void runInTurn(std::unique_lock<std::mutex>& lock, Waiting waiting);
    void serve();

    const Options options_;
    const unsigned threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Line lines_[2];           // First, Later
    std::list<Waiting> held_; // held back, in the order they were
    std::size_t running_ = 0;
    std::uint64_t decisions_ = 0; // logins run and answered so far
    Clock::duration recent_;      // a moving average of the runs' times
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zalt::backend
