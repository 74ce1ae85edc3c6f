#pragma once
// The logins waiting for a password hash, and the threads that hash them. A known workstation's
// login (KnownAddresses) goes ahead of every other: a flood of logins from addresses never seen to
// succeed delays it by the hashes under way at most. The wait is bounded: a login whose estimated
// wait is longer than the limit is turned away at once (the server is busy), since its client would
// give up or try again long before its turn. The estimate is the logins queued ahead of it and the
// ones being hashed, times the recent time of one, over the threads. A login whose client has gone
// by its turn is dropped unhashed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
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
        std::function<Clock::time_point()> clock; // empty: the steady clock (tests drive their own)
        std::function<void()> threadStarted;      // runs first on each thread (its scheduling)
    };

    enum class Turn { First, Later }; // First: a known workstation's

    // What becomes of a login: hashed in its turn; turned away at once, on the caller's thread, for it
    // would wait too long (the server is busy); or dropped in its turn, unhashed, its client gone.
    enum class Verdict { Run, Busy, Gone };
    struct Job {
        std::function<void(Verdict)> run; // Run and Gone on a thread of the queue
        std::function<bool()> wanted;     // asked in its turn: false is Gone
    };

    explicit LoginQueue(Options options);
    ~LoginQueue();
    LoginQueue(const LoginQueue&) = delete;
    LoginQueue& operator=(const LoginQueue&) = delete;

    void push(Turn turn, Job job);
    // The logins still queued are dropped unrun; those running finish. Joins the threads.
    void stop();

    // How long a login pushed now with this turn would wait for a thread.
    Clock::duration expectedWait(Turn turn) const;
    Clock::duration recentRunTime() const;
    std::size_t queued() const; // waiting for a thread

private:
    Clock::time_point now() const;
    Clock::duration expectedWaitLocked(Turn turn) const;
    void serve();

    const Options options_;
    const unsigned threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> first_, later_;
    std::size_t running_ = 0;
    Clock::duration recent_; // a moving average of the runs' times
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace zalt::backend
