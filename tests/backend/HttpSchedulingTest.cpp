// Where commands run: a cheap request is answered while long commands hold as many threads as there
// are event loops (each long one arrived on a loop of its own), and a connection whose long command
// is still running answers its next pipelined request only after it; every thread runs at the
// process's own priority. The same through the real server, with commands of its own that wait for
// the test: a cheap request beside long commands on every worker, a write off the loops.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"

#include "http/CommandCosts.h"
#include "http/HttpService.h"
#include "http/ThreadScheduling.h"
#include "server/ZaltServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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
            [](const HttpExchange& request) {
                const std::string_view target = request.target;
                if (target == "/prioridade-leitura") return Placement::Reads;
                if (target == "/prioridade-senha") return Placement::Login;
                return target == "/longo" || target == "/prioridade-longa" ? Placement::Workers
                                                                           : Placement::Loop;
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

// The mark behind the placement: runs in order, with the time between them, and whether the command
// is quick after them. Quick runs never bring a command seen slow back sooner, however many; time does.
TEST(BackendCommandCosts, ACommandIsQuickOnlyOnceItsSlowestRecentRunWasQuick) {
    using us = std::chrono::microseconds;
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Run {
        us took;
        CommandCosts::Clock::duration after{}; // since the run before
    };
    const auto slowThenQuick = [](std::size_t quickRuns) {
        std::vector<Run> runs{{us(400'000)}};
        runs.insert(runs.end(), quickRuns, Run{us(40), std::chrono::milliseconds(100)});
        return runs;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        CommandCosts::Clock::duration askedAfter; // since the last run
        bool quick;
    };
    const Case cases[] = {
        {"never measured", {}, {}, false},
        {"one quick run", {{us(40)}}, {}, true},
        {"one slow run", {{us(20'000)}}, {}, false},
        {"quick, then slow once", {{us(40)}, {us(5'000)}}, {}, false},
        {"slow, then 200 quick runs over 20 s", slowThenQuick(200), {}, false},
        {"slow 400 ms, a minute ago", {{us(400'000)}}, minutes(1), false},
        {"slow 400 ms, five minutes ago", {{us(400'000)}}, minutes(5), true},
        {"slow 5 ms, then quick runs for two minutes",
         {{us(5'000)}, {us(40), minutes(1)}, {us(40), minutes(1)}},
         {},
         true},
        {"quick for long, then slow",
         {{us(40)}, {us(40), minutes(10)}, {us(3'000), seconds(1)}},
         seconds(1),
         false},
    };
    for (const Case& c : cases) {
        CommandCosts::Clock::time_point now{};
        CommandCosts costs(us(500), [&now] { return now; });
        for (const Run& run : c.runs) {
            now += run.after;
            costs.record("sel_duplicata", run.took);
        }
        now += c.askedAfter;
        EXPECT_EQ(costs.isQuick("sel_duplicata"), c.quick) << c.what;
        EXPECT_FALSE(costs.isQuick("sel_filiais")) << c.what << ": another command";
    }
}

// One slow run recorded beside quick runs of the same command on other threads, all starting at
// once on a command not recorded yet: the slow run is never lost, neither to a quick run's first
// record nor to one that read the mark before the slow run raised it. Many trials, each on a new
// record and each thread released together, so that the two races come up often.
TEST(BackendCommandCosts, ASlowRunRecordedBesideQuickOnesIsNeverForgotten) {
    using us = std::chrono::microseconds;
    constexpr int kTrials = 1000;
    constexpr int kQuickThreads = 3;
    constexpr int kQuickRuns = 200;
    const CommandCosts::Clock::time_point now{};
    std::unique_ptr<CommandCosts> costs;
    std::barrier start(kQuickThreads + 2), end(kQuickThreads + 2);
    std::atomic<bool> done{false};
    const auto runs = [&](us took, int count) {
        for (;;) {
            start.arrive_and_wait();
            if (done) return;
            for (int i = 0; i < count; ++i)
                costs->record("sel_duplicata", took);
            end.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(runs, us(400'000), 1);
    for (int i = 0; i < kQuickThreads; ++i)
        threads.emplace_back(runs, us(40), kQuickRuns);
    int forgotten = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        costs = std::make_unique<CommandCosts>(us(500), [&now] { return now; });
        start.arrive_and_wait();
        end.arrive_and_wait();
        if (costs->isQuick("sel_duplicata")) ++forgotten;
    }
    done = true;
    start.arrive_and_wait();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(forgotten, 0) << "the 400 ms run was forgotten in " << forgotten << " of " << kTrials
                            << " trials";
}

// The real server: a command never measured runs on the workers, so two runs of a command that waits
// for the test, one from each loop, leave every loop free for a cheap read. Where a run goes follows
// the server's record of the command's costs: a test that needs a command quick records its runs as
// quick there, since a run measured on a busy host or under a sanitizer may take any time.
class BackendServerScheduling : public BackendServerTest {
protected:
    static constexpr int kWorkers = 3;
    void configure(ServerConfig& config) override {
        config.threads = 2;
        config.workers = kWorkers;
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
        server().registry().add({"teste_rapido",
                                 [](const Request&, const Session*, Store&) {
                                     Reply r;
                                     r.body = "ok";
                                     return r;
                                 },
                                 Access::Public,
                                 {}});
        server().registry().writeNothing({"teste_rapido"});
        // A write that waits for the test.
        server().registry().add({"teste_escrita_rapida",
                                 [this](const Request&, const Session*, Store&) {
                                     gate_.enterAndWait();
                                     Reply r;
                                     r.body = "gravado";
                                     return r;
                                 },
                                 Access::Public,
                                 {}});
        // A read whose every run lasts well beyond the quick bound.
        server().registry().add({"teste_lento",
                                 [](const Request&, const Session*, Store&) {
                                     std::this_thread::sleep_for(2 * kQuickCommand);
                                     Reply r;
                                     r.body = "lento";
                                     return r;
                                 },
                                 Access::Public,
                                 {}});
        server().registry().writeNothing({"teste_lento"});
    }
    void TearDown() override {
        gate_.open();
        BackendServerTest::TearDown();
    }
    // A cheap read on a connection of its own for each loop (connections go to the loops in turn),
    // each answered while whatever holds the test's gate still runs.
    void expectCheapReadsAnsweredOnEveryLoop(const char* what) {
        for (int i = 0; i < 2; ++i) {
            RawConnection cheap(server().boundPort());
            ASSERT_TRUE(cheap.send(
                "GET /Zuvurazev/ZaltEmissao.asp?comando=teste_rapido HTTP/1.1\r\nHost: a\r\n\r\n"));
            const auto reply = cheap.readReply(10s);
            ASSERT_TRUE(reply) << "the cheap read waited for " << what;
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->body, "ok");
        }
    }
    // Records a run of `command` that took a thousandth of the quick bound: the command is quick,
    // and stays so through the few runs a test makes, however long each takes (a run raises the
    // estimate fourfold at most).
    void recordAsQuick(std::string_view command) { server().costs().record(command, kQuickCommand / 1000); }

    Gate gate_;
};

// Every worker runs a long command (they arrived on both loops); a cheap read whose runs were quick
// is still answered on each loop.
TEST_F(BackendServerScheduling, ACheapReadIsAnsweredWhileLongCommandsHoldEveryWorker) {
    recordAsQuick("teste_rapido");
    const std::string longRequest =
        "GET /Zuvurazev/ZaltEmissao.asp?comando=teste_demorado HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> longOnes;
    for (int i = 0; i < kWorkers; ++i) {
        longOnes.push_back(std::make_unique<RawConnection>(server().boundPort()));
        ASSERT_TRUE(longOnes.back()->send(longRequest));
        ASSERT_TRUE(gate_.waitForInside(i + 1)) << "long command " << i << " never started";
    }
    expectCheapReadsAnsweredOnEveryLoop("the long commands");
    EXPECT_EQ(gate_.inside(), kWorkers);

    gate_.open();
    for (auto& c : longOnes) {
        const auto reply = c->readReply(10s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "pronto");
    }
}

// A write runs on the workers however quick its recorded runs were: on a loop it would hold every
// connection of that loop while it waits for the writer's turn and its sync to disk.
TEST_F(BackendServerScheduling, AWriteWhoseRunsWereQuickRunsOffTheLoops) {
    recordAsQuick("teste_escrita_rapida");
    RawConnection held(server().boundPort());
    ASSERT_TRUE(
        held.send("GET /Zuvurazev/ZaltEmissao.asp?comando=teste_escrita_rapida HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(gate_.waitForInside(1)) << "the held write never started";
    expectCheapReadsAnsweredOnEveryLoop("the write");

    gate_.open();
    const auto reply = held.readReply(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "gravado");
}

// What the server records of a command is how long its handler ran: one run of a read recorded as
// quick, lasting longer than the quick bound (a sleep lasts at least as long as asked), takes the
// read off the loops.
TEST_F(BackendServerScheduling, AHandlersRunIsWhatTheServerRecordsOfItsCommand) {
    server().costs().record("teste_lento", kQuickCommand - 1us);
    ASSERT_TRUE(server().costs().isQuick("teste_lento"));
    const auto reply = get({{"comando", "teste_lento"}});
    ASSERT_TRUE(reply && reply->body == "lento");
    EXPECT_FALSE(server().costs().isQuick("teste_lento"));
}

// Every thread of the service, the loops' and each pool's, competes for the CPU like the rest of the
// process: the process's scheduling class and nice value (read on the test's own thread), on the
// short slice where the kernel keeps a slice per thread.
TEST_F(BackendHttpScheduling, EveryThreadRunsAtTheProcesssOwnPriority) {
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
    const Scheduling process = read(schedulingOfThisThread());
    const bool slicesKept = process.slice > 0;
    const char* targets[] = {"/prioridade", "/prioridade-longa", "/prioridade-senha", "/prioridade-leitura"};
    for (int i = 0; i < 8; ++i) // every thread of each pool, whichever takes it
        for (const char* target : targets) {
            const Scheduling s = schedulingOf(target);
            EXPECT_EQ(s.policy, process.policy) << target;
            EXPECT_EQ(s.nice, process.nice) << target;
            if (slicesKept) {
                EXPECT_LE(s.slice, kShortSliceNanoseconds) << target;
            }
        }
}

} // namespace
} // namespace zalt::backend::test
