/*
 * Tests the SQLite store layer: migrations, whole transactions, bound values, nested statements,
 * commit detection with and without a WAL-index watch, concurrent writers, connections opened
 * ahead when no descriptor is left, and password hashes. Each test opens a Store or plain
 * Connection on a fresh file in a TempDir. Opening a Store applies the migrations and sets the
 * file up, connection() gives the calling thread a connection to read on, and write() runs a
 * callback in a transaction that commits or rolls back as a whole.
 */
#include "BackendServerFixture.h"

#include "store/Database.h"
#include "store/Migrations.h"
#include "store/Passwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zalt::backend {
namespace {

using test::TempDir;

TEST(BackendStore, MigrationsRunOnceAndRecordTheirVersion) {
    TempDir dir;
    const auto path = dir.path() / "m.db";
    // The newest schema version is that of the last migration in the list.
    const int newest = migrations().back().version;
    {
        Store store(path);
        EXPECT_EQ(schemaVersion(store.connection()), newest);
    }
    Store again(path); // reopening applies nothing twice
    auto st = again.connection().prepare("SELECT COUNT(*), COUNT(DISTINCT version) FROM schema_version");
    ASSERT_TRUE(st.step());
    // One schema_version row per migration, and no version twice.
    EXPECT_EQ(st.integer(0), static_cast<std::int64_t>(migrations().size()));
    EXPECT_EQ(st.integer(1), st.integer(0));
    // Foreign keys are enforced and the journal is in WAL mode on the reopened store.
    auto fk = again.connection().prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(fk.step());
    EXPECT_EQ(fk.integer(0), 1);
    auto wal = again.connection().prepare("PRAGMA journal_mode");
    ASSERT_TRUE(wal.step());
    EXPECT_EQ(wal.text(0), "wal");
}

TEST(BackendStore, TransactionsCommitOrRollBackAsAWhole) {
    TempDir dir;
    Store store(dir.path() / "t.db");
    auto count = [&] {
        auto st = store.connection().prepare("SELECT COUNT(*) FROM companies");
        st.step();
        return st.integer(0);
    };
    // An exception inside write() rolls back the insert made before it and still reaches the
    // caller.
    EXPECT_THROW(store.write([](Connection& c) {
        c.prepare("INSERT INTO companies VALUES (?, ?, ?)").bindAll(1, "A", "S").execute();
        throw std::runtime_error("falha no meio");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);
    store.write([](Connection& c) {
        c.prepare("INSERT INTO companies VALUES (?, ?, ?)").bindAll(1, "A", "S").execute();
    });
    EXPECT_EQ(count(), 1);
    // A foreign key that points nowhere fails the statement.
    EXPECT_THROW(store.write([](Connection& c) {
        // The user row points to company 99, which does not exist, so the foreign key fails the
        // statement and write() throws StoreError.
        c.prepare("INSERT INTO users VALUES (?, ?, ?, ?, ?, ?)").bindAll(1, 99, 1, "x", "X", "h").execute();
    }),
                 StoreError);
}

TEST(BackendStore, ValuesAreBoundNeverSpliced) {
    TempDir dir;
    Store store(dir.path() / "b.db");
    // The hostile text is stored as one value and found again by an exact match; the companies
    // table is left in place.
    const std::string hostile = "x'); DROP TABLE companies; --";
    store.write([&](Connection& c) {
        c.prepare("INSERT INTO companies VALUES (?, ?, ?)").bindAll(5, hostile, "S").execute();
    });
    auto st = store.connection().prepare("SELECT company_name FROM companies WHERE company_name = ?");
    st.bind(1, hostile);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), hostile);
}

TEST(BackendStore, TheSameQueryCanBeNestedOnOneConnection) {
    TempDir dir;
    Store store(dir.path() / "n.db");
    Connection& c = store.connection();
    // Two statements prepared from the same SQL text are live at once on one connection.
    const char* sql = "SELECT state_code FROM states WHERE state_code IN ('SP', 'RJ') ORDER BY state_code";
    int pairs = 0;
    auto outer = c.prepare(sql);
    while (outer.step()) {
        auto inner = c.prepare(sql);
        while (inner.step())
            ++pairs;
    }
    // Two outer rows times two inner rows gives 4.
    EXPECT_EQ(pairs, 4);
}

// A connection tells whether anything has committed to the file since it last asked: another
// connection's commits and its own, not a read nor a transaction rolled back nor a checkpoint. It
// asks the WAL index's header (a watch) or, without one, a read transaction of its own.
class BackendCommitsSeen : public ::testing::TestWithParam<bool> {};

TEST_P(BackendCommitsSeen, EveryCommitSinceTheConnectionLastAsked) {
    TempDir dir;
    const auto path = dir.path() / "v.db";
    Store store(path);
    Connection mine(path);
    Connection other(path);
    // The parameter picks between a WAL-index watch and a read transaction of the connection's
    // own; attach must succeed on a store's file.
    const std::unique_ptr<CommitWatch> watch = GetParam() ? CommitWatch::attach(mine) : nullptr;
    ASSERT_EQ(watch != nullptr, GetParam());
    const auto saw = [&] { return mine.sawCommitsSinceLastAsked(watch.get()); };
    other.executeScript("CREATE TABLE t (x)");
    // The first call reports the table created since the connection opened.
    EXPECT_TRUE(saw()) << "the first time";
    EXPECT_FALSE(saw()) << "nothing since";

    struct Step {
        const char* what;
        std::function<void()> act;
        bool seen;
    };
    // Each step acts and then asks once, so each answer covers only that step: commits by either
    // connection count, while a read, a rollback and a checkpoint do not. A write after the
    // checkpoint restarts the log and is still seen.
    const Step steps[] = {
        {"another connection commits", [&] { other.executeScript("INSERT INTO t VALUES (1)"); }, true},
        {"nothing happens", [] {}, false},
        {"it commits itself", [&] { mine.executeScript("INSERT INTO t VALUES (2)"); }, true},
        {"it reads",
         [&] {
             Transaction tx(mine, Transaction::Kind::Read);
             mine.prepare("SELECT count(*) FROM t").execute();
             tx.commit();
         },
         false},
        {"another connection rolls back",
         [&] {
             // The transaction is never committed, so its insert is undone when it goes out of
             // scope.
             Transaction tx(other);
             other.executeScript("INSERT INTO t VALUES (3)");
         },
         false},
        {"another connection commits twice", [&] { other.executeScript("INSERT INTO t VALUES (4); INSERT INTO t VALUES (5)"); },
         true},
        {"the log is copied into the database", [&] { other.executeScript("PRAGMA wal_checkpoint(PASSIVE)"); }, false},
        {"the store writes (the log starts over)",
         [&] { store.write([](Connection& c) { c.executeScript("INSERT INTO t VALUES (6)"); }); }, true},
        {"another connection commits", [&] { other.executeScript("INSERT INTO t VALUES (7)"); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(saw(), step.seen) << step.what;
    }

    // Inside a transaction the connection would see its own snapshot only: refused.
    Transaction tx(mine, Transaction::Kind::Read);
    // Asking inside an open transaction throws instead of answering from a stale snapshot.
    EXPECT_THROW(saw(), StoreError);
}

// Names the two instances after the way commits are detected.
INSTANTIATE_TEST_SUITE_P(Ways, BackendCommitsSeen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WatchingTheWalIndex" : "InAReadTransaction";
                         });

// The store watches the WAL index of its file; a file in another journal mode has none to watch.
TEST(BackendStore, WatchesTheWalIndexOfItsFile) {
    TempDir dir;
    Store store(dir.path() / "w.db");
    EXPECT_TRUE(store.watchesTheWalIndex());

    Connection rollbackJournal(dir.path() / "r.db");
    rollbackJournal.executeScript("PRAGMA journal_mode = DELETE; CREATE TABLE t (x);");
    // A file in rollback-journal mode has no WAL index, so attach gives nullptr.
    EXPECT_EQ(CommitWatch::attach(rollbackJournal), nullptr);
}

TEST(BackendStore, ConcurrentWritersOnTheirOwnConnectionsLoseNothing) {
    TempDir dir;
    Store store(dir.path() / "c.db");
    // server_name of company 1 serves as a counter stored as text, starting at "0".
    store.write([](Connection& c) { c.prepare("INSERT INTO companies VALUES (1, 'A', '0')").execute(); });
    std::vector<std::thread> threads;
    // Eight threads each add 1 fifty times through write().
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                store.write([](Connection& c) {
                    auto st = c.prepare("SELECT server_name FROM companies WHERE company_code = 1");
                    st.step();
                    // Each write reads and updates inside one transaction, so the total reaches
                    // 400 only if no increment is lost.
                    const auto n = std::stoll(st.text(0));
                    c.prepare("UPDATE companies SET server_name = ? WHERE company_code = 1")
                        .bindAll(std::to_string(n + 1))
                        .execute();
                });
        });
    for (auto& t : threads)
        t.join();
    auto st = store.connection().prepare("SELECT server_name FROM companies");
    st.step();
    EXPECT_EQ(st.text(0), "400");
}

// Every descriptor the process may open is taken (the soft limit lowered to what is open, the gaps
// below it filled) until it goes.
class NoDescriptorLeft {
public:
    // The soft limit is set just above the highest descriptor now open, then every free number
    // below it is filled with /dev/null, so the next open fails with EMFILE.
    NoDescriptorLeft() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        // The highest open descriptor is read from the names in /proc/self/fd.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            filled_.push_back(fd);
    }
    ~NoDescriptorLeft() {
        for (int fd : filled_)
            close(fd);
        // The descriptors are closed before the saved limit is restored.
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

private:
    rlimit saved_{};
    std::vector<int> filled_;
};

TEST(BackendStore, ThreadsReadOnConnectionsOpenedAheadWhenNoDescriptorIsLeft) {
#if defined(__SANITIZE_ADDRESS__)
    // The checks of UndefinedBehaviorSanitizer, built with AddressSanitizer, open a pipe of their own
    // to read memory: with no descriptor left they take the threads' own objects for invalid ones.
    GTEST_SKIP() << "needs descriptors of its own under the sanitizers' checks";
#endif
    TempDir dir;
    Store store(dir.path() / "ahead.db");
    constexpr int kAhead = 3;
    // Three connections are opened before any descriptor is taken.
    store.openConnectionsAhead(kAhead);
    // One outcome per thread: three threads for the connections opened ahead and one more.
    std::vector<std::string> outcomes(kAhead + 1);
    {
        // From here until the end of this scope no new descriptor can be opened.
        NoDescriptorLeft full;
        std::vector<std::thread> threads;
        for (auto& outcome : outcomes)
            threads.emplace_back([&store, &outcome] {
                try {
                    auto st = store.connection().prepare("SELECT COUNT(*) FROM schema_version");
                    outcome = st.step() && st.integer(0) > 0 ? "read" : "no rows";
                } catch (const StoreError& e) {
                    outcome = e.what();
                }
            });
        for (auto& t : threads)
            t.join();
    }
    // Exactly the three threads served by connections opened ahead can read.
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "read"), kAhead);
    // The one thread more opens its own, and says why it cannot.
    EXPECT_EQ(std::count_if(
                  outcomes.begin(), outcomes.end(),
                  [](const std::string& o) { return o.find("Too many open files") != std::string::npos; }),
              1)
        << ::testing::PrintToString(outcomes);
}

TEST(BackendStore, PasswordsAreArgon2idHashesWithTheirOwnSalt) {
    // Hashing the same password twice gives different hashes, so each has its own salt.
    const std::string h1 = hashPassword("s3nha&=#%+ x"), h2 = hashPassword("s3nha&=#%+ x");
    EXPECT_EQ(h1.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(h1, h2);
    // The clear password does not appear in its hash.
    EXPECT_EQ(h1.find("s3nha"), std::string::npos);
    EXPECT_TRUE(verifyPassword(h1, "s3nha&=#%+ x"));
    EXPECT_FALSE(verifyPassword(h1, "s3nha&=#%+ X"));
    EXPECT_FALSE(verifyPassword(h1, ""));
    // A string that is not a hash verifies as false instead of throwing.
    EXPECT_FALSE(verifyPassword("not a hash", "s3nha"));
}

// An empty password may come as a view of no bytes at all (no pointer): it hashes and verifies
// like any other.
TEST(BackendStore, AnEmptyPasswordIsHashedAndVerifiedLikeAnyOther) {
    // A default string_view has no data pointer and size zero.
    const std::string_view none;
    const std::string empty = hashPassword(none, kMinimalHashCost);
    const std::string other = hashPassword("s3nha", kMinimalHashCost);
    struct Case {
        const std::string& hash;
        std::string_view password;
        bool matches;
    } cases[] = {
        {empty, none, true}, {empty, "", true}, {empty, "s3nha", false}, {other, none, false}, {other, "s3nha", true},
    };
    // Each case checks one hash against one password, covering both empty forms against both
    // hashes.
    for (const Case& c : cases)
        EXPECT_EQ(verifyPassword(c.hash, c.password), c.matches)
            << (&c.hash == &empty ? "empty" : "other") << " / \"" << c.password << '"';
}

} // namespace
} // namespace zalt::backend
