// The login queue on a clock the test drives: a known workstation's login first, the addresses'
// turns and shares, a login that would wait too long turned away at once (by an estimate that follows
// the measured runs), a login held back until one of its account or address is decided, a login whose
// client has gone dropped in its turn, and the queue's stop.

#include "http/LoginQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using Clock = LoginQueue::Clock;
using Turn = LoginQueue::Turn;
using Verdict = LoginQueue::Verdict;

class LoginQueueTurns : public ::testing::Test {
protected:
    LoginQueue::Options options(unsigned threads, Clock::duration longestWait,
                                Clock::duration firstEstimate = 250ms) {
        LoginQueue::Options o;
        o.threads = threads;
        o.longestWait = longestWait;
        o.firstEstimate = firstEstimate;
        o.clock = [this] { return Clock::time_point(Clock::duration(now_.load())); };
        return o;
    }
    // Records "name:verdict"; `wanted` is asked in the login's turn.
    LoginQueue::Job recording(std::string name, std::function<bool()> wanted = [] { return true; }) {
        return {[this, name](Verdict v) {
                    record(name + (v == Verdict::Run ? ":run" : v == Verdict::Busy ? ":busy" : ":gone"));
                    return true;
                },
                std::move(wanted),
                {}};
    }
    // The same, of the address and account given.
    LoginQueue::Job from(std::uint64_t address, std::string name, std::uint64_t account = 0) {
        LoginQueue::Job job = recording(std::move(name));
        job.owner = {address, account};
        return job;
    }
    // Held back in its first `times` runs ("name:held"), then recorded.
    LoginQueue::Job heldBack(std::uint64_t address, std::uint64_t account, std::string name, int times) {
        return {[this, name, runs = 0, times](Verdict v) mutable {
                    if (v != Verdict::Run || runs++ == times) {
                        record(name + (v == Verdict::Run ? ":run" : ":busy"));
                        return true;
                    }
                    record(name + ":held");
                    return false;
                },
                {},
                {address, account}};
    }
    // Holds a thread of the queue until release(); its run takes `takes` on the test's clock.
    LoginQueue::Job holding(Clock::duration takes, LoginQueue::Owner owner = {}) {
        return {[this, takes](Verdict) {
                    ++held_;
                    released_.wait();
                    now_ += takes.count();
                    return true;
                },
                {},
                owner};
    }
    void record(std::string line) {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(line));
        recorded_.notify_all();
    }
    // Polls `done` until it holds, for as long as a loaded host may take to run the queue's threads.
    template <class F> static bool eventually(F done) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        return done();
    }
    void waitUntilHeld(int threads) {
        eventually([&] { return held_ >= threads; });
        ASSERT_EQ(held_, threads);
    }
    void release() { release_.set_value(); }
    std::vector<std::string> records(std::size_t count) {
        std::unique_lock lock(mutex_);
        recorded_.wait_for(lock, 30s, [&] { return records_.size() >= count; });
        return records_;
    }

    std::atomic<Clock::rep> now_{Clock::duration(24h).count()};
    std::atomic<int> held_{0};
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::mutex mutex_;
    std::condition_variable recorded_;
    std::vector<std::string> records_;
};

TEST_F(LoginQueueTurns, AKnownWorkstationsLoginIsTakenBeforeTheOthersQueuedEarlier) {
    LoginQueue queue(options(1, 1h));
    queue.push(Turn::Later, holding(1s));
    waitUntilHeld(1);
    queue.push(Turn::Later, recording("a"));
    queue.push(Turn::Later, recording("b"));
    queue.push(Turn::First, recording("known1"));
    queue.push(Turn::Later, recording("c"));
    queue.push(Turn::First, recording("known2"));
    EXPECT_EQ(queue.queued(), 5u);
    release();
    EXPECT_EQ(records(5), (std::vector<std::string>{"known1:run", "known2:run", "a:run", "b:run", "c:run"}));
}

// One address's logins take one turn a round with the other addresses' (a known workstation's
// before): a flood from one address, known or not, delays another's login by one of its own, and
// beyond its share it is turned away at once.
TEST_F(LoginQueueTurns, AddressesTakeTurnsAndEachHasAFewLoginsWaitingAtMost) {
    LoginQueue::Options o = options(1, 1h);
    o.perAddress = 4;
    LoginQueue queue(o);
    queue.push(Turn::Later, holding(1s));
    waitUntilHeld(1);
    for (int i = 1; i <= 6; ++i)
        queue.push(Turn::Later, from(1, "flood" + std::to_string(i)));
    queue.push(Turn::Later, from(2, "a1"));
    queue.push(Turn::Later, from(2, "a2"));
    for (int i = 1; i <= 5; ++i)
        queue.push(Turn::First, from(3, "knownflood" + std::to_string(i)));
    queue.push(Turn::First, from(4, "known"));
    EXPECT_EQ(queue.queued(), 11u);
    release();
    EXPECT_EQ(records(14), (std::vector<std::string>{
                               "flood5:busy", "flood6:busy", "knownflood5:busy", "knownflood1:run",
                               "known:run", "knownflood2:run", "knownflood3:run", "knownflood4:run",
                               "flood1:run", "a1:run", "flood2:run", "a2:run", "flood3:run", "flood4:run"}));
}

// A login's estimated wait is its turns': behind one login of each other address for each round it
// waits, not behind all of theirs. One thread held, a login taking a second by the first estimate.
TEST_F(LoginQueueTurns, ALoginWaitsForOneTurnOfEachOtherAddressNotForAllTheirLogins) {
    LoginQueue queue(options(1, 2s, 1s));
    queue.push(Turn::Later, holding(0s));
    waitUntilHeld(1);
    queue.push(Turn::Later, from(1, "flood1")); // 1 s, the one being hashed
    queue.push(Turn::Later, from(1, "flood2")); // 2 s
    queue.push(Turn::Later, from(1, "flood3")); // 3 s
    queue.push(Turn::Later, from(2, "other1")); // 2 s: the one being hashed, and flood1
    queue.push(Turn::Later, from(2, "other2")); // 4 s: and flood2 and other1
    EXPECT_EQ(records(2), (std::vector<std::string>{"flood3:busy", "other2:busy"}));
    release();
    EXPECT_EQ(records(5), (std::vector<std::string>{"flood3:busy", "other2:busy", "flood1:run", "other1:run",
                                                    "flood2:run"}));
}

// A login held back in its turn waits out of the rounds until a login of its account or of its
// address is decided, then runs in its address's next turn; the others' decisions leave it waiting,
// and one held back longer than the limit since it came is turned away busy.
TEST_F(LoginQueueTurns, AHeldBackLoginRunsAgainOnceALoginOfItsAccountOrAddressIsDecided) {
    LoginQueue queue(options(1, 2s, 1ms));
    queue.push(Turn::Later, holding(0s, {1, 10}));
    waitUntilHeld(1);
    queue.push(Turn::Later, heldBack(2, 10, "sameAccount", 1));
    queue.push(Turn::Later, heldBack(3, 30, "sameAddress", 1));
    queue.push(Turn::Later, heldBack(4, 40, "never", 1000));
    queue.push(Turn::Later, from(5, "other", 50));
    EXPECT_EQ(queue.queued(), 4u);
    release();
    std::vector<std::string> expected{"sameAccount:held", "sameAddress:held", "never:held", "other:run"};
    EXPECT_EQ(records(4), expected);
    EXPECT_EQ(queue.queued(), 3u) << "the held back ones";
    queue.push(Turn::Later, from(3, "address3", 31));
    expected.insert(expected.end(), {"address3:run", "sameAddress:run"});
    EXPECT_EQ(records(6), expected);
    queue.push(Turn::Later, from(6, "account10", 10));
    expected.insert(expected.end(), {"account10:run", "sameAccount:run"});
    EXPECT_EQ(records(8), expected);
    now_ += Clock::duration(2s).count();
    expected.push_back("never:busy");
    EXPECT_EQ(records(9), expected);
    EXPECT_EQ(queue.queued(), 0u);
}

// Two threads held, a login taking a second by the first estimate: the queue ahead over the threads.
TEST_F(LoginQueueTurns, ALoginThatWouldWaitLongerThanTheLimitIsTurnedAwayAtOnce) {
    LoginQueue queue(options(2, 2s, 1s));
    queue.push(Turn::Later, holding(0s));
    queue.push(Turn::Later, holding(0s));
    waitUntilHeld(2);
    queue.push(Turn::Later, recording("x1")); // waits 1 s, for the two being hashed
    queue.push(Turn::Later, recording("x2")); // 1.5 s
    queue.push(Turn::Later, recording("x3")); // 2 s
    queue.push(Turn::Later, recording("x4")); // 2.5 s
    EXPECT_EQ(records(1), std::vector<std::string>{"x4:busy"}) << "answered in the push, not queued";
    // A known workstation's login waits only for the ones being hashed and the known ones queued.
    queue.push(Turn::First, recording("known"));
    EXPECT_EQ(queue.queued(), 4u);
    release();
    auto all = records(5); // in any order: two threads take them
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"known:run", "x1:run", "x2:run", "x3:run", "x4:busy"}));
}

// The estimate is the runs' recent time, not the first guess: logins of a second each, one after the
// other, then one thread held.
TEST_F(LoginQueueTurns, TheEstimateFollowsTheTimeTheRunsTook) {
    LoginQueue queue(options(1, 1500ms, 10ms));
    for (int i = 0; i < 30; ++i) {
        std::promise<void> ran;
        queue.push(Turn::Later, {[&](Verdict) {
                                     now_ += Clock::duration(1s).count();
                                     ran.set_value();
                                     return true;
                                 },
                                 {},
                                 {}});
        ran.get_future().wait();
    }
    queue.push(Turn::Later, holding(0s));
    waitUntilHeld(1);
    queue.push(Turn::Later, recording("second")); // a second or so
    queue.push(Turn::Later, recording("third"));  // two: more than 1.5
    EXPECT_EQ(records(1), std::vector<std::string>{"third:busy"});
    release();
    EXPECT_EQ(records(2), (std::vector<std::string>{"third:busy", "second:run"}));
}

// Whether a login is still wanted is asked in its turn: a client that leaves while it waits is
// dropped then, unhashed.
TEST_F(LoginQueueTurns, ALoginWhoseClientHasGoneByItsTurnIsDroppedUnrun) {
    LoginQueue queue(options(1, 1h));
    queue.push(Turn::Later, holding(1s));
    waitUntilHeld(1);
    std::atomic<bool> stays{true};
    queue.push(Turn::Later, recording("leaves", [&] { return stays.load(); }));
    queue.push(Turn::Later, recording("stays", [&] { return true; }));
    queue.push(Turn::First, recording("known-gone", [] { return false; }));
    stays = false;
    release();
    EXPECT_EQ(records(3), (std::vector<std::string>{"known-gone:gone", "leaves:gone", "stays:run"}));
}

TEST_F(LoginQueueTurns, StopDropsTheQueuedLoginsAndLetsTheRunningOneFinish) {
    LoginQueue queue(options(1, 1h));
    queue.push(Turn::Later, holding(1h));
    waitUntilHeld(1);
    queue.push(Turn::Later, recording("queued"));
    std::thread stopping([&] { queue.stop(); });
    eventually([&] { return queue.queued() == 0; }); // the stop has taken the queued login
    release();
    stopping.join();
    queue.push(Turn::First, recording("after"));
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(records_.empty()) << records_.front();
    EXPECT_EQ(now_.load(), Clock::duration(25h).count()) << "the running login finished";
}

} // namespace
} // namespace zalt::backend
