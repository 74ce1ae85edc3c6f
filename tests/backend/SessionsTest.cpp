// Sessions with a test clock, on a database of their own. A restart is a new SessionManager on the same
// database, as the next process of the server would make it; another program is a connection of its
// own on the file.

#include "BackendServerFixture.h"
#include "SessionSeed.h"

#include "session/Sessions.h"
#include "store/Database.h"
#include "store/ShellStore.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zalt::backend {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

class BackendSessions : public ::testing::Test {
protected:
    BackendSessions() {
        for (const std::int64_t user : {1, 2, 7, 99})
            test::addBareUser(dbPath(), user, 100, "usuario" + std::to_string(user), kHash);
    }
    SessionManager::Clock clock() {
        return [this] { return now_; };
    }
    std::int64_t storedSessions() {
        return test::scalar(store_.connection(), "SELECT COUNT(*) FROM sessions");
    }
    std::filesystem::path dbPath() const { return dir_.path() / "zalt.db"; }
    // A login of the user, its password hash the one stored.
    std::string login(SessionManager& sessions, std::int64_t user, std::string_view replaces = {}) {
        return sessions.create(Session{user, 100, 100, "ZALTSQL01", "usuario" + std::to_string(user)}, kHash,
                               replaces);
    }

    static constexpr std::string_view kHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA";
    TempDir dir_;
    Store store_{dbPath()};
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::time_point(1'700'000'000s);
};

TEST_F(BackendSessions, TokensAreRandomHexAndSessionsExpireWhenIdle) {
    SessionManager sessions(store_, {}, clock());

    std::set<std::string> tokens;
    for (int i = 0; i < 50; ++i)
        tokens.insert(login(sessions, 1 + i % 2));
    EXPECT_EQ(tokens.size(), 50u);
    for (const std::string& t : tokens) {
        EXPECT_EQ(t.size(), 64u);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    const std::string token = sessions.create(Session{7, 100, 5281, "ZALTSQL01", "filial5281"}, kHash);
    now_ += 11h;
    ASSERT_TRUE(sessions.find(token)); // used: the idle time starts again
    now_ += 11h;
    auto s = sessions.find(token);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->establishment, 5281);
    EXPECT_EQ(s->login, "filial5281");
    now_ += 12h + 1s;
    EXPECT_FALSE(sessions.find(token));
    EXPECT_FALSE(sessions.find(""));
    EXPECT_FALSE(sessions.find(token.substr(0, 63)));

    // A login with the client's old cookie ends that session.
    const std::string first = login(sessions, 7);
    const std::string second = login(sessions, 7, first);
    EXPECT_FALSE(sessions.find(first));
    EXPECT_TRUE(sessions.find(second));
    SessionManager restarted(store_, {}, clock());
    EXPECT_FALSE(restarted.find(first));
    EXPECT_TRUE(restarted.find(second));
}

// The idle time of a session counts from its last use written to the database: by the refresh or at
// the stop. The next process holds the same limit from there.
TEST_F(BackendSessions, TheIdleLimitHoldsAcrossARestart) {
    struct Case {
        const char* what;
        std::chrono::hours usedAt;    // a request after the login, in the first process (0: none)
        std::chrono::seconds askedAt; // after the login, in the next process
        bool valid;
    };
    const Case cases[] = {
        {"not used again, at the limit", 0h, 12h, true},
        {"not used again, past it", 0h, 12h + 1s, false},
        {"used at 11 h, at the limit from there", 11h, 23h, true},
        {"used at 11 h, past the limit from there", 11h, 23h + 1s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto login = now_;
        std::string token;
        {
            SessionManager first(store_, {}, clock());
            token = this->login(first, 7);
            if (c.usedAt > 0h) {
                now_ = login + c.usedAt;
                ASSERT_TRUE(first.find(token));
            }
            first.stopRefreshing(); // the stop writes the last uses
        }
        now_ = login + c.askedAt;
        SessionManager next(store_, {}, clock());
        const auto found = next.find(token);
        EXPECT_EQ(found.has_value(), c.valid);
        if (found) {
            EXPECT_EQ(found->serverName, "ZALTSQL01");
        }
        now_ += 24h; // the next case's login, once this one has expired
    }
}

// Requests write nothing: the database changes (and the kept replies end) only at a login and at a
// refresh that has a last use to write or an expired session to delete.
TEST_F(BackendSessions, OnlyTheLoginAndTheRefreshWrite) {
    SessionManager sessions(store_, {}, clock());
    const std::string idle = login(sessions, 1);
    const std::string used = login(sessions, 2);
    const std::uint64_t afterLogins = store_.changeGeneration();

    for (int i = 0; i < 110; ++i) {
        now_ += 7min;
        ASSERT_TRUE(sessions.find(used));
    }
    EXPECT_EQ(store_.changeGeneration(), afterLogins) << "a request wrote to the database";

    sessions.writeLastUses(); // 12 h 50 min on: the idle session has ended
    const std::uint64_t afterRefresh = store_.changeGeneration();
    EXPECT_NE(afterRefresh, afterLogins);
    EXPECT_EQ(storedSessions(), 1);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions.find(idle));

    sessions.writeLastUses(); // nothing used since
    EXPECT_EQ(store_.changeGeneration(), afterRefresh) << "a refresh with nothing to write wrote";
}

// Another program ends a session by deleting its row or its user, or by changing the user's password
// hash: the next request under it is refused, the session held in memory or not. What concerns
// another user, or no session, ends nothing. Every request after the first reads nothing until
// something commits.
TEST_F(BackendSessions, ASessionEndsAtItsNextRequestWhenTheDataSaysSo) {
    struct Case {
        const char* what;
        const char* sql; // run by another program; ?1 is the session's user, ?2 the hash of its token
        bool ends;
    };
    const Case cases[] = {
        {"its row deleted", "DELETE FROM sessions WHERE token_hash = ?2", true},
        {"every session deleted", "DELETE FROM sessions", true},
        {"its user deleted", "DELETE FROM users WHERE user_code = ?1", true},
        {"its user's password changed",
         "UPDATE users SET password_hash = password_hash || 'x' WHERE user_code = ?1", true},
        {"its user's password set again to the same",
         "UPDATE users SET password_hash = password_hash WHERE user_code = ?1", false},
        {"another user's password changed", "UPDATE users SET password_hash = 'outro' WHERE user_code = 99",
         false},
        {"another session deleted", "DELETE FROM sessions WHERE token_hash <> ?2", false},
    };
    Connection outside(dbPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outside.executeScript("DELETE FROM users WHERE user_code = 7");
        test::addBareUser(dbPath(), 7, 100, "usuario7", kHash);
        for (const bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "as the next process finds it" : "held in memory");
            std::optional<SessionManager> sessions(std::in_place, store_, SessionLimits{}, clock());
            const std::string token = login(*sessions, 7);
            const std::string other = login(*sessions, 2);
            ASSERT_TRUE(sessions->find(token));
            ASSERT_TRUE(sessions->find(other));
            unsigned char digest[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
            char hash[2 * sizeof digest + 1];
            sodium_bin2hex(hash, sizeof hash, digest, sizeof digest);

            auto change = outside.prepare(c.sql);
            const std::string_view sql = c.sql;
            if (sql.find("?1") != std::string_view::npos) change.bind(1, std::int64_t{7});
            if (sql.find("?2") != std::string_view::npos) change.bind(2, std::string_view(hash));
            change.execute();
            if (restarted) sessions.emplace(store_, SessionLimits{}, clock());
            EXPECT_EQ(sessions->find(token).has_value(), !c.ends);
            EXPECT_EQ(sessions->find(token).has_value(), !c.ends) << "the second request";
            outside.executeScript("DELETE FROM users WHERE user_code = 7");
            test::addBareUser(dbPath(), 7, 100, "usuario7", kHash);
            outside.executeScript("UPDATE users SET password_hash = '" + std::string(kHash) + "'");
        }
    }
}

// An expired session stays ended whatever the clock does afterwards: set back, time runs on from the
// latest time seen, in this process and in the next (the database keeps it).
TEST_F(BackendSessions, AnExpiredSessionNeverComesBackWhenTheClockIsSetBack) {
    enum class Meanwhile { Asked, Refreshed, OtherLogin }; // 13 h after the login
    enum class Then { SameProcess, Stopped, Killed };      // asked again with the clock 12 h back
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        Then then;
    };
    const Case cases[] = {
        {"asked, then again in the same process", Meanwhile::Asked, Then::SameProcess},
        {"after the minute's write, in the same process", Meanwhile::Refreshed, Then::SameProcess},
        {"after the minute's write, in the next process", Meanwhile::Refreshed, Then::Stopped},
        {"asked, then in the next process after a stop", Meanwhile::Asked, Then::Stopped},
        {"after another user's login, in the next process after a kill", Meanwhile::OtherLogin, Then::Killed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now_ += 48h;
        const auto loggedIn = now_;
        std::optional<SessionManager> sessions(std::in_place, store_, SessionLimits{}, clock());
        const std::string token = login(*sessions, 7);
        now_ = loggedIn + 13h; // no other session in use
        if (c.meanwhile == Meanwhile::Refreshed)
            sessions->writeLastUses();
        else if (c.meanwhile == Meanwhile::OtherLogin)
            login(*sessions, 1);
        else
            EXPECT_FALSE(sessions->find(token));
        now_ = loggedIn + 1h;
        if (c.then == Then::Stopped) sessions->stopRefreshing();
        if (c.then != Then::SameProcess) sessions.emplace(store_, SessionLimits{}, clock());
        EXPECT_FALSE(sessions->find(token));
        // Time runs on from where it was: a new session lasts its 12 hours from there, not more.
        const std::string next = login(*sessions, 7);
        now_ = loggedIn + 2h;
        EXPECT_TRUE(sessions->find(next));
    }
}

// A user keeps at most SessionLimits::perAccount sessions: a login beyond them ends the least
// recently used, counting the uses memory holds and the database does not yet.
TEST_F(BackendSessions, ALoginBeyondTheUsersLimitEndsItsLeastRecentlyUsedSession) {
    SessionManager sessions(store_, {12h, 3}, clock());
    std::vector<std::string> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(login(sessions, 7));
        now_ += 1min;
    }
    const std::string others = login(sessions, 1);
    ASSERT_TRUE(sessions.find(mine[0])); // its last use in memory only: the second is the oldest now
    now_ += 1min;
    mine.push_back(login(sessions, 7));
    EXPECT_TRUE(sessions.find(mine[0]));
    EXPECT_FALSE(sessions.find(mine[1])) << "the least recently used";
    EXPECT_TRUE(sessions.find(mine[2]));
    EXPECT_TRUE(sessions.find(mine[3]));
    EXPECT_TRUE(sessions.find(others)) << "another user's";
    EXPECT_EQ(test::scalar(store_.connection(), "SELECT COUNT(*) FROM sessions WHERE user_code = 7"), 3);

    // However many logins: three sessions, the newest.
    for (int i = 0; i < 20; ++i) {
        now_ += 1s;
        mine.push_back(login(sessions, 7));
    }
    EXPECT_EQ(test::scalar(store_.connection(), "SELECT COUNT(*) FROM sessions WHERE user_code = 7"), 3);
    for (std::size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(sessions.find(mine[i]).has_value(), i + 3 >= mine.size()) << i;

    // The next process knows their last uses from the database.
    const std::size_t n = mine.size();
    now_ += 1min;
    ASSERT_TRUE(sessions.find(mine[n - 3]));
    now_ += 1min;
    ASSERT_TRUE(sessions.find(mine[n - 1]));
    sessions.stopRefreshing();
    SessionManager next(store_, {12h, 3}, clock());
    now_ += 1min;
    const std::string newest = login(next, 7);
    EXPECT_TRUE(next.find(mine[n - 3]));
    EXPECT_FALSE(next.find(mine[n - 2])) << "the least recently used";
    EXPECT_TRUE(next.find(mine[n - 1]));
    EXPECT_TRUE(next.find(newest));
}

// The database file binds its sessions: a copy of it (restored, or taken to another machine) holds
// none, and says how many it ended; the file they were opened on keeps them, across restarts.
TEST_F(BackendSessions, ACopyOfTheDatabaseHoldsNoSession) {
    std::string token;
    {
        SessionManager sessions(store_, {}, clock());
        token = login(sessions, 7);
        sessions.stopRefreshing();
    }
    store_.connection().executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::filesystem::path copy = dir_.path() / "copia.db";
    std::filesystem::copy_file(dbPath(), copy);
    {
        Store copied(copy);
        SessionManager sessions(copied, {}, clock());
        EXPECT_EQ(sessions.endedOnAnotherFile(), 1u);
        EXPECT_FALSE(sessions.find(token));
        EXPECT_EQ(test::scalar(copied.connection(), "SELECT COUNT(*) FROM sessions"), 0);
        const std::string there = login(sessions, 7);
        SessionManager again(copied, {}, clock());
        EXPECT_EQ(again.endedOnAnotherFile(), 0u);
        EXPECT_TRUE(again.find(there)) << "a session of the copy, on the copy";
    }
    SessionManager original(store_, {}, clock());
    EXPECT_EQ(original.endedOnAnotherFile(), 0u);
    EXPECT_TRUE(original.find(token));
}

// The minute's write with 100,000 sessions in use goes in steps, each a transaction of its own: a write
// queued beside it runs between two steps, not after all of them (how long it waits:
// scripts/bench-sessions.sh).
TEST_F(BackendSessions, TheMinutesWriteOfManySessionsLetsTheWritesBesideItGoBetweenItsSteps) {
    constexpr std::size_t kSessions = 100'000;
    const std::int64_t loggedIn = std::chrono::floor<std::chrono::seconds>(now_.time_since_epoch()).count();
    SessionManager sessions(store_, {}, clock());
    std::vector<std::string> tokens;
    {
        Connection c(dbPath());
        tokens = test::seedSessions(c, {7, 100, 100, "usuario7", std::string(kHash), "ZALTSQL01"}, loggedIn,
                                    kSessions);
    }
    now_ += 1s;
    for (const std::string& token : tokens)
        ASSERT_TRUE(sessions.find(token));
    const std::int64_t used = loggedIn + 1;
    now_ += 1min;

    // Another writer, a write every 20 ms, each counting the last uses written when it runs.
    std::atomic<bool> done{false};
    std::vector<std::int64_t> seen;
    std::thread beside([&] {
        while (!done) {
            store_.write([&](Connection& c) {
                seen.push_back(test::scalar(c, "SELECT COUNT(*) FROM sessions WHERE last_used = ?", used));
            });
            std::this_thread::sleep_for(20ms);
        }
    });
    sessions.writeLastUses();
    done = true;
    beside.join();
    EXPECT_EQ(test::scalar(store_.connection(), "SELECT COUNT(*) FROM sessions WHERE last_used = ?", used),
              static_cast<std::int64_t>(kSessions));
    const auto between = std::count_if(seen.begin(), seen.end(), [&](std::int64_t n) {
        return n > 0 && n < static_cast<std::int64_t>(kSessions);
    });
    EXPECT_GT(between, 0) << "no write ran while the last uses were being written (" << seen.size()
                          << " writes beside it)";
}

// The upgrade that binds the sessions to their user's password and to the database file keeps those
// open on the database upgraded, and ends those last used before its file was made (a copy's).
TEST(BackendSessionsUpgrade, AnUpgradeKeepsTheSessionsOfItsFile) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "zalt.db";
    const std::int64_t now =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const test::SeededUser user{7,          100, 100, "usuario7", "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA",
                                "ZALTSQL01"};
    std::string open, copied;
    {
        const auto c = test::databaseAtVersion(path, 9);
        insertUser(*c, UserRow{user.code, user.company, user.establishment, user.login, user.login,
                               user.passwordHash});
        open = test::seedSessions(*c, user, now, 1).front();
        copied = test::seedSessions(*c, user, now - 3600, 1).front();
    }
    Store store(path);
    SessionManager sessions(store);
    EXPECT_TRUE(sessions.find(open));
    EXPECT_FALSE(sessions.find(copied));
    EXPECT_EQ(sessions.endedOnAnotherFile(), 1u);
}

// Requests on several threads, on sessions held in memory and on sessions only the database knows (as
// after a restart), while the refresh writes and logins replace sessions: every live session is found.
TEST_F(BackendSessions, ThreadsFindSessionsWhileTheRefreshWrites) {
    std::vector<std::string> tokens;
    {
        SessionManager before(store_);
        for (int i = 0; i < 8; ++i)
            tokens.push_back(login(before, i % 2 ? 1 : 2));
    }
    SessionManager sessions(store_);
    for (int i = 0; i < 8; ++i)
        tokens.push_back(login(sessions, i % 2 ? 1 : 2));

    std::atomic<bool> done{false};
    std::atomic<int> missed{0};
    std::thread refresher([&] {
        std::string replaced = login(sessions, 99);
        while (!done) {
            sessions.writeLastUses();
            replaced = login(sessions, 99, replaced);
        }
    });
    std::vector<std::thread> requests;
    for (int t = 0; t < 4; ++t)
        requests.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (!sessions.find(tokens[static_cast<std::size_t>(i + t) % tokens.size()])) ++missed;
        });
    for (std::thread& r : requests)
        r.join();
    done = true;
    refresher.join();
    EXPECT_EQ(missed.load(), 0);
}

} // namespace
} // namespace zalt::backend
