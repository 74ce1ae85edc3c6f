// The known workstations on a clock the test drives: known after a success for 30 days from the
// last one, and at most maxEntries of them, the one that succeeded longest ago going first.

#include "http/KnownAddresses.h"

#include <gtest/gtest.h>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using Clock = KnownAddresses::Clock;

TEST(KnownAddresses, AnAddressIsKnownForThirtyDaysFromItsLastSuccess) {
    Clock::time_point now = Clock::time_point() + 24h;
    LoginLimits limits;
    limits.clock = [&] { return now; };
    KnownAddresses known(limits);
    EXPECT_FALSE(known.known(1));
    known.succeeded(1);
    known.succeeded(2);
    EXPECT_TRUE(known.known(1));
    EXPECT_FALSE(known.known(3));
    now += 20 * 24h;
    known.succeeded(1); // again: thirty days from now
    now += 10 * 24h;
    EXPECT_TRUE(known.known(1));
    EXPECT_FALSE(known.known(2)) << "thirty days after its only success";
    now += 20 * 24h - 1ns;
    EXPECT_TRUE(known.known(1));
    now += 1ns;
    EXPECT_FALSE(known.known(1));
    known.succeeded(3);
    EXPECT_EQ(known.size(), 1u) << "the old ones are forgotten";
}

TEST(KnownAddresses, AtMostMaxEntriesTheOneThatSucceededLongestAgoGoesFirst) {
    LoginLimits limits;
    limits.maxEntries = 3;
    KnownAddresses known(limits);
    for (std::uint64_t a : {1, 2, 3, 1, 4}) // 1 again before 4: 2 is the oldest
        known.succeeded(a);
    EXPECT_EQ(known.size(), 3u);
    EXPECT_TRUE(known.known(1));
    EXPECT_FALSE(known.known(2));
    EXPECT_TRUE(known.known(3));
    EXPECT_TRUE(known.known(4));
}

} // namespace
} // namespace zalt::backend
