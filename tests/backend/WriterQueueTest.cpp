#include "BackendServerFixture.h"

#include "replies/Reply.h"
#include "store/Database.h"
#include "store/WriterQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;

std::vector<std::int64_t> column(Connection& c, const char* sql) {
    std::vector<std::int64_t> out;
    auto st = c.prepare(sql);
    while (st.step())
        out.push_back(st.integer(0));
    return out;
}

// While one write runs, twelve more queue up one after another; then they are committed in the
// order they arrived, each caller getting back only its own failure.
TEST(BackendWriterQueue, QueuedWritesRunInArrivalOrderAndAFailureUndoesOnlyItsOwnWrite) {
    test::TempDir dir;
    const auto path = dir.path() / "q.db";
    Connection(path).executeScript("CREATE TABLE t (seq INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER)");
    WriterQueue queue;

    std::promise<void> started, release;
    auto go = release.get_future().share();
    std::thread first([&] {
        Connection own(path);
        queue.run(own, [&](Connection& c) {
            c.prepare("INSERT INTO t (n) VALUES (0)").execute();
            started.set_value();
            go.wait();
        });
    });
    started.get_future().wait();

    constexpr int kWriters = 12;
    std::vector<std::thread> writers;
    std::vector<int> failed(kWriters + 1, 0), committed(kWriters + 1, 0);
    for (int i = 1; i <= kWriters; ++i) {
        writers.emplace_back([&, i] {
            Connection own(path);
            try {
                queue.run(own, [i](Connection& c) {
                    c.prepare("INSERT INTO t (n) VALUES (?)").bindAll(i).execute();
                    if (i % 4 == 0) throw Refused("recusado " + std::to_string(i)); // after writing
                });
                // Returned: the write is committed, visible to a fresh reader.
                committed[i] = Connection(path).prepare("SELECT 1 FROM t WHERE n = ?").bindAll(i).step();
            } catch (const Refused& r) {
                failed[i] = r.what() == "recusado " + std::to_string(i);
            }
        });
        // The next writer starts only once this one waits in the queue: the arrival order is known.
        while (queue.waiting() != static_cast<std::size_t>(i))
            std::this_thread::yield();
    }
    release.set_value();
    first.join();
    for (auto& t : writers)
        t.join();

    Connection check(path);
    std::vector<std::int64_t> expected{0};
    for (int i = 1; i <= kWriters; ++i) {
        if (i % 4 == 0) {
            EXPECT_TRUE(failed[i]) << i;
        } else {
            expected.push_back(i);
            EXPECT_TRUE(committed[i]) << i;
        }
    }
    EXPECT_EQ(column(check, "SELECT n FROM t ORDER BY seq"), expected);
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

// A write inside a write is refused at once instead of waiting forever for the turn it holds, and a
// read inside a write, which would not see what the write did, is refused too.
TEST(BackendWriterQueue, ANestedWriteIsRefusedNotDeadlocked) {
    test::TempDir dir;
    Store store(dir.path() / "q.db");
    auto nested = std::async(std::launch::async, [&] {
        store.write([&](Connection&) { store.write([](Connection&) {}); });
    });
    ASSERT_EQ(nested.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(nested.get(), StoreError);
    EXPECT_THROW(store.write([&](Connection&) { store.read([](Connection&) {}); }), StoreError);
    store.write([](Connection& c) { c.executeScript("CREATE TABLE u (n INTEGER)"); }); // the turn was given back
}

// A batch whose COMMIT fails stores none of its writes, and every caller of the batch learns that
// its write failed: a deferred foreign key is checked only at COMMIT, so one write of the batch
// makes the whole COMMIT fail after every write in it ran without an error.
TEST(BackendWriterQueue, WhenTheCommitFailsEveryWriteOfTheBatchFailsAndNoneIsStored) {
    test::TempDir dir;
    const auto path = dir.path() / "q.db";
    Connection(path).executeScript(
        "CREATE TABLE pai (id INTEGER PRIMARY KEY);"
        "CREATE TABLE filho (pai INTEGER REFERENCES pai(id) DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TABLE t (n INTEGER)");
    WriterQueue queue;

    std::promise<void> started, release;
    auto go = release.get_future().share();
    std::thread first([&] {
        Connection own(path);
        queue.run(own, [&](Connection&) {
            started.set_value();
            go.wait();
        });
    });
    started.get_future().wait();

    // Queued behind the first write, so they make one batch: two plain rows around an orphan.
    constexpr int kWriters = 3;
    std::vector<std::thread> writers;
    std::vector<int> outcome(kWriters, 0); // 1 returned, -1 threw
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            Connection own(path);
            try {
                queue.run(own, [i](Connection& c) {
                    if (i == 1) c.prepare("INSERT INTO filho VALUES (42)").execute(); // no parent 42
                    else c.prepare("INSERT INTO t VALUES (?)").bindAll(i).execute();
                });
                outcome[i] = 1;
            } catch (const StoreError&) {
                outcome[i] = -1;
            }
        });
        while (queue.waiting() != static_cast<std::size_t>(i + 1))
            std::this_thread::yield();
    }
    release.set_value();
    first.join();
    for (auto& t : writers)
        t.join();

    EXPECT_EQ(outcome, std::vector<int>(kWriters, -1));
    Connection check(path);
    EXPECT_TRUE(column(check, "SELECT n FROM t").empty());
    EXPECT_TRUE(column(check, "SELECT pai FROM filho").empty());
    // The writer's connection is out of its transaction: the next write goes through.
    Connection own(path);
    queue.run(own, [](Connection& c) { c.prepare("INSERT INTO t VALUES (7)").execute(); });
    EXPECT_EQ(column(check, "SELECT n FROM t"), std::vector<std::int64_t>{7});
}

} // namespace
} // namespace zalt::backend
