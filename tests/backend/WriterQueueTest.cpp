#include "BackendServerFixture.h"

#include "store/Database.h"
#include "store/WriterQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;

// Writers get the turn in the order they asked for it, whoever the scheduler wakes first.
TEST(BackendWriterQueue, WritersTakeTurnsInArrivalOrder) {
    WriterQueue queue;
    std::mutex orderMutex;
    std::vector<int> order;

    queue.lock(); // held by the test while the writers line up
    std::vector<std::thread> writers;
    for (int i = 0; i < 12; ++i) {
        writers.emplace_back([&, i] {
            queue.lock();
            {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            }
            queue.unlock();
        });
        // The next writer starts only once this one waits in the queue: the arrival order is known.
        while (queue.waiting() != static_cast<std::size_t>(i + 1))
            std::this_thread::yield();
    }
    queue.unlock();
    for (auto& t : writers)
        t.join();

    std::vector<int> expected(12);
    for (int i = 0; i < 12; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
}

// One writer inside its transaction: other writers wait for their turn, readers do not.
TEST(BackendWriterQueue, ReadersRunWhileAWriterHoldsTheTurn) {
    test::TempDir dir;
    Store store(dir.path() / "q.db");
    store.write([](Connection& c) { c.executeScript("CREATE TABLE t (n INTEGER)"); });

    std::promise<void> insideWrite, finishWrite;
    auto release = finishWrite.get_future().share();
    std::thread writer([&] {
        store.write([&](Connection& c) {
            c.prepare("INSERT INTO t VALUES (1)").execute();
            insideWrite.set_value();
            release.wait();
        });
    });
    insideWrite.get_future().wait();

    auto secondWriter = std::async(std::launch::async, [&] {
        store.write([](Connection& c) { c.prepare("INSERT INTO t VALUES (2)").execute(); });
    });
    // A reader finishes while the first writer still holds the turn, and sees none of its rows.
    auto reader = std::async(std::launch::async, [&] {
        return store.read([](Connection& c) {
            auto st = c.prepare("SELECT COUNT(*) FROM t");
            st.step();
            return st.integer(0);
        });
    });
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
    EXPECT_EQ(secondWriter.wait_for(50ms), std::future_status::timeout); // still waiting for its turn

    finishWrite.set_value();
    writer.join();
    secondWriter.get();
    const auto n = store.read([](Connection& c) {
        auto st = c.prepare("SELECT COUNT(*) FROM t");
        st.step();
        return st.integer(0);
    });
    EXPECT_EQ(n, 2);
}

// A write inside a write is refused at once instead of waiting forever for the turn it holds.
TEST(BackendWriterQueue, ANestedWriteIsRefusedNotDeadlocked) {
    test::TempDir dir;
    Store store(dir.path() / "q.db");
    auto nested = std::async(std::launch::async, [&] {
        store.write([&](Connection&) { store.write([](Connection&) {}); });
    });
    ASSERT_EQ(nested.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(nested.get(), StoreError);
    store.write([](Connection& c) { c.executeScript("CREATE TABLE u (n INTEGER)"); }); // the turn was given back
}

} // namespace
} // namespace zalt::backend
