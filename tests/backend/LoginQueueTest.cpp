// The login queue on a clock the test drives: the known line first but not for every turn, the
// accounts' turns and within each its addresses', a login past its deadline answered busy unhashed, a
// login that would wait too long turned away at once (by an estimate that follows the measured runs),
// a login held back until one of its account or address is decided, a login whose client has gone
// dropped in its turn, and the queue's stop. The counts the queue keeps of its lines, against a model.

#include "login/LoginQueue.h"
#include "login/LoginCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using Clock = LoginQueue::Clock;
using Owner = LoginQueue::Owner;
using Verdict = LoginQueue::Verdict;

// Of a known line's login.
constexpr Owner kKnown{0, 0, true};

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
    // The same, of the owner given.
    LoginQueue::Job from(Owner owner, std::string name) {
        LoginQueue::Job job = recording(std::move(name));
        job.owner = owner;
        return job;
    }
    // Records "name:verdict"; its run takes `takes` on the test's clock.
    LoginQueue::Job taking(Clock::duration takes, Owner owner, std::string name) {
        return {[this, takes, name](Verdict v) {
                    if (v == Verdict::Run) now_ += takes.count();
                    record(name + (v == Verdict::Run ? ":run" : ":busy"));
                    return true;
                },
                {},
                owner};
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
    LoginQueue::Job holding(Clock::duration takes, Owner owner = {}) {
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
    queue.push(holding(1s));
    waitUntilHeld(1);
    queue.push(recording("a"));
    queue.push(recording("b"));
    queue.push(from(kKnown, "known1"));
    queue.push(recording("c"));
    queue.push(from(kKnown, "known2"));
    EXPECT_EQ(queue.queued(), 5u);
    release();
    EXPECT_EQ(records(5), (std::vector<std::string>{"known1:run", "known2:run", "a:run", "b:run", "c:run"}));
}

// One account's addresses take turns, one login each a round: a flood from one address, known or
// not, delays another address's login of the account by one of its own, and beyond its share of
// the line it is turned away at once. The known line takes three turns, then the others one.
TEST_F(LoginQueueTurns, AnAccountsAddressesTakeTurnsAndEachHasAFewLoginsWaitingAtMost) {
    LoginQueue::Options o = options(1, 1h);
    o.perAddress = 4;
    LoginQueue queue(o);
    queue.push(holding(1s));
    waitUntilHeld(1);
    for (int i = 1; i <= 6; ++i)
        queue.push(from({1}, "flood" + std::to_string(i)));
    queue.push(from({2}, "a1"));
    queue.push(from({2}, "a2"));
    for (int i = 1; i <= 5; ++i)
        queue.push(from({3, 0, true}, "knownflood" + std::to_string(i)));
    queue.push(from({4, 0, true}, "known"));
    EXPECT_EQ(queue.queued(), 11u);
    release();
    EXPECT_EQ(records(14),
              (std::vector<std::string>{"flood5:busy", "flood6:busy", "knownflood5:busy", "knownflood1:run",
                                        "known:run", "knownflood2:run", "flood1:run", "knownflood3:run",
                                        "knownflood4:run", "a1:run", "flood2:run", "a2:run", "flood3:run",
                                        "flood4:run"}));
}

// The accounts take turns, one login each a round, and within an account its addresses do: an
// account with many logins from many addresses delays another account's by one of its own.
TEST_F(LoginQueueTurns, TheAccountsTakeTurnsAndWithinEachItsAddresses) {
    LoginQueue queue(options(1, 1h));
    queue.push(holding(1s));
    waitUntilHeld(1);
    const std::uint64_t a = 10, b = 20, c = 30;
    queue.push(from({1, a}, "a@1"));
    queue.push(from({1, a}, "a@1'"));
    queue.push(from({2, a}, "a@2"));
    queue.push(from({3, a}, "a@3"));
    queue.push(from({4, b}, "b@4"));
    queue.push(from({4, b}, "b@4'"));
    queue.push(from({1, c}, "c@1"));
    release();
    EXPECT_EQ(records(7), (std::vector<std::string>{"a@1:run", "b@4:run", "c@1:run", "a@2:run", "b@4':run",
                                                    "a@3:run", "a@1':run"}));
    EXPECT_EQ(queue.queued(), 0u);
}

// An account holder logging in from the 64 /64 networks of an IPv6 /48 (64 addresses), a known one
// or not, has one turn a round for them all: beyond what its one turn can serve within the limit its
// logins are turned away at once, and another account's logins, from one address, take every other
// turn. One thread held, a login taking 250 ms by the first estimate, 2 s at most.
TEST_F(LoginQueueTurns, AnAccountsManyAddressesShareItsOneTurn) {
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "known" : "not known");
        records_.clear();
        held_ = 0;
        release_ = {};
        released_ = release_.get_future().share();
        LoginQueue queue(options(1, 2s));
        queue.push(holding(0s));
        waitUntilHeld(1);
        std::vector<std::string> expected;
        for (std::uint64_t network = 1; network <= 64; ++network) {
            queue.push(from({network, 10, known}, "a" + std::to_string(network)));
            if (network > 8) expected.push_back("a" + std::to_string(network) + ":busy"); // 9 x 250 ms
        }
        for (int i = 1; i <= 3; ++i)
            queue.push(from({100, 20, known}, "b" + std::to_string(i)));
        EXPECT_EQ(records(expected.size()), expected) << "answered in the push";
        EXPECT_EQ(queue.queued(), 11u);
        release();
        expected.insert(expected.end(), {"a1:run", "b1:run", "a2:run", "b2:run", "a3:run", "b3:run", "a4:run",
                                         "a5:run", "a6:run", "a7:run", "a8:run"});
        EXPECT_EQ(records(expected.size()), expected);
    }
}

// While others wait, the known line takes three turns in a row, then the others take one: a
// never-seen workstation beside a known one that hammers is served in its turn.
TEST_F(LoginQueueTurns, TheKnownLineTakesThreeTurnsInFourWhileOthersWait) {
    LoginQueue queue(options(1, 1h));
    queue.push(holding(1s));
    waitUntilHeld(1);
    for (std::uint64_t i = 1; i <= 8; ++i)
        queue.push(from({i, i, true}, "k" + std::to_string(i)));
    queue.push(from({20, 20}, "u1"));
    queue.push(from({21, 21}, "u2"));
    release();
    EXPECT_EQ(records(10), (std::vector<std::string>{"k1:run", "k2:run", "k3:run", "u1:run", "k4:run",
                                                     "k5:run", "k6:run", "u2:run", "k7:run", "k8:run"}));
}

// A queued login whose deadline (the limit after it came) has passed is answered busy unhashed: when
// its turn comes after it, and when it passes while every thread hashes, then rather than once a hash
// ends. One thread, held.
TEST_F(LoginQueueTurns, AQueuedLoginPastItsDeadlineIsAnsweredBusyUnhashed) {
    {
        LoginQueue queue(options(1, 2s, 1ms));
        queue.push(holding(2s));
        waitUntilHeld(1);
        queue.push(from({1, 1}, "inItsTurn"));
        release();
        EXPECT_EQ(records(1), std::vector<std::string>{"inItsTurn:busy"});
        EXPECT_EQ(queue.queued(), 0u);
    }
    records_.clear();
    held_ = 0;
    release_ = {};
    released_ = release_.get_future().share();
    LoginQueue queue(options(1, 2s, 1ms));
    queue.push(holding(0s));
    waitUntilHeld(1);
    queue.push(from({1, 1}, "whileHashing"));
    now_ += Clock::duration(2s).count() - 1;
    std::this_thread::sleep_for(100ms); // the keeper looks every 50 ms
    EXPECT_EQ(queue.queued(), 1u) << "answered before its deadline";
    now_ += 1;
    EXPECT_EQ(records(1), std::vector<std::string>{"whileHashing:busy"});
    EXPECT_EQ(held_, 1) << "the thread still hashes";
    EXPECT_EQ(queue.queued(), 0u);
    release();
}

// The counts of a line under random logins coming and going, against a plain model: every count
// and the number of accounts and addresses agree, and no entry stays at zero.
TEST(LoginCounts, KeepTheirTotalsByAccountAndAddressAsLoginsComeAndGo) {
    constexpr std::uint64_t kKeys = 5; // accounts and addresses 0 to 4
    LoginCounts counts;
    std::multiset<std::pair<std::uint64_t, std::uint64_t>> model; // account, address
    std::mt19937 random(7);
    const auto check = [&] {
        ASSERT_TRUE(counts.consistent());
        ASSERT_EQ(counts.total(), model.size());
        std::map<std::uint64_t, std::size_t> byAccount, byAddress;
        std::map<std::uint64_t, std::set<std::uint64_t>> addressesOf;
        for (const auto& [account, address] : model) {
            ++byAccount[account];
            ++byAddress[address];
            addressesOf[account].insert(address);
        }
        ASSERT_EQ(counts.accounts(), byAccount.size());
        for (std::uint64_t key = 0; key < kKeys; ++key) {
            ASSERT_EQ(counts.ofAccount(key), byAccount[key]) << key;
            ASSERT_EQ(counts.ofAddress(key), byAddress[key]) << key;
            ASSERT_EQ(counts.addressesOf(key), addressesOf[key].size()) << key;
            for (std::uint64_t address = 0; address < kKeys; ++address)
                ASSERT_EQ(counts.ofBoth(key, address), model.count({key, address})) << key << " " << address;
        }
    };
    for (int step = 0; step < 2000; ++step) {
        // Mostly adds at first, mostly removes at the end, so the counts also fall back to none.
        const bool adds = model.empty() || static_cast<int>(random() % 2000) >= step;
        if (adds) {
            const std::pair<std::uint64_t, std::uint64_t> login{random() % kKeys, random() % kKeys};
            counts.add(login.first, login.second);
            model.insert(login);
        } else {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            counts.remove(it->first, it->second);
            model.erase(it);
        }
        ASSERT_NO_FATAL_FAILURE(check()) << "step " << step;
    }
    while (!model.empty()) {
        counts.remove(model.begin()->first, model.begin()->second);
        model.erase(model.begin());
    }
    check();
}

// A login's estimated wait is its turns': behind one login of each other address of its account for
// each round it waits, not behind all of theirs. One thread held, a login taking a second by the first
// estimate.
TEST_F(LoginQueueTurns, ALoginWaitsForOneTurnOfEachOtherAddressNotForAllTheirLogins) {
    LoginQueue queue(options(1, 2s, 1s));
    queue.push(holding(0s));
    waitUntilHeld(1);
    queue.push(from({1}, "flood1")); // 1 s, the one being hashed
    queue.push(from({1}, "flood2")); // 2 s
    queue.push(from({1}, "flood3")); // 3 s
    queue.push(from({2}, "other1")); // 2 s: the one being hashed, and flood1
    queue.push(from({2}, "other2")); // 4 s: and flood2 and other1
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
    queue.push(holding(0s, {1, 10}));
    waitUntilHeld(1);
    queue.push(heldBack(2, 10, "sameAccount", 1));
    queue.push(heldBack(3, 30, "sameAddress", 1));
    queue.push(heldBack(4, 40, "never", 1000));
    queue.push(from({5, 50}, "other"));
    EXPECT_EQ(queue.queued(), 4u);
    release();
    std::vector<std::string> expected{"sameAccount:held", "sameAddress:held", "never:held", "other:run"};
    EXPECT_EQ(records(4), expected);
    EXPECT_EQ(queue.queued(), 3u) << "the held back ones";
    queue.push(from({3, 31}, "address3"));
    expected.insert(expected.end(), {"address3:run", "sameAddress:run"});
    EXPECT_EQ(records(6), expected);
    queue.push(from({6, 10}, "account10"));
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
    queue.push(holding(0s));
    queue.push(holding(0s));
    waitUntilHeld(2);
    queue.push(recording("x1")); // waits 1 s, for the two being hashed
    queue.push(recording("x2")); // 1.5 s
    queue.push(recording("x3")); // 2 s
    queue.push(recording("x4")); // 2.5 s
    EXPECT_EQ(records(1), std::vector<std::string>{"x4:busy"}) << "answered in the push, not queued";
    // A known workstation's login waits only for the ones being hashed and the known ones queued.
    queue.push(from(kKnown, "known"));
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
        queue.push({[&](Verdict) {
                        now_ += Clock::duration(1s).count();
                        ran.set_value();
                        return true;
                    },
                    {},
                    {}});
        ran.get_future().wait();
    }
    queue.push(holding(0s));
    waitUntilHeld(1);
    queue.push(recording("second")); // a second or so
    queue.push(recording("third"));  // two: more than 1.5
    EXPECT_EQ(records(1), std::vector<std::string>{"third:busy"});
    release();
    EXPECT_EQ(records(2), (std::vector<std::string>{"third:busy", "second:run"}));
}

// Whether a login is still wanted is asked in its turn: a client that leaves while it waits is
// dropped then, unhashed.
TEST_F(LoginQueueTurns, ALoginWhoseClientHasGoneByItsTurnIsDroppedUnrun) {
    LoginQueue queue(options(1, 1h));
    queue.push(holding(1s));
    waitUntilHeld(1);
    std::atomic<bool> stays{true};
    queue.push(recording("leaves", [&] { return stays.load(); }));
    queue.push(recording("stays", [&] { return true; }));
    LoginQueue::Job knownGone = recording("known-gone", [] { return false; });
    knownGone.owner = kKnown;
    queue.push(std::move(knownGone));
    stays = false;
    release();
    EXPECT_EQ(records(3), (std::vector<std::string>{"known-gone:gone", "leaves:gone", "stays:run"}));
}

TEST_F(LoginQueueTurns, StopDropsTheQueuedLoginsAndLetsTheRunningOneFinish) {
    LoginQueue queue(options(1, 1h));
    queue.push(holding(1h));
    waitUntilHeld(1);
    queue.push(recording("queued"));
    std::thread stopping([&] { queue.stop(); });
    eventually([&] { return queue.queued() == 0; }); // the stop has taken the queued login
    release();
    stopping.join();
    queue.push(from(kKnown, "after"));
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(records_.empty()) << records_.front();
    EXPECT_EQ(now_.load(), Clock::duration(25h).count()) << "the running login finished";
}

} // namespace
} // namespace zalt::backend
