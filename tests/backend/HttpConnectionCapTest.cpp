// The connection cap on its own, with fake connections (no sockets), and the listener admitting
// connections on a loop of its own.

#include "http/ConnectionCap.h"
#include "http/Listener.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;
using Room = ConnectionCap::Room;
using Need = ConnectionCap::Need;

// A connection as the cap sees it: it counts the times it was asked to close, and keeps the idle
// spell of the last ask.
struct FakeConnection : ConnectionCap::Member {
    void evict(std::uint64_t spell) override {
        ++evictions;
        askedIn = spell;
    }
    using ConnectionCap::Member::idleSpell;
    int evictions = 0;
    std::uint64_t askedIn = 0;
};

// Idle one after the other, each a little later than the one before (the cap orders them by time).
// A cap of one connection, that one open, counting the listener's wakes.
struct CapOfOne {
    CapOfOne(std::size_t loops, std::chrono::milliseconds grace) : cap(loops, grace) {
        cap.limit(1);
        cap.onWake([this] { ++wakes; });
        cap.opened();
    }
    ConnectionCap cap;
    std::atomic<int> wakes{0};
};

void enterIdleInTurn(ConnectionCap& cap, std::initializer_list<std::pair<FakeConnection*, std::size_t>> members) {
    for (const auto& [member, loop] : members) {
        std::this_thread::sleep_for(1ms);
        cap.enterIdle(*member, loop);
    }
}

TEST(HttpConnectionCap, AClosingConnectionCountsUntilItsSocketClosesAndOneGivesWayAtATime) {
    ConnectionCap cap(1, 0ms);
    cap.limit(2);
    FakeConnection a, b;
    cap.opened();
    cap.opened();
    EXPECT_EQ(cap.makeRoom(), Room::NoneIdle);
    enterIdleInTurn(cap, {{&a, 0}, {&b, 0}});
    EXPECT_EQ(cap.idle(), 2u);

    EXPECT_EQ(cap.makeRoom(), Room::EvictionStarted);
    EXPECT_EQ(a.evictions, 1);
    EXPECT_EQ(cap.idle(), 1u) << "the connection asked to close is no longer idle";
    // Closing, its socket still open: it still counts, and no second connection is asked meanwhile.
    EXPECT_EQ(cap.open(), 2u);
    EXPECT_EQ(cap.makeRoom(), Room::EvictionPending);
    EXPECT_EQ(b.evictions, 0);

    // Asked in the spell it is in; one that served a request and fell idle again before its loop
    // looked is in another, which the ask does not end.
    EXPECT_EQ(a.askedIn, a.idleSpell());
    cap.enterIdle(a, 0);
    EXPECT_NE(a.askedIn, a.idleSpell());

    cap.closed(true);
    EXPECT_EQ(cap.open(), 1u);
    EXPECT_EQ(cap.makeRoom(), Room::Free);
    cap.leaveIdle(b);
    cap.leaveIdle(a);
    cap.leaveIdle(a); // not listed any more: nothing happens
    EXPECT_EQ(cap.idle(), 0u);
}

TEST(HttpConnectionCap, TheLongestIdleOfEveryLoopGivesWayAndADeclineLetsTheNextBeAsked) {
    ConnectionCap cap(3, 0ms);
    cap.limit(4);
    FakeConnection a, b, c, d;
    for (int i = 0; i < 4; ++i)
        cap.opened();
    enterIdleInTurn(cap, {{&a, 1}, {&b, 0}, {&c, 2}, {&d, 0}});
    cap.leaveIdle(b); // its client began a request

    const auto asked = [&] { return std::vector<int>{a.evictions, b.evictions, c.evictions, d.evictions}; };
    EXPECT_EQ(cap.makeRoom(), Room::EvictionStarted);
    EXPECT_EQ(asked(), (std::vector<int>{1, 0, 0, 0}));
    cap.evictionDeclined(); // a byte of its client had come
    EXPECT_EQ(cap.makeRoom(), Room::EvictionStarted);
    EXPECT_EQ(asked(), (std::vector<int>{1, 0, 1, 0}));
    cap.evictionDeclined();
    EXPECT_EQ(cap.makeRoom(), Room::EvictionStarted);
    EXPECT_EQ(asked(), (std::vector<int>{1, 0, 1, 1}));
    cap.evictionDeclined();
    EXPECT_EQ(cap.makeRoom(), Room::NoneIdle);
}

// A connection whose client sent something, or connected, a moment ago only (its next bytes may be a
// moment behind) is not asked to close: the listener is told when it may be, and does not spin
// meanwhile. The grace runs from what the client last did: one quiet for longer already (a
// connection that waited in the listen queue) is asked at once.
TEST(HttpConnectionCap, AConnectionWhoseClientWasQuietLessThanTheGraceIsNotAskedToClose) {
    constexpr auto kGrace = 1h;
    struct Case {
        const char* name;
        std::chrono::milliseconds quietFor;
        bool asked;
    };
    const Case cases[] = {
        {"fallen idle just now", 0ms, false},
        {"quiet for less than the grace", kGrace - 1min, false},
        {"quiet for longer than the grace", kGrace + 1min, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionCap cap(1, kGrace);
        cap.limit(1);
        FakeConnection a;
        cap.opened();
        const auto before = std::chrono::steady_clock::now();
        cap.enterIdle(a, 0, c.quietFor);
        const auto after = std::chrono::steady_clock::now();
        if (c.asked) {
            EXPECT_EQ(cap.makeRoom(), Room::EvictionStarted);
            EXPECT_EQ(a.evictions, 1);
            continue;
        }
        EXPECT_EQ(cap.makeRoom(), Room::NotYet);
        EXPECT_EQ(a.evictions, 0);
        EXPECT_GE(cap.evictableAt(), before - c.quietFor + kGrace);
        EXPECT_LE(cap.evictableAt(), after - c.quietFor + kGrace);
        EXPECT_TRUE(cap.waitFor(Need::Room)) << "room cannot come before the grace ends";
        cap.leaveIdle(a);
    }
}

TEST(HttpConnectionCap, TheListenerIsWokenOnceForWhatItWaitsFor) {
    CapOfOne full(2, 0ms);
    auto& [cap, wakes] = full;
    FakeConnection a;

    // Waiting for room: a connection falling idle wakes it, once.
    EXPECT_TRUE(cap.waitFor(Need::Room));
    cap.enterIdle(a, 1);
    cap.leaveIdle(a);
    cap.enterIdle(a, 1);
    EXPECT_EQ(wakes, 1);
    // Room already there when the wait is set: no wait, no wake.
    EXPECT_FALSE(cap.waitFor(Need::Room));
    cap.leaveIdle(a);

    // Paused for a descriptor: only a connection going wakes it.
    EXPECT_TRUE(cap.waitFor(Need::Descriptor));
    cap.enterIdle(a, 1);
    cap.evictionDeclined();
    EXPECT_EQ(wakes, 1);
    cap.leaveIdle(a);
    cap.closed(false);
    EXPECT_EQ(wakes, 2);
    cap.opened();
    cap.closed(false); // no wait set
    EXPECT_EQ(wakes, 2);
}

// At the cap with none idle, a connection that falls idle before the listener's wait is set woke no
// one: the wait is not set, so the listener asks again (and hears when to look next), even though
// the connection's grace has not ended.
TEST(HttpConnectionCap, AConnectionFallenIdleBeforeTheWaitIsSetIsNotMissed) {
    CapOfOne full(1, 1h);
    auto& [cap, wakes] = full;
    FakeConnection a;
    EXPECT_EQ(cap.makeRoom(), Room::NoneIdle);
    cap.enterIdle(a, 0); // before the wait: nothing to wake
    EXPECT_FALSE(cap.waitFor(Need::Room)) << "the listener would wait for a wake that never comes";
    EXPECT_EQ(cap.makeRoom(), Room::NotYet);
    EXPECT_TRUE(cap.waitFor(Need::Room)) << "within the grace, the listener waits (for its timer)";
    EXPECT_EQ(wakes, 0);
    cap.leaveIdle(a);
}

// An exception while admitting a connection (out of memory, say) closes that connection; the
// listener goes on accepting. Its loop runs as HttpService runs its loops.
TEST(HttpListener, AnExceptionWhileAdmittingClosesThatConnectionAndTheNextIsAccepted) {
    namespace asio = boost::asio;
    using tcp = asio::ip::tcp;
    asio::io_context ioc{1};
    auto work = asio::make_work_guard(ioc);
    ConnectionCap cap(1);
    std::atomic<int> admits{0};
    std::vector<tcp::socket> admitted; // the loop's alone until it stops
    Listener listener({&ioc}, cap, [&](tcp::socket socket, std::size_t) {
        if (admits++ == 0) throw std::bad_alloc();
        admitted.push_back(std::move(socket));
    });
    const int port = listener.bind("127.0.0.1", 0);
    std::thread loop([&] {
        for (;;) {
            try {
                ioc.run();
                return;
            } catch (...) {
            }
        }
    });

    asio::io_context clients;
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    tcp::socket first(clients), second(clients);
    first.connect(server);
    char byte = 0;
    boost::system::error_code ec;
    asio::read(first, asio::buffer(&byte, 1), ec); // waits until the server closes it
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();

    second.connect(server);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (admits < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(admits, 2) << "the next client was not accepted";

    work.reset();
    ioc.stop();
    loop.join();
    listener.close();
}

} // namespace
} // namespace zalt::backend::test
