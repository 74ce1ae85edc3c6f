// The addresses known for each account on a clock the test drives: known for the account whose login
// succeeded there, for 30 days from its last success; at most knownPerAccount of them for one
// account and maxEntries in all, the one that succeeded longest ago going first.

#include "login/KnownAddresses.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using Clock = KnownAddresses::Clock;

constexpr std::uint64_t kAdmin = 100, kConsulta = 200;

TEST(KnownAddresses, AnAddressIsKnownForItsAccountForThirtyDaysFromItsLastSuccess) {
    Clock::time_point now = Clock::time_point() + 24h;
    LoginLimits limits;
    limits.clock = [&] { return now; };
    KnownAddresses known(limits);
    EXPECT_FALSE(known.known(kAdmin, 1));
    known.succeeded(kAdmin, 1);
    known.succeeded(kAdmin, 2);
    EXPECT_TRUE(known.known(kAdmin, 1));
    EXPECT_FALSE(known.known(kConsulta, 1)) << "known for the account that succeeded there only";
    EXPECT_FALSE(known.known(kAdmin, 3));
    now += 20 * 24h;
    known.succeeded(kAdmin, 1); // again: thirty days from now
    now += 10 * 24h;
    EXPECT_TRUE(known.known(kAdmin, 1));
    EXPECT_FALSE(known.known(kAdmin, 2)) << "thirty days after its only success";
    now += 20 * 24h - 1ns;
    EXPECT_TRUE(known.known(kAdmin, 1));
    now += 1ns;
    EXPECT_FALSE(known.known(kAdmin, 1));
    known.succeeded(kAdmin, 3);
    EXPECT_EQ(known.size(), 1u) << "the old ones are forgotten";
}

TEST(KnownAddresses, AtMostMaxEntriesTheOneThatSucceededLongestAgoGoesFirst) {
    LoginLimits limits;
    limits.maxEntries = 3;
    KnownAddresses known(limits);
    for (std::uint64_t a : {1, 2, 3, 1, 4}) // 1 again before 4: 2 is the oldest
        known.succeeded(a, a);
    EXPECT_EQ(known.size(), 3u);
    EXPECT_TRUE(known.known(1, 1));
    EXPECT_FALSE(known.known(2, 2));
    EXPECT_TRUE(known.known(3, 3));
    EXPECT_TRUE(known.known(4, 4));
}

// An account holder logging in from more addresses than its share forgets its own oldest, not the
// other accounts' workstations, however long ago those succeeded.
TEST(KnownAddresses, OneAccountsManyAddressesPushOutOnlyItsOwn) {
    LoginLimits limits;
    limits.knownPerAccount = 4;
    limits.maxEntries = 8;
    KnownAddresses known(limits);
    known.succeeded(kAdmin, 1);
    for (std::uint64_t address = 10; address < 110; ++address)
        known.succeeded(kConsulta, address);
    EXPECT_TRUE(known.known(kAdmin, 1));
    EXPECT_EQ(known.size(), 5u);
    for (std::uint64_t address = 106; address < 110; ++address)
        EXPECT_TRUE(known.known(kConsulta, address)) << address;
    EXPECT_FALSE(known.known(kConsulta, 105));
}

} // namespace
} // namespace zalt::backend
