// The rule of LoginThrottle on a clock the test drives: the free failures, the doubling wait and its
// ceiling, the known address that has not failed and the others waiting with the account, guesses from
// many addresses, a success, the window, an address over many accounts, the account as typed, the cap
// on entries, attempts in flight at once, and the refusal's text.

#include "login/LoginThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <string>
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
    // An attempt, from an address known for its account when the test made it so (known_).
    LoginThrottle::Attempt attempt(std::string_view user, std::string_view address,
                                   std::string_view company = "100") {
        LoginThrottle::Attempt a(throttle_, company, user, address);
        a.setKnown(known_.contains(std::string(user) + "@" + std::string(address)));
        return a;
    }
    // An attempt that is let through and fails.
    void fail(std::string_view user, std::string_view address) {
        const auto mine = attempt(user, address);
        ASSERT_TRUE(throttle_.admit(mine).admitted()) << user << " " << address;
        throttle_.failed(mine);
    }
    Clock::duration waitOf(std::string_view user, std::string_view address) {
        return throttle_.lockout(attempt(user, address)).left;
    }

    Clock::time_point now_ = Clock::time_point() + 24h;
    LoginThrottle throttle_{limits()};
    std::set<std::string> known_; // "user@address"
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
        EXPECT_EQ(throttle_.admit(attempt("admin", "10.0.0.1")).lockout.left, expected - expected / 2);
        EXPECT_EQ(throttle_.admit(attempt("admin", "10.0.0.1")).lockout.left, expected - expected / 2);
        now_ += expected - expected / 2;
    }
}

// Attempts of many threads read the clock in one order and are counted in another: a failure counted
// with a later time than the next attempt's makes no wait where the rule sets none.
TEST_F(LoginThrottleRule, AFailureCountedAtALaterTimeMakesNoWaitBeforeTheRuleSetsOne) {
    now_ += 1s;
    fail("admin", "10.0.0.1");
    now_ -= 1s;
    EXPECT_TRUE(throttle_.admit(attempt("caixa", "10.0.0.1")).admitted());
    EXPECT_TRUE(throttle_.admit(attempt("admin", "10.0.0.1")).admitted());
}

// While the account waits, every address waits with it but one its login succeeded from lately.
TEST_F(LoginThrottleRule, AKnownAddressThatHasNotFailedIsCheckedAndItsFailureJoinsTheWait) {
    known_ = {"admin@10.0.0.2", "admin@10.0.0.3", "faturista@10.0.0.4"};
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s);
    EXPECT_EQ(waitOf("admin", "10.0.0.2"), 0s);
    EXPECT_EQ(waitOf("admin", "10.0.0.4"), 1s) << "known for another account";
    EXPECT_EQ(waitOf("admin", "10.0.0.5"), 1s) << "never seen";
    fail("admin", "10.0.0.2");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 2s);
    EXPECT_EQ(waitOf("admin", "10.0.0.2"), 2s);
    EXPECT_EQ(waitOf("admin", "10.0.0.3"), 0s);
    EXPECT_EQ(waitOf("admin", "10.0.0.5"), 2s);
    EXPECT_EQ(waitOf("faturista", "10.0.0.1"), 0s) << "another account of the same address";
}

// Guesses from many addresses are checked no more often than from one: ten addresses, one guess each
// whenever their account lets one through, over the same time as one address guessing alone.
TEST_F(LoginThrottleRule, GuessesFromManyAddressesAreCheckedNoMoreOftenThanFromOne) {
    const auto checkedIn10Minutes = [this](const std::string& user, int addresses) {
        int checked = 0;
        for (const auto end = now_ + 10min; now_ < end; now_ += 100ms)
            for (int a = 0; a < addresses; ++a) {
                const auto mine =
                    attempt(user, "10." + std::to_string(addresses) + ".0." + std::to_string(a));
                if (!throttle_.admit(mine).admitted()) continue;
                throttle_.failed(mine);
                ++checked;
            }
        return checked;
    };
    const int fromOne = checkedIn10Minutes("admin", 1);
    EXPECT_EQ(checkedIn10Minutes("faturista", 10), fromOne);
    EXPECT_EQ(checkedIn10Minutes("consulta", 50), fromOne);
}

TEST_F(LoginThrottleRule, ASuccessForgetsTheAccountsFailuresButNotTheAddresss) {
    known_ = {"admin@10.0.0.2"};
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    const auto fromElsewhere = attempt("admin", "10.0.0.2");
    ASSERT_TRUE(throttle_.admit(fromElsewhere).admitted());
    throttle_.succeeded(fromElsewhere);
    // A new run of failures: four free again from the address that failed before, the wait from one
    // second.
    for (int i = 0; i < 4; ++i)
        fail("admin", "10.0.0.1");
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s);

    // The address's count keeps its failures: with 18 failures and a success, its 19th failure is
    // still free and the wait comes after it.
    for (int i = 0; i < 10; ++i)
        fail("usuario" + std::to_string(i), "10.0.0.1");
    const auto mine = attempt("meu", "10.0.0.1");
    ASSERT_TRUE(throttle_.admit(mine).admitted());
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
        EXPECT_EQ(throttle_.lockout(attempt(c.user, "10.0.0.1", c.company)).left, c.wait)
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
    const auto failOf = [&](std::string_view user, std::string_view address) {
        const auto mine = attemptOf(user, address);
        ASSERT_TRUE(throttle.admit(mine).admitted()) << user << " " << address;
        throttle.failed(mine);
    };
    const auto waitOf = [&](std::string_view user, std::string_view address) {
        return throttle.lockout(attemptOf(user, address)).left;
    };
    for (int i = 0; i < 4; ++i) { // the address, the account and the pair of both: 3 entries
        failOf("admin", "10.0.0.1");
        failOf("faturista", "10.0.0.2");
    }
    ASSERT_EQ(waitOf("admin", "10.0.0.1"), 1s);
    ASSERT_EQ(throttle.entries(), 6u);
    // Made-up names from a third address: two entries each, and one for the address.
    for (int i = 0; i < 3; ++i)
        failOf("inventado" + std::to_string(i), "10.0.0.3");
    EXPECT_EQ(throttle.entries(), 12u);
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 1s);
    failOf("inventado3", "10.0.0.3");
    EXPECT_EQ(throttle.entries(), 12u);
    EXPECT_EQ(waitOf("admin", "10.0.0.1"), 0s) << "the oldest account was not dropped";
    EXPECT_EQ(waitOf("faturista", "10.0.0.2"), 1s) << "a newer one was dropped";

    for (int i = 0; i < 10'000; ++i)
        throttle.admit(attemptOf("flood" + std::to_string(i), "10.0.0.4"));
    EXPECT_EQ(throttle.entries(), 12u);
}

// Attempts in flight count at once: however many come together, four are let through, not as many as
// came before the first of them was decided.
TEST_F(LoginThrottleRule, ManyAttemptsAtOnceGetNoMoreThanTheFreeOnes) {
    std::atomic<int> through{0};
    std::latch start(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            const auto mine = attempt("admin", "10.0.0.1");
            start.arrive_and_wait();
            for (int i = 0; i < 50; ++i)
                if (throttle_.admit(mine).admitted()) ++through;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(through.load(), 4);
}

// Logins that come together, run step by step: each attempt let through (in flight until it is decided
// right or wrong), held back (it is tried again once one in flight is decided, as the login queue
// does) or refused with a wait. A refusal is what the log marks BLOQUEIO and a wrong attempt let
// through what it marks FALHA; a held back attempt writes nothing. Whatever came at once is decided
// as if it had come one after another: right passwords are never refused for attempts in flight, and
// wrong ones get no more checks than one after the other would.
TEST_F(LoginThrottleRule, AttemptsInFlightHoldBackTheOthersAndOnlyFailuresRefuse) {
    enum What { Try, Right, Wrong };
    enum Outcome { Through, Held, Refused };
    struct Step {
        What what;
        int id;                    // the attempt
        Outcome outcome = Through; // of a Try
        Clock::duration wait = 0s; // of a Refused
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attempts; // user and address, by id
        int failuresBefore;                                        // of 100/admin from 10.0.0.1
        std::vector<Step> steps;
    };
    const std::pair<std::string, std::string> admin1{"admin", "10.0.0.1"}, admin2{"admin", "10.0.0.2"},
        admin3{"admin", "10.0.0.3"}, admin4{"admin", "10.0.0.4"}, admin5{"admin", "10.0.0.5"},
        admin6{"admin", "10.0.0.6"}, admin7{"admin", "10.0.0.7"}, caixa1{"caixa", "10.0.0.1"};
    known_ = {"admin@10.0.0.2"};
    const Case cases[] = {
        {"right passwords at once: four in flight, the others held back until one is decided",
         {admin1, admin1, admin1, admin1, admin1, admin1},
         0,
         {{Try, 0},
          {Try, 1},
          {Try, 2},
          {Try, 3},
          {Try, 4, Held},
          {Try, 5, Held},
          {Right, 0},
          {Try, 4},
          {Try, 5, Held},
          {Right, 1},
          {Try, 5},
          {Right, 2},
          {Right, 3},
          {Right, 4},
          {Right, 5}}},
        {"wrong passwords at once: four are checked, the fifth waits as it would one after the other",
         {admin1, admin1, admin1, admin1, admin1},
         0,
         {{Try, 0},
          {Try, 1},
          {Try, 2},
          {Try, 3},
          {Try, 4, Held},
          {Wrong, 0},
          {Try, 4, Held},
          {Wrong, 1},
          {Wrong, 2},
          {Try, 4, Held},
          {Wrong, 3},
          {Try, 4, Refused, 1s}}},
        {"after three failures one at a time: a right password in flight holds back the next, which is then "
         "let through",
         {admin1, admin1},
         3,
         {{Try, 0}, {Try, 1, Held}, {Right, 0}, {Try, 1}, {Wrong, 1}}},
        {"after three failures one at a time: a wrong one in flight, and the next waits",
         {admin1, admin1},
         3,
         {{Try, 0}, {Try, 1, Held}, {Wrong, 0}, {Try, 1, Refused, 1s}}},
        {"the account waits: an address it is known at is checked, and its second attempt waits for its "
         "first",
         {admin2, admin2, admin1},
         4,
         {{Try, 2, Refused, 1s},
          {Try, 0},
          {Try, 1, Held},
          {Right, 0},
          {Try, 1},
          {Try, 2},
          {Right, 1},
          {Right, 2}}},
        {"the account waits: the known address's first attempt fails, its second is refused",
         {admin2, admin2},
         4,
         {{Try, 0}, {Try, 1, Held}, {Wrong, 0}, {Try, 1, Refused, 2s}}},
        {"the account waits: an address not known for it waits with it",
         {admin3},
         4,
         {{Try, 0, Refused, 1s}}},
        {"addresses not known for the account at once: four in flight, the others held back",
         {admin3, admin4, admin5, admin6, admin7},
         0,
         {{Try, 0},
          {Try, 1},
          {Try, 2},
          {Try, 3},
          {Try, 4, Held},
          {Wrong, 0},
          {Wrong, 1},
          {Wrong, 2},
          {Wrong, 3},
          {Try, 4, Refused, 1s}}},
        {"another account of the same address is not held back by this one's attempts in flight",
         {admin1, admin1, admin1, admin1, admin1, caixa1},
         0,
         {{Try, 0}, {Try, 1}, {Try, 2}, {Try, 3}, {Try, 4, Held}, {Try, 5}, {Right, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now_ += 24h; // every count of the case before forgotten
        for (int i = 0; i < c.failuresBefore; ++i)
            fail("admin", "10.0.0.1");
        for (const Step& step : c.steps) {
            const auto& [user, address] = c.attempts[step.id];
            const auto mine = attempt(user, address);
            SCOPED_TRACE("attempt " + std::to_string(step.id));
            if (step.what == Right) {
                throttle_.succeeded(mine);
                continue;
            }
            if (step.what == Wrong) {
                throttle_.failed(mine);
                continue;
            }
            const auto admission = throttle_.admit(mine);
            const Outcome got = admission.lockout ? Refused : admission.held ? Held : Through;
            ASSERT_EQ(got, step.outcome);
            EXPECT_EQ(admission.lockout.left, step.wait);
        }
    }
}

// An address over many accounts: its twentieth attempt waits for the nineteenth in flight; a wrong one
// makes it wait out its failures, a right one lets it through.
TEST_F(LoginThrottleRule, AnAddressAtItsLastFreeAttemptHoldsBackTheNext) {
    for (const bool right : {true, false}) {
        now_ += 24h;
        for (int i = 0; i < 18; ++i)
            fail("inventado" + std::to_string(i), "10.0.0.1");
        const auto last = attempt("admin", "10.0.0.1"), next = attempt("faturista", "10.0.0.1");
        ASSERT_TRUE(throttle_.admit(last).admitted());
        EXPECT_TRUE(throttle_.admit(next).held);
        if (right)
            throttle_.succeeded(last);
        else
            throttle_.failed(last);
        const auto admission = throttle_.admit(next);
        EXPECT_EQ(admission.admitted(), right) << right;
        EXPECT_EQ(admission.lockout.left, right ? 0s : 1s) << right;
        EXPECT_EQ(admission.lockout.ofAddress, !right) << right;
        if (admission.admitted()) throttle_.succeeded(next);
    }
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
