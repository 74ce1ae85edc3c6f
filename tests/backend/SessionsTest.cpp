// Sessions with a test clock, on a database of their own. A restart is a new SessionManager on the same
// database, as the next process of the server would make it.

#include "BackendServerFixture.h"

#include "session/Sessions.h"
#include "store/Database.h"

#include <gtest/gtest.h>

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
    SessionManager::Clock clock() {
        return [this] { return now_; };
    }
    std::int64_t storedSessions() {
        return test::scalar(store_.connection(), "SELECT COUNT(*) FROM sessions");
    }

    TempDir dir_;
    Store store_{dir_.path() / "zalt.db"};
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::time_point(1'700'000'000s);
};

TEST_F(BackendSessions, TokensAreRandomHexAndSessionsExpireWhenIdle) {
    SessionManager sessions(store_, 12h, clock());

    std::set<std::string> tokens;
    for (int i = 0; i < 50; ++i)
        tokens.insert(sessions.create(Session{i, 100, 100, "ZALTSQL01", "admin"}));
    EXPECT_EQ(tokens.size(), 50u);
    for (const std::string& t : tokens) {
        EXPECT_EQ(t.size(), 64u);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    const std::string token = sessions.create(Session{7, 100, 5281, "ZALTSQL01", "filial5281"});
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
    const std::string first = sessions.create(Session{7, 100, 100, "ZALTSQL01", "admin"});
    const std::string second = sessions.create(Session{7, 100, 100, "ZALTSQL01", "admin"}, first);
    EXPECT_FALSE(sessions.find(first));
    EXPECT_TRUE(sessions.find(second));
    SessionManager restarted(store_, 12h, clock());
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
            SessionManager first(store_, 12h, clock());
            token = first.create(Session{7, 100, 100, "ZALTSQL01", "admin"});
            if (c.usedAt > 0h) {
                now_ = login + c.usedAt;
                ASSERT_TRUE(first.find(token));
            }
            first.stopRefreshing(); // the stop writes the last uses
        }
        now_ = login + c.askedAt;
        SessionManager next(store_, 12h, clock());
        const auto found = next.find(token);
        EXPECT_EQ(found.has_value(), c.valid);
        if (found) {
            EXPECT_EQ(found->serverName, "ZALTSQL01");
        }
        now_ += 24h; // the next case's login, once this one has expired
    }
}

// Requests write nothing: the database changes (and the kept replies end) only at a login and at a
// refresh that has a last use to write, which also deletes the sessions idle too long.
TEST_F(BackendSessions, OnlyTheLoginAndTheRefreshWrite) {
    SessionManager sessions(store_, 12h, clock());
    const std::string idle = sessions.create(Session{1, 100, 100, "ZALTSQL01", "a"});
    const std::string used = sessions.create(Session{2, 100, 100, "ZALTSQL01", "b"});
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

// Requests on several threads, on sessions held in memory and on sessions only the database knows (as
// after a restart), while the refresh writes and logins replace sessions: every live session is found.
TEST_F(BackendSessions, ThreadsFindSessionsWhileTheRefreshWrites) {
    std::vector<std::string> tokens;
    {
        SessionManager before(store_);
        for (int i = 0; i < 8; ++i)
            tokens.push_back(before.create(Session{i, 100, 100, "ZALTSQL01", "admin"}));
    }
    SessionManager sessions(store_);
    for (int i = 0; i < 8; ++i)
        tokens.push_back(sessions.create(Session{i, 100, 100, "ZALTSQL01", "admin"}));

    std::atomic<bool> done{false};
    std::atomic<int> missed{0};
    std::thread refresher([&] {
        std::string replaced = sessions.create(Session{99, 100, 100, "ZALTSQL01", "admin"});
        while (!done) {
            sessions.writeLastUses();
            replaced = sessions.create(Session{99, 100, 100, "ZALTSQL01", "admin"}, replaced);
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
