#include "session/Sessions.h"

#include <gtest/gtest.h>

#include <set>

namespace zalt::backend {
namespace {

TEST(BackendSessions, TokensAreRandomHexAndSessionsExpireWhenIdle) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1000);
    SessionManager sessions(std::chrono::hours(12), [&] { return now; });

    std::set<std::string> tokens;
    for (int i = 0; i < 50; ++i)
        tokens.insert(sessions.create(Session{i, 100, 100, "ZALTSQL01", "admin"}));
    EXPECT_EQ(tokens.size(), 50u);
    for (const std::string& t : tokens) {
        EXPECT_EQ(t.size(), 64u);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    const std::string token = sessions.create(Session{7, 100, 5281, "ZALTSQL01", "filial5281"});
    now += std::chrono::hours(11);
    ASSERT_TRUE(sessions.find(token)); // used: the idle time starts again
    now += std::chrono::hours(11);
    auto s = sessions.find(token);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->establishment, 5281);
    now += std::chrono::hours(12) + std::chrono::seconds(1);
    EXPECT_FALSE(sessions.find(token));
    EXPECT_FALSE(sessions.find(""));
    EXPECT_FALSE(sessions.find(token.substr(0, 63)));

    // Expired sessions are dropped when new ones are made.
    sessions.create(Session{});
    EXPECT_EQ(sessions.size(), 1u);
}

} // namespace
} // namespace zalt::backend
