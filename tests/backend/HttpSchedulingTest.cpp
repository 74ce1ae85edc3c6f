// Where commands run: a cheap request is answered while long commands hold as many threads as there
// are event loops (each long one arrived on a loop of its own), and a connection whose long command
// is still running answers its next pipelined request only after it. The same through the real
// server, with a command of its own that waits for the test.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"

#include "http/CommandCosts.h"
#include "http/HttpService.h"
#include "http/ThreadScheduling.h"
#include "http/ZaltServer.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

// "nice slice policy" of the calling thread.
std::string schedulingOfThisThread() {
    const ThreadScheduling s = schedulingOfCallingThread();
    return std::to_string(s.nice) + " " + std::to_string(s.sliceNanoseconds) + " " + std::to_string(s.policy);
}

std::string getRequest(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: a\r\n\r\n";
}

// Commands held until the test opens the gate.
class Gate {
public:
    void enterAndWait() {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool waitForInside(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return inside_ >= n; });
    }
    int inside() {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool open_ = false;
};

class BackendHttpScheduling : public ::testing::Test {
protected:
    static constexpr unsigned kLoops = 2;

    void SetUp() override {
        // "/longo" is placed with the long work and blocks until the gate opens; anything else is
        // quick, runs on its loop and answers its own target.
        service_ = std::make_unique<HttpService>(
            HttpLimits{}, HttpThreads{kLoops, kLoops + 1},
            [this](HttpExchange& ex) {
                if (ex.target == "/longo") gate_.enterAndWait();
                ex.contentType = "text/plain";
                ex.body = std::string(ex.target);
                // "/prioridade...": how the thread that runs it is scheduled.
                if (ex.target.starts_with("/prioridade")) ex.body = schedulingOfThisThread();
            },
            [](std::string_view target, std::string_view) {
                if (target == "/prioridade-sobra") return Placement::Spare;
                return target == "/longo" || target == "/prioridade-longa" ? Placement::Workers : Placement::Loop;
            });
        port_ = service_->bind("127.0.0.1", 0);
        service_->start();
    }
    void TearDown() override {
        gate_.open(); // a failed test must not leave a command waiting
        service_->stop();
    }

    Gate gate_;
    std::unique_ptr<HttpService> service_;
    int port_ = 0;
};

TEST_F(BackendHttpScheduling, ACheapRequestIsAnsweredWhileLongCommandsRunFromEveryLoop) {
    // Connections are handed to the loops in turn: one long command from each loop.
    std::vector<std::unique_ptr<RawConnection>> longOnes;
    for (unsigned i = 0; i < kLoops; ++i) {
        longOnes.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(longOnes.back()->connected());
        ASSERT_TRUE(longOnes.back()->send(getRequest("/longo")));
        ASSERT_TRUE(gate_.waitForInside(static_cast<int>(i) + 1)) << "long command " << i << " never started";
    }

    // The next connection shares a loop with a long command that is still running.
    RawConnection cheap(port_);
    ASSERT_TRUE(cheap.connected());
    for (const char* target : {"/rapido", "/rapido?de=novo"}) {
        ASSERT_TRUE(cheap.send(getRequest(target)));
        const auto reply = cheap.readReply(10s);
        ASSERT_TRUE(reply) << target << " waited for the long commands";
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, target);
    }
    EXPECT_EQ(gate_.inside(), static_cast<int>(kLoops)); // still running: the gate is closed

    gate_.open();
    for (auto& c : longOnes) {
        const auto reply = c->readReply(10s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "/longo");
    }
}

TEST_F(BackendHttpScheduling, APipelinedRequestWaitsForTheLongCommandBeforeIt) {
    RawConnection c(port_);
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.send(getRequest("/longo") + getRequest("/depois")));
    ASSERT_TRUE(gate_.waitForInside(1));
    // A free worker is there, yet the second request is not taken while the first one's reply is
    // pending: a round trip on another connection shows the loop has read what was sent meanwhile.
    RawConnection other(port_);
    ASSERT_TRUE(other.send(getRequest("/outra")));
    const auto otherReply = other.readReply(10s);
    ASSERT_TRUE(otherReply);
    EXPECT_EQ(otherReply->body, "/outra");
    EXPECT_FALSE(c.readReply(0ms)) << "an answer arrived before the long command ended";

    gate_.open();
    const auto first = c.readReply(10s);
    const auto second = c.readReply(10s);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "/longo");
    EXPECT_EQ(second->body, "/depois");
}

// The estimate behind the placement: runs in order, and whether the command is quick after each.
TEST(BackendCommandCosts, ACommandIsQuickWhileItsRecentRunsWere) {
    using us = std::chrono::microseconds;
    const auto slowThenQuick = [](std::size_t quickRuns) {
        std::vector<us> runs{us(20'000)};
        runs.insert(runs.end(), quickRuns, us(40));
        return runs;
    };
    struct Case {
        const char* what;
        std::vector<us> runs;
        bool quick;
    };
    const Case cases[] = {
        {"never measured", {}, false},
        {"one quick run", {us(40)}, true},
        {"one slow run", {us(20'000)}, false},
        {"quick, paused once by the system", {us(40), us(40), us(5'000)}, true},          // 160 us
        {"quick, then slow three times running", {us(40), us(5'000), us(5'000), us(5'000)}, false},
        {"slow, then a few quick runs", slowThenQuick(4), false},
        {"slow, then many quick runs", slowThenQuick(40), true},
    };
    for (const Case& c : cases) {
        CommandCosts costs(us(500));
        for (const us run : c.runs)
            costs.record("sel_duplicata", run);
        EXPECT_EQ(costs.isQuick("sel_duplicata"), c.quick) << c.what;
        EXPECT_FALSE(costs.isQuick("sel_filiais")) << c.what << ": another command";
    }
}

// The real server: a command never measured runs on the workers, so two runs of a command that waits
// for the test, one from each loop, leave every loop free for the version check.
class BackendServerScheduling : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.threads = 2;
        config.workers = 3;
    }
    void SetUp() override {
        BackendServerTest::SetUp();
        server().registry().add({"teste_demorado",
                                 [this](const Request&, const Session*, Store&) {
                                     gate_.enterAndWait();
                                     Reply r;
                                     r.body = "pronto";
                                     return r;
                                 },
                                 Access::Public,
                                 {}});
        // Two commands that tell the scheduling policy of the thread that ran them: a read (its replies
        // may be kept) and one that is not.
        const auto policy = [](const Request&, const Session*, Store&) {
            Reply r;
            r.body = std::to_string(sched_getscheduler(0));
            return r;
        };
        server().registry().add({"teste_leitura", policy, Access::Session, {}});
        server().registry().add({"teste_escrita", policy, Access::Session, {}});
        server().registry().keepReplies({"teste_leitura"});
    }
    void TearDown() override {
        gate_.open();
        BackendServerTest::TearDown();
    }
    Gate gate_;
};

TEST_F(BackendServerScheduling, AVersionCheckIsAnsweredWhileALongCommandRunsFromEveryLoop) {
    const std::string longRequest = "GET /Zuvurazev/ZaltEmissao.asp?comando=teste_demorado HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> longOnes;
    for (int i = 0; i < 2; ++i) {
        longOnes.push_back(std::make_unique<RawConnection>(server().boundPort()));
        ASSERT_TRUE(longOnes.back()->send(longRequest));
        ASSERT_TRUE(gate_.waitForInside(i + 1)) << "long command " << i << " never started";
    }
    for (int i = 0; i < 2; ++i) { // one connection on each loop
        RawConnection cheap(server().boundPort());
        ASSERT_TRUE(cheap.send("GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009 "
                               "HTTP/1.1\r\nHost: a\r\n\r\n"));
        const auto reply = cheap.readReply(10s);
        ASSERT_TRUE(reply) << "the version check waited for the long commands";
        EXPECT_EQ(reply->status, 200);
    }
    EXPECT_EQ(gate_.inside(), 2);

    gate_.open();
    for (auto& c : longOnes) {
        const auto reply = c->readReply(10s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "pronto");
    }
}

// A long read runs on the spare pool, which gives way to every other thread; any other long command,
// a write among them, on the workers, at the loops' policy: a write holds the turn other writers wait for.
TEST_F(BackendServerScheduling, ALongReadRunsOnTheSparePoolAndAWriteOnTheWorkers) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    const auto policyOf = [&](const char* command) {
        const auto reply = get({{"comando", command}});
        return reply && reply->status == 200 ? std::stoi(reply->body) : -1;
    };
    EXPECT_EQ(policyOf("teste_leitura"), SCHED_IDLE);
    EXPECT_EQ(policyOf("teste_escrita"), SCHED_OTHER);
}

// The pools' threads run at a lower priority than the loops, every thread of the service but the
// spare pool's keeps a core for a short slice only, so that a loop woken by a request gets one soon
// (checked where the kernel keeps a slice per thread), and the spare pool's threads run only on cores
// that nothing else wants.
TEST_F(BackendHttpScheduling, LongWorkGivesWayToTheLoops) {
    RawConnection c(port_);
    ASSERT_TRUE(c.connected());
    struct Scheduling {
        int nice = -100;
        std::uint64_t slice = 0;
        int policy = -1;
    };
    const auto read = [](const std::string& text) {
        Scheduling s;
        std::istringstream(text) >> s.nice >> s.slice >> s.policy;
        return s;
    };
    const auto schedulingOf = [&](const std::string& target) {
        EXPECT_TRUE(c.send(getRequest(target)));
        const auto reply = c.readReply(10s);
        return reply ? read(reply->body) : Scheduling{};
    };
    const bool slicesKept = read(schedulingOfThisThread()).slice > 0;
    constexpr std::uint64_t kShort = kShortSliceNanoseconds;
    const Scheduling onLoop = schedulingOf("/prioridade");
    ASSERT_NE(onLoop.nice, -100);
    EXPECT_EQ(onLoop.policy, SCHED_OTHER);
    if (slicesKept) {
        EXPECT_LE(onLoop.slice, kShort);
    }
    for (int i = 0; i < 8; ++i) { // every thread of each pool, whichever takes it
        const Scheduling onPool = schedulingOf("/prioridade-longa");
        EXPECT_GT(onPool.nice, onLoop.nice);
        EXPECT_EQ(onPool.policy, SCHED_OTHER);
        if (slicesKept) {
            EXPECT_LE(onPool.slice, kShort);
        }
        EXPECT_EQ(schedulingOf("/prioridade-sobra").policy, SCHED_IDLE);
    }
}

} // namespace
} // namespace zalt::backend::test
