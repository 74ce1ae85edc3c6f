// The database copied while the real server generates notas fiscais, by zalt-server --backup-to as the
// README's "Backup and restore" copies it (and by the sqlite3 program); then the server killed with
// later notas fiscais in its "-wal", and the copy put in the database's place by --restore-from, as
// the README restores: the server started on it serves the copy exactly (every NF answered before the
// copy began, none begun after it; no stale "-wal" mixed in), and goes on generating after the numbers
// of the later ones, which the database it replaced, set aside with its "-wal", still holds.

#include "BackendEmissionTestSupport.h"
#include "DatabaseFiles.h"
#include "ServerProcess.h"

#include "store/DatabaseFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zalt::backend::test {
namespace {

namespace fs = std::filesystem;

// The orders of the load; the last one is left for the restored server.
constexpr int kOrders = 600;
constexpr int kWriters = 4;
// NFs answered before the copy is taken, and asked and answered after it, before the load stops.
constexpr std::size_t kAnsweredAround = 30;

struct CopyCommand {
    const char* name;
    // Copies the live database `db` into the empty folder `folder`, which then holds the copy alone;
    // false, with the reason in `said`, when it failed.
    bool (*copy)(const fs::path& db, const fs::path& folder, std::string& said);
};

bool bySqlite3(const std::string& command, std::string& said) {
    said = command;
    return outputOf(command).has_value();
}

void PrintTo(const CopyCommand& c, std::ostream* os) {
    *os << c.name;
}

const CopyCommand kCopies[] = {
    {"ServerBackupTo",
     [](const fs::path& db, const fs::path& folder, std::string& said) {
         ServerProcess backup(db, {"--backup-to", folder.string()});
         const std::optional<int> status = backup.waitForExit();
         said = backup.errors();
         return status == 0;
     }},
    {"VacuumInto",
     [](const fs::path& db, const fs::path& folder, std::string& said) {
         return bySqlite3("sqlite3 '" + db.string() + "' \"VACUUM INTO '" + (folder / "zalt.db").string() + "'\"",
                          said);
     }},
    {"DotBackup",
     [](const fs::path& db, const fs::path& folder, std::string& said) {
         return bySqlite3("sqlite3 '" + db.string() + "' '.backup " + (folder / "zalt.db").string() + "'", said);
     }},
};

// Clients generating an NF for each order in turn, until told to stop or the orders run out.
class GenerationLoad {
public:
    GenerationLoad(int port, const std::vector<std::int64_t>& orders) : orders_(orders) {
        for (int t = 0; t < kWriters; ++t)
            threads_.emplace_back([this, port] { generate(port); });
    }
    ~GenerationLoad() { stop(); }

    // Waits until `count` NFs are answered in all (or the load ends first); the NFs answered so far.
    std::vector<Generated> answeredOnce(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return answered_.size() >= count || running_ == 0; });
        return answered_;
    }
    // From now on, the NFs asked for are recorded apart: none of them can be in a copy taken before.
    void copyTaken() {
        std::lock_guard lock(mutex_);
        copyTaken_ = true;
        changed_.notify_all();
    }
    // Waits until `count` of those are answered (or the load ends first); those answered so far.
    std::vector<Generated> askedAfterTheCopy(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return afterTheCopy_.size() >= count || running_ == 0; });
        return afterTheCopy_;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            next_ = kOrders;
            changed_.notify_all();
        }
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void generate(int port) {
        TestClient client(port);
        if (client.loginAs(100, "admin", "zalt-admin")) {
            for (int i = next_++; i < kOrders - 1; i = next_++) {
                bool afterTheCopy = false;
                {
                    // The second half of the orders waits for the copy: some are always asked after it.
                    std::unique_lock lock(mutex_);
                    if (i >= kOrders / 2) changed_.wait(lock, [&] { return copyTaken_ || next_ >= kOrders; });
                    afterTheCopy = copyTaken_;
                }
                const Generated g = generated(*client.get(geraNfKeys(client, std::to_string(orders_[i]))));
                EXPECT_EQ(g.status, "OK") << orders_[i];
                std::lock_guard lock(mutex_);
                answered_.push_back(g);
                if (afterTheCopy) afterTheCopy_.push_back(g);
                changed_.notify_all();
            }
        }
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }

    const std::vector<std::int64_t>& orders_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Generated> answered_, afterTheCopy_;
    bool copyTaken_ = false; // under mutex_
    int running_ = kWriters;
    std::vector<std::thread> threads_;
};

class BackendServerBackup : public ::testing::TestWithParam<CopyCommand> {};

// How many notas fiscais the database at `db` (with its "-wal", when beside it) holds of `nfs`.
std::size_t held(const fs::path& db, const std::vector<Generated>& nfs) {
    std::size_t count = 0;
    for (const Generated& g : nfs)
        count += outputOf("sqlite3 '" + db.string() + "' \"SELECT COUNT(*) FROM notas_fiscais WHERE nf_number = " +
                          g.number + " AND series_code = '" + g.series + "'\"") == "1\n";
    return count;
}

TEST_P(BackendServerBackup, ACopyTakenWhileTheServerWritesIsRestoredOverAStaleWalAndServedExactly) {
    TempDir dir;
    std::vector<OrderPlan> plans;
    for (int i = 0; i < kOrders; ++i)
        plans.push_back({.items = 1 + i % 4});
    std::vector<std::int64_t> orders;
    const auto [live, copies] = liveDatabaseWithOrders(dir.path(), plans, orders);

    std::vector<Generated> beforeTheCopy, afterTheCopy;
    {
        ServerProcess server(live);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();
        GenerationLoad load(port, orders);
        beforeTheCopy = load.answeredOnce(kAnsweredAround);
        std::string said;
        ASSERT_TRUE(GetParam().copy(live, copies, said)) << said;
        load.copyTaken();
        // The load goes on after the copy: it was taken in the middle of it.
        afterTheCopy = load.askedAfterTheCopy(kAnsweredAround);
        load.stop();
        ASSERT_GE(beforeTheCopy.size(), kAnsweredAround) << "the load did not get going";
        ASSERT_GE(afterTheCopy.size(), kAnsweredAround) << "the load ended before the copy";
        // A crash: the last commits stay in the "-wal", beside the database.
        server.killHard();
    }
    ASSERT_TRUE(fs::exists(besideDatabase(live, kWal)));
    const std::vector<fs::path> made{fs::directory_iterator(copies), fs::directory_iterator()};
    ASSERT_EQ(made.size(), 1u);
    const fs::path copy = made.front();
    EXPECT_EQ(outputOf("sqlite3 '" + copy.string() + "' 'PRAGMA integrity_check'"), "ok\n");

    // Restored as the README says, in the database's place: the copy's bytes, nothing beside them; the
    // database replaced set aside with its "-wal", where its later NFs still are.
    ServerProcess restore(live, {"--restore-from", copy.string()});
    ASSERT_EQ(restore.waitForExit(), 0) << restore.errors();
    // The copy's notas fiscais, no other: the replaced database's later numbers are only its series'
    // last numbers.
    const std::string nfs = "'SELECT COUNT(*), MAX(nf_id) FROM notas_fiscais'";
    EXPECT_EQ(outputOf("sqlite3 '" + live.string() + "' " + nfs),
              outputOf("sqlite3 '" + copy.string() + "' " + nfs));
    for (const std::string_view beside : kSideFiles)
        EXPECT_FALSE(fs::exists(besideDatabase(live, beside))) << beside;
    std::set<std::string> aside;
    for (const auto& e : fs::directory_iterator(live.parent_path()))
        if (e.path() != live) aside.insert(e.path().filename().string());
    ASSERT_EQ(aside.size(), 3u) << restore.errors();
    const std::string asideName = *aside.begin();
    EXPECT_TRUE(std::regex_match(asideName, std::regex(R"(zalt-substituido-\d{8}-\d{6}\.db)"))) << asideName;
    EXPECT_EQ(aside, (std::set<std::string>{asideName, besideDatabase(asideName, kShm).string(),
                                            besideDatabase(asideName, kWal).string()}));
    const fs::path asideDb = live.parent_path() / asideName;
    EXPECT_NE(restore.errors().find("restaurado da cópia " + copy.string()), std::string::npos) << restore.errors();
    EXPECT_NE(restore.errors().find(asideDb.string() + ", " + besideDatabase(asideDb, kWal).string()),
              std::string::npos)
        << restore.errors();
    EXPECT_EQ(held(asideDb, afterTheCopy), afterTheCopy.size());

    ServerProcess server(live);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    TestClient client(port);
    ASSERT_TRUE(client.loginAs(100, "admin", "zalt-admin"));
    for (const Generated& g : beforeTheCopy) {
        auto r = client.get(selGeraNfKeys(client, g.number, g.series));
        EXPECT_EQ(statusOf(*r), "OK") << "NF " << g.number << " série " << g.series;
    }
    for (const Generated& g : afterTheCopy) {
        auto r = client.get(selGeraNfKeys(client, g.number, g.series));
        EXPECT_NE(statusOf(*r), "OK") << "NF " << g.number << " série " << g.series << ", begun after the copy";
    }
    // The numbering goes on after every NF of the replaced database.
    const Generated last = generated(*client.get(geraNfKeys(client, std::to_string(orders.back()))));
    EXPECT_EQ(last.status, "OK");
    for (const Generated& g : afterTheCopy) {
        if (g.series == last.series) {
            EXPECT_GT(std::stoll(last.number), std::stoll(g.number));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, BackendServerBackup, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCommand>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zalt::backend::test
