// The login queue on a clock the test drives: a known workstation's login first, a login that would
// wait too long turned away at once (by an estimate that follows the measured runs), a login whose
// client has gone dropped in its turn, and the queue's stop.

#include "http/LoginQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
                    std::lock_guard lock(mutex_);
                    records_.push_back(name + (v == Verdict::Run ? ":run" : v == Verdict::Busy ? ":busy" : ":gone"));
                    recorded_.notify_all();
                },
                std::move(wanted)};
    }
    // Holds a thread of the queue until release(); its run takes `takes` on the test's clock.
    LoginQueue::Job holding(Clock::duration takes) {
        return {[this, takes](Verdict) {
                    ++held_;
                    released_.wait();
                    now_ += takes.count();
                },
                {}};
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

// Two threads held, a login taking a second by the first estimate: the queue ahead over the threads.
TEST_F(LoginQueueTurns, ALoginThatWouldWaitLongerThanTheLimitIsTurnedAwayAtOnce) {
    LoginQueue queue(options(2, 2s, 1s));
    queue.push(Turn::Later, holding(0s));
    queue.push(Turn::Later, holding(0s));
    waitUntilHeld(2);
    EXPECT_EQ(queue.expectedWait(Turn::Later), 1s); // the two being hashed
    queue.push(Turn::Later, recording("x1"));       // waits 1 s
    queue.push(Turn::Later, recording("x2"));       // 1.5 s
    queue.push(Turn::Later, recording("x3"));       // 2 s
    EXPECT_EQ(queue.expectedWait(Turn::Later), 2500ms);
    queue.push(Turn::Later, recording("x4"));
    EXPECT_EQ(records(1), std::vector<std::string>{"x4:busy"}) << "answered in the push, not queued";
    // A known workstation's login waits only for the ones being hashed and the known ones queued.
    EXPECT_EQ(queue.expectedWait(Turn::First), 1s);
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
                                 },
                                 {}});
        ran.get_future().wait();
    }
    // The last run's time is counted once its job is done.
    eventually([&] { return queue.recentRunTime() >= 900ms; });
    EXPECT_GE(queue.recentRunTime(), 900ms);
    EXPECT_LE(queue.recentRunTime(), 1s);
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
