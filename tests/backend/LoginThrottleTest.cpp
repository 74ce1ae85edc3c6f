// The rule of LoginThrottle on a clock the test drives: the free failures, the doubling wait and its
// ceiling, the address that has not failed, a success, the window, an address over many accounts,
// the account as typed, the cap on entries, many attempts at once, and the refusal's text.

#include "http/LoginThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using Clock = LoginThrottle::Clock;

class LoginThrottleRule : public ::testing::Test {
protected:
    LoginLimits limits() {
        LoginLimits l;
        l.clock = [this] { return now_; };
        return l;
    }
    LoginThrottle::Attempt attempt(std::string_view user, std::string_view address,
                                   std::string_view company = "100") {
        return {throttle_, company, user, address};
    }
    // An attempt that is let through and fails.
    void fail(std::string_view user, std::string_view address) {
        ASSERT_EQ(throttle_.admit(attempt(user, address)), Clock::duration::zero()) << user << " " << address;
    }
    Clock::duration waitOf(std::string_view user, std::string_view address) {
        return throttle_.waitOf(attempt(user, address));
    }

    Clock::time_point now_ = Clock::time_point() + 24h;
    LoginThrottle throttle_{limits()};
};

TEST_F(LoginThrottleRule, FourFailuresAreFreeThenTheWaitDoublesUpToFifteenMinutes) {
    // The wait after each failure, each attempt made once the wait before it is over.
    const Clock::duration waits[] = {0s, 0s, 0s, 1s, 2s, 4s, 8s, 16s, 32s, 64s, 128s, 256s, 512s, 900s, 900s};
    int failures = 0;
    for (const Clock::duration expected : waits) {
        fail("admin", "10.0.0.1");
        ++failures;
        EXPECT_EQ(waitOf("admin", "10.0.0.1"), expected) << "after " << failures << " failures";
        if (expected == 0s) continue;
        // Refused attempts meanwhile count for nothing: the wait runs on as it was.
        now_ += expected / 2;
        EXPECT_EQ(throttle_.admit(attempt("admin", "10.0.0.1")), expected - expected / 2);
        EXPECT_EQ(throttle_.admit(attempt("admin", "10.0.0.1")), expected - expected / 2);
        now_ += expected - expected / 2;
    }
}

// Attempts of many threads read the clock in one order and are counted in another: a failure counted
// with a later time than the next attempt's makes no wait where the rule sets none.
TEST_F(LoginThrottleRule, AFailureCountedAtALaterTimeMakesNoWaitBeforeTheRuleSetsOne) {
    now_ += 1s;
    fail("admin", "10.0.0.1");
    now_ -= 1s;
    EXPECT_EQ(throttle_.admit(attempt("caixa", "10.0.0.1")), Clock::duration::zero());
    EXPECT_EQ(throttle_.admit(attempt("admin", "10.0.0.1")), Clock::duration::zero());
}

TEST_F(LoginThrottleRule, AnAddressThatHasNotFailedIsCheckedAndItsFailureJoinsTheWait) {
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s);
    EXPECT_EQ(waitOf("admin", "10.0.0.2"), 0s);
    fail("admin", "10.0.0.2");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 2s);
    EXPECT_EQ(waitOf("admin", "10.0.0.2"), 2s);
    EXPECT_EQ(waitOf("admin", "10.0.0.3"), 0s);
    EXPECT_EQ(waitOf("faturista", "10.0.0.1"), 0s) << "another account of the same address";
}

TEST_F(LoginThrottleRule, ASuccessForgetsTheAccountsFailuresButNotTheAddresss) {
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    const auto fromElsewhere = attempt("admin", "10.0.0.2");
    ASSERT_EQ(throttle_.admit(fromElsewhere), 0s);
    throttle_.succeeded(fromElsewhere);
    // A new run of failures: four free again from the address that failed before, the wait from one
    // second.
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s);

    // The address's count keeps its failures and drops only the attempt that succeeded: with 18
    // failures and a success, its 19th failure is still free and the wait comes after it.
    for (int i = 0; i < 10; ++i)
        fail("usuario" + std::to_string(i), "10.0.0.1");
    const auto mine = attempt("meu", "10.0.0.1");
    ASSERT_EQ(throttle_.admit(mine), 0s);
    throttle_.succeeded(mine);
    fail("outro", "10.0.0.1");
    EXPECT_EQ(waitOf("ninguem", "10.0.0.1"), 1s);
}

TEST_F(LoginThrottleRule, FailuresAreForgottenAWindowAfterTheirWait) {
    struct Case {
        Clock::duration after; // since the fourth failure
        Clock::duration waitAfterTheNext;
    } cases[] = {{1s + 15min - 1ms, 2s}, {1s + 15min, 0s}};
    for (const Case& c : cases) {
        const std::string user = "conta" + std::to_string(c.after.count());
        for (int i = 0; i < 4; ++i)
            fail(user, "10.0.0.1");
        now_ += c.after;
        fail(user, "10.0.0.1");
        EXPECT_EQ(waitOf(user, "10.0.0.1"), c.waitAfterTheNext) << c.after.count();
        now_ += 1h; // the next case starts anew, the address's failures forgotten too
    }
}

TEST_F(LoginThrottleRule, AnAddressWaitsFromItsTwentiethAttemptOverAnyAccounts) {
    for (int i = 0; i < 19; ++i)
        fail("inventado" + std::to_string(i), "10.0.0.1");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s) << "an account it never tried";
    EXPECT_EQ(waitOf("admin", "10.0.0.2"), 0s);
    now_ += 1s;
    fail("admin", "10.0.0.1");
    EXPECT_EQ(waitOf("faturista", "10.0.0.1"), 2s);
}

TEST_F(LoginThrottleRule, TheCompanyCountsByItsValueAndTheUserAsTyped) {
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    struct Case {
        std::string_view company, user;
        Clock::duration wait;
    } cases[] = {{"100", "admin", 1s},  {"0100", "admin", 1s}, {"00100", "admin", 1s}, {"100", "ADMIN", 0s},
                 {"100 ", "admin", 0s}, {"1000", "admin", 0s}, {"10", "0admin", 0s},   {"", "100admin", 0s}};
    for (const Case& c : cases)
        EXPECT_EQ(throttle_.waitOf(attempt(c.user, "10.0.0.1", c.company)), c.wait)
            << '"' << c.company << "\" \"" << c.user << '"';
}

TEST_F(LoginThrottleRule, TheEntriesCountedLongestAgoGoFirstAtTheCap) {
    LoginLimits small = limits();
    small.maxEntries = 12;
    small.addressAttempts = 1000;
    LoginThrottle throttle(small);
    const auto attemptOf = [&](std::string_view user, std::string_view address) {
        return LoginThrottle::Attempt(throttle, "100", user, address);
    };
    for (int i = 0; i < 4; ++i) { // the address, the account and the pair of both: 3 entries
        ASSERT_EQ(throttle.admit(attemptOf("admin", "10.0.0.1")), 0s);
        ASSERT_EQ(throttle.admit(attemptOf("faturista", "10.0.0.2")), 0s);
    }
    ASSERT_EQ(throttle.waitOf(attemptOf("admin", "10.0.0.1")), 1s);
    ASSERT_EQ(throttle.entries(), 6u);
    // Made-up names from a third address: two entries each, and one for the address.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(throttle.admit(attemptOf("inventado" + std::to_string(i), "10.0.0.3")), 0s);
    EXPECT_EQ(throttle.entries(), 12u);
    EXPECT_EQ(throttle.waitOf(attemptOf("admin", "10.0.0.1")), 1s);
    ASSERT_EQ(throttle.admit(attemptOf("inventado3", "10.0.0.3")), 0s);
    EXPECT_EQ(throttle.entries(), 12u);
    EXPECT_EQ(throttle.waitOf(attemptOf("admin", "10.0.0.1")), 0s) << "the oldest account was not dropped";
    EXPECT_EQ(throttle.waitOf(attemptOf("faturista", "10.0.0.2")), 1s) << "a newer one was dropped";

    for (int i = 0; i < 10'000; ++i)
        throttle.admit(attemptOf("flood" + std::to_string(i), "10.0.0.4"));
    EXPECT_EQ(throttle.entries(), 12u);
}

// Attempts let through count at once: however many come together, four fail before the wait, not as
// many as were in flight before the first of them failed.
TEST_F(LoginThrottleRule, ManyAttemptsAtOnceGetNoMoreThanTheFreeOnes) {
    std::atomic<int> through{0};
    std::latch start(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            const auto mine = attempt("admin", "10.0.0.1");
            start.arrive_and_wait();
            for (int i = 0; i < 50; ++i)
                if (throttle_.admit(mine) == Clock::duration::zero()) ++through;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(through.load(), 4);
}

TEST(LoginThrottledText, SaysTheWaitInWholeSecondsRoundedUp) {
    const std::string start = "Muitas tentativas de login sem sucesso. Tente novamente em ";
    struct Case {
        Clock::duration wait;
        const char* end;
    } cases[] = {{0s, "1 segundo."},        {1ns, "1 segundo."},     {1s, "1 segundo."},
                 {1s + 1ns, "2 segundos."}, {7500ms, "8 segundos."}, {8s, "8 segundos."},
                 {15min, "900 segundos."}};
    for (const Case& c : cases)
        EXPECT_EQ(loginThrottledText(c.wait), start + c.end) << c.wait.count();
}

} // namespace
} // namespace zalt::backend
