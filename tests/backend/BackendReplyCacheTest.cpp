// Replies of read commands kept and served again: the key, the memory bound, a read after each
// write that changes it, after a commit of another connection or of a second server process on the
// same file, beside another process committing over and over or holding a write open, and replies
// never crossing sessions.

#include "BackendEmissionTestSupport.h"
#include "ServerProcess.h"
#include "SqlProcess.h"

#include "commands/Guards.h"
#include "demo/DemoBoleto.h"
#include "http/AccessLog.h"
#include "http/Dispatcher.h"
#include "http/ReplyCache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <set>
#include <thread>

namespace zalt::backend::test {
namespace {

// ---- the key and the store of replies -----------------------------------------------------------

Request requestOf(Request::Params params) {
    return Request(std::move(params), "token");
}

TEST(ReplyKey, EverythingThatSelectsTheDataMakesADifferentKey) {
    const Session base{101, 100, 100, "SRV", "admin"};
    const Request::Params params{{"comando", "sel_nf"}, {"A", "1"}, {"B", "2"}};
    const std::string reference = replyKey(kFixtureDate, "sel_nf", base, requestOf(params));

    struct Variant {
        const char* what;
        Date day;
        std::string_view command;
        Session session;
        Request::Params params;
    };
    auto session = [&](auto change) {
        Session s = base;
        change(s);
        return s;
    };
    const Variant variants[] = {
        {"another day", {2009, 12, 26}, "sel_nf", base, params},
        {"another command", kFixtureDate, "sel_nf2", base, params},
        {"another user", kFixtureDate, "sel_nf", session([](Session& s) { s.userCode = 102; }), params},
        {"another company", kFixtureDate, "sel_nf", session([](Session& s) { s.company = 7; }), params},
        {"another establishment", kFixtureDate, "sel_nf", session([](Session& s) { s.establishment = 5281; }),
         params},
        {"another server name", kFixtureDate, "sel_nf", session([](Session& s) { s.serverName = "SRV2"; }),
         params},
        {"another login", kFixtureDate, "sel_nf", session([](Session& s) { s.login = "admin2"; }), params},
        {"another value", kFixtureDate, "sel_nf", base, {{"comando", "sel_nf"}, {"A", "1"}, {"B", "3"}}},
        {"keys in another order", kFixtureDate, "sel_nf", base, {{"comando", "sel_nf"}, {"B", "2"}, {"A", "1"}}},
        {"a key spelled otherwise", kFixtureDate, "sel_nf", base, {{"comando", "sel_nf"}, {"a", "1"}, {"B", "2"}}},
        {"a key more", kFixtureDate, "sel_nf", base, {{"comando", "sel_nf"}, {"A", "1"}, {"B", "2"}, {"C", ""}}},
        {"a value holding what joins the parts", kFixtureDate, "sel_nf", base,
         {{"comando", "sel_nf"}, {"A", "1" + std::string("1:B1:2")}}},
        {"the command key in another case", kFixtureDate, "sel_nf", base,
         {{"COMANDO", "sel_nf"}, {"A", "1"}, {"B", "2"}}},
    };
    std::set<std::string> keys{reference};
    for (const Variant& v : variants)
        EXPECT_TRUE(keys.insert(replyKey(v.day, v.command, v.session, requestOf(v.params))).second) << v.what;
    EXPECT_EQ(replyKey(kFixtureDate, "sel_nf", base, requestOf(params)), reference);
}

std::shared_ptr<const Reply> replyOf(std::string body) {
    return std::make_shared<const Reply>(Reply{std::move(body), "1", ""});
}

TEST(ReplyCache, ServesAReplyOnlyAtTheGenerationItWasComputedAt) {
    ReplyCache cache;
    cache.keep("k", 5, replyOf("<a/>"));
    ASSERT_NE(cache.find("k", 5), nullptr);
    EXPECT_EQ(cache.find("k", 5)->body, "<a/>");
    EXPECT_EQ(cache.find("k", 6), nullptr);
    EXPECT_EQ(cache.find("other", 5), nullptr);

    // A reply computed before a later one was kept does not replace it.
    cache.keep("k", 6, replyOf("<b/>"));
    cache.keep("k", 5, replyOf("<a/>"));
    ASSERT_NE(cache.find("k", 6), nullptr);
    EXPECT_EQ(cache.find("k", 6)->body, "<b/>");
    EXPECT_EQ(cache.size(), 1u);
}

TEST(ReplyCache, MemoryStaysWithinItsBoundAndTooLargeRepliesAreNotKept) {
    constexpr std::size_t kBound = 1u << 20;
    ReplyCache cache(kBound);
    cache.keep("huge", 1, replyOf(std::string(kBound, 'x')));
    EXPECT_EQ(cache.find("huge", 1), nullptr);
    EXPECT_EQ(cache.bytes(), 0u);

    for (int i = 0; i < 2000; ++i)
        cache.keep("reply " + std::to_string(i), 1 + i / 500, replyOf(std::string(4000, 'y')));
    EXPECT_LE(cache.bytes(), kBound);
    EXPECT_GT(cache.size(), 0u);
    EXPECT_NE(cache.find("reply 1999", 4), nullptr) << "the newest reply is kept";
}

// ---- the dispatcher around a command of its own --------------------------------------------------

// A change committed on its own: a row more in a table of the test's.
constexpr std::string_view kScratchRow = "CREATE TABLE IF NOT EXISTS scratch (x); INSERT INTO scratch VALUES (1);";

// A kept command whose handler counts its calls and can write or refuse while it runs; beside the
// store, a connection of another program on the same file.
class KeptCommandDispatch : public ::testing::Test {
protected:
    KeptCommandDispatch()
        : store_(dir_.path() / "zalt.db"), outside_(dir_.path() / "zalt.db"), log_([](std::string_view) {}),
          dispatcher_(registry_, sessions_, store_, log_, settings_) {
        settings_.fixedDate = kFixtureDate;
        registry_.add({"sel_teste",
                       [this](const Request&, const Session*, Store& store) {
                           ++calls_;
                           if (duringCall_) duringCall_(store);
                           return Reply{"<reply " + std::to_string(calls_) + "/>", "1 linha", ""};
                       },
                       Access::Session,
                       {}});
        registry_.keepReplies({"sel_teste"});
        addBareUser(dir_.path() / "zalt.db", 101, 100, "admin");
        addBareUser(dir_.path() / "zalt.db", 102, 100, "outro");
        token_ = sessions_.create(Session{101, 100, 100, "SRV", "admin"}, "hash");
    }
    // The reply to sel_teste; `variant` makes a request of its own, kept apart from the others.
    std::string ask(const std::string& variant = "") {
        Request::Params params{{"comando", "sel_teste"}};
        if (!variant.empty()) params.emplace_back("caso", variant);
        return dispatcher_.dispatch(Request(std::move(params), token_)).served().body;
    }

    TempDir dir_;
    Store store_;
    Connection outside_;
    SessionManager sessions_{store_};
    CommandRegistry registry_;
    ServerSettings settings_;
    AccessLog log_;
    Dispatcher dispatcher_;
    std::string token_;
    int calls_ = 0;
    std::function<void(Store&)> duringCall_;
};

// Whoever commits, a reply computed while the commit lands is not served again (it may predate the
// commit), a reply kept afterwards is served while nothing else commits, and the next commit ends it.
TEST_F(KeptCommandDispatch, AnyCommitEndsTheRepliesKeptBeforeIt) {
    struct Committer {
        const char* who;
        std::function<void(Store&)> commit;
    };
    const Committer committers[] = {
        {"a write of this server", [](Store& s) { s.write([](Connection& c) { c.executeScript(kScratchRow); }); }},
        {"another program's connection", [this](Store&) { outside_.executeScript(kScratchRow); }},
        {"the serving thread's own connection", [](Store& s) { s.connection().executeScript(kScratchRow); }},
    };
    for (const Committer& c : committers) {
        SCOPED_TRACE(c.who);
        duringCall_ = c.commit;
        const std::string during = ask(c.who);
        duringCall_ = nullptr;
        const std::string kept = ask(c.who);
        EXPECT_NE(kept, during) << "computed while a commit landed: not served again";
        const int calls = calls_;
        EXPECT_EQ(ask(c.who), kept) << "nothing committed since";
        EXPECT_EQ(calls_, calls);

        c.commit(store_);
        EXPECT_NE(ask(c.who), kept) << "committed since";
        EXPECT_EQ(calls_, calls + 1);
    }
}

// Runs the calls it is given one after another on one thread of its own, which keeps its own
// connection of the store throughout, as an event loop does.
class OtherThread {
public:
    OtherThread() : thread_([this] { serve(); }) {}
    ~OtherThread() {
        post({});
        thread_.join();
    }
    std::string run(std::function<std::string()> f) {
        std::packaged_task<std::string()> task(std::move(f));
        auto result = task.get_future();
        post(std::move(task));
        return result.get();
    }

private:
    void post(std::packaged_task<std::string()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    void serve() {
        for (;;) {
            std::packaged_task<std::string()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (!task.valid()) return; // the destructor's empty task
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<std::string()>> tasks_;
    std::thread thread_;
};

// Every thread asks its own connection whether anything has committed: a commit is seen by whichever
// thread serves next, one that served before the commit as well as one that never served before.
TEST_F(KeptCommandDispatch, ACommitIsSeenByEveryThreadThatServes) {
    OtherThread loop;
    const auto askThere = [this](OtherThread& t) { return t.run([this] { return ask(); }); };
    ask();
    const std::string kept = askThere(loop);
    const int calls = calls_;
    EXPECT_EQ(ask(), kept) << "the threads share what they keep";
    EXPECT_EQ(askThere(loop), kept);
    EXPECT_EQ(calls_, calls);

    outside_.executeScript(kScratchRow);
    const std::string seen = askThere(loop);
    EXPECT_NE(seen, kept) << "seen by a thread that served before";
    EXPECT_NE(ask(), kept) << "seen by the other one too";

    const std::string current = ask();
    outside_.executeScript(kScratchRow);
    OtherThread newcomer;
    EXPECT_NE(askThere(newcomer), current) << "seen by a thread that never served before";
}

// A kept reply is served as it is kept: the same reply, not a copy, for every request it answers.
TEST_F(KeptCommandDispatch, AKeptReplyIsServedItselfNotACopy) {
    const Request req({{"comando", "sel_teste"}}, token_);
    const Dispatcher::Outcome first = dispatcher_.dispatch(req);
    const Dispatcher::Outcome second = dispatcher_.dispatch(req);
    ASSERT_TRUE(first.kept && second.kept);
    EXPECT_EQ(second.kept, first.kept);
    EXPECT_EQ(second.served().body, "<reply 1/>");
    EXPECT_EQ(calls_, 1);
}

TEST_F(KeptCommandDispatch, RefusalsAreNotKept) {
    duringCall_ = [](Store&) { throw Refused("Tente de novo."); };
    EXPECT_NE(ask().find("Tente de novo."), std::string::npos);
    duringCall_ = nullptr;
    EXPECT_EQ(ask(), "<reply 2/>");
    EXPECT_EQ(ask(), "<reply 2/>");
    EXPECT_EQ(calls_, 2);
}

// Where the next run of a command goes is decided by how long its handler took: a kept reply or a
// refusal before the handler must not count as a run, or a heavy command would look quick.
TEST_F(KeptCommandDispatch, OnlyARunOfTheHandlerCountsAsOne) {
    const auto ran = [&](const std::string& token) {
        return dispatcher_.dispatch(Request({{"comando", "sel_teste"}}, token)).handlerRan;
    };
    EXPECT_TRUE(ran(token_)) << "computed";
    EXPECT_FALSE(ran(token_)) << "kept";
    EXPECT_FALSE(ran("no-such-session")) << "refused before the handler";
    store_.write([](Connection& c) { c.prepare("CREATE TABLE IF NOT EXISTS scratch (x)").execute(); });
    duringCall_ = [](Store&) { throw Refused("Tente de novo."); };
    EXPECT_TRUE(ran(token_)) << "refused by the handler";
    EXPECT_FALSE(dispatcher_.dispatch(Request({{"comando", "sel_nada"}}, token_)).handlerRan) << "unknown";
    EXPECT_EQ(calls_, 2);
}

// The server keeps a request whose reply is kept on the loop that read it: the answer must match
// what dispatch() then does.
TEST_F(KeptCommandDispatch, KnowsAKeptReplyBeforeServingIt) {
    const Request mine({{"comando", "sel_teste"}}, token_);
    EXPECT_FALSE(dispatcher_.hasKeptReply(mine)) << "nothing kept yet";
    ask();
    EXPECT_TRUE(dispatcher_.hasKeptReply(mine));
    const std::string other = sessions_.create(Session{102, 100, 100, "SRV", "outro"}, "hash");
    EXPECT_FALSE(dispatcher_.hasKeptReply(Request({{"comando", "sel_teste"}}, other))) << "another user";
    EXPECT_FALSE(dispatcher_.hasKeptReply(Request({{"comando", "sel_teste"}}, "no-such-session")));
    store_.write([](Connection& c) { c.prepare("CREATE TABLE IF NOT EXISTS scratch (x)").execute(); });
    EXPECT_FALSE(dispatcher_.hasKeptReply(mine)) << "a write committed since";
    EXPECT_EQ(calls_, 1);
}

// The server asks before it places a request: a database that cannot be asked (here, a thread
// inside a transaction of its own) makes the answer "no", and dispatch() reports the failure instead
// of serving what it kept.
TEST_F(KeptCommandDispatch, KnowingAKeptReplyNeverThrows) {
    ask();
    const Request mine({{"comando", "sel_teste"}}, token_);
    Transaction open(store_.connection(), Transaction::Kind::Read);
    bool kept = true;
    EXPECT_NO_THROW(kept = dispatcher_.hasKeptReply(mine));
    EXPECT_FALSE(kept);
    EXPECT_EQ(dispatcher_.dispatch(mine).served().body, refusalReply("sel_teste", kInternalErrorText).body);
}

// Another process commits over and over while several threads serve a kept read of what it writes.
// A request that begins after a commit has returned never gets the data from before it, whether its
// reply is computed or kept, and whichever thread serves it: also one that arrives while a commit is
// being published, or while another thread computes the reply that the commit makes stale.
TEST_F(KeptCommandDispatch, NoReadAfterACommitShowsTheDataBeforeIt) {
    outside_.executeScript("CREATE TABLE counter (v INTEGER); INSERT INTO counter VALUES (0);");
    registry_.add({"sel_contador",
                   [](const Request&, const Session*, Store& store) {
                       auto st = store.connection().prepare("SELECT v FROM counter");
                       if (!st.step()) throw Refused("sem contador");
                       return Reply{std::to_string(st.integer(0)), "1 linha", ""};
                   },
                   Access::Session,
                   {}});
    registry_.keepReplies({"sel_contador"});

    constexpr std::int64_t kCommits = 3000;
    constexpr int kThreads = 6;
    OutsideCounter counter(dir_.path() / "zalt.db", dir_.path() / "returned", kCommits);
    std::atomic<int> served{0}, kept{0}, stale{0}, failed{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            const Request req({{"comando", "sel_contador"}}, token_);
            for (bool last = false; !last && std::chrono::steady_clock::now() < deadline;) {
                const std::int64_t returned = counter.returned();
                last = returned == kCommits;
                const Dispatcher::Outcome o = dispatcher_.dispatch(req);
                const std::string& body = o.served().body;
                std::int64_t shown = -1;
                if (std::from_chars(body.data(), body.data() + body.size(), shown).ec != std::errc()) {
                    ++failed;
                    continue;
                }
                ++served;
                if (o.kept && !o.handlerRan) ++kept;
                if (shown < returned) ++stale;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter.wait(), 0);
    EXPECT_EQ(counter.returned(), kCommits) << "the other process counted to the end in time";
    EXPECT_EQ(stale, 0) << "of " << served << " reads";
    EXPECT_EQ(failed, 0);
    EXPECT_GT(kept, 0) << "kept replies were served between the commits";
}

// ---- through the server -------------------------------------------------------------------------

class BackendReplyCacheTest : public BackendEmissionTest {
protected:
    // The reply the command gives right now, computed by a dispatcher that keeps nothing.
    std::string computedNow(const TestClient& cl, const Keys& keys) {
        AccessLog quiet([](std::string_view) {});
        const Dispatcher fresh(server().registry(), server().sessions(), store(), quiet, server().settings(), 0);
        return fresh.dispatch(Request(Request::Params(keys.begin(), keys.end()), cl.cookie())).served().body;
    }

    Keys ordersList() { return {{"comando", "sel_ordem_fatu"}, {"ID_ETB_ZALT", etb()}, {"ServerName", serverName()}}; }

    // A receivable of company 100 without a slip number.
    std::pair<std::string, std::string> receivable() {
        auto st = store().connection().prepare(
            "SELECT establishment_id, control_number FROM finance_documents WHERE company_code = 100"
            " AND control_number IS NOT NULL AND slip_number IS NULL AND portfolio_id = ? ORDER BY document_id LIMIT 1");
        st.bind(1, demoPortfolioCnab57(100));
        EXPECT_TRUE(st.step());
        return {std::to_string(st.integer(0)), std::to_string(st.integer(1))};
    }
    Keys slips() {
        return {{"comando", "sel_boleto"},  {"ID_EMP_ZALT", company()},  {"ID_PES_CLI", ""},
                {"ID_ETB_ZALT", ""},        {"ID_CRT_COB", std::to_string(demoPortfolioCnab57(100))},
                {"DT_VNC_DE", ""},          {"DT_VNC_ATE", ""},          {"DT_EMS_DE", ""},
                {"DT_EMS_ATE", ""},         {"ID_PES_USU", userCode()},  {"IC_INC_CAR", "S"},
                {"ServerName", serverName()}};
    }
    Keys cheque(const char* command) {
        return {{"comando", command},       {"ID_EMP_ZALT", company()}, {"ID_ETB_ZALT", etb()},
                {"Id_Pes_Ban", "9001"},     {"Cd_Age_Ban", "3321-9"},   {"Nr_Ccor", "45012"},
                {"Nr_Che", "850001"},       {"Nr_Ser", "A"},            {"ServerName", serverName()}};
    }
    Keys recordCheque() {
        return {{"comando", "adiciona_controle_cheque_emitido"},
                {"ID_EMP_ZALT", company()}, {"ID_ETB_ZALT", etb()},   {"UserCode", userCode()},
                {"ID_PES_BAN", "9001"},     {"CD_AGE_BAN", "3321-9"}, {"NR_CCOR", "45012"},
                {"NR_CHE", "850001"},       {"NR_SER", "A"},          {"VL_CH", "1.234,56"},
                {"DC_FAV", "FORNECEDOR"},   {"DT_DEP", "05/03/2010"}, {"DC_OBS", ""},
                {"ServerName", serverName()}};
    }
};

// Each command that changes data, then each read it changes: the read served afterwards is the one
// computed now, not the one kept before the write.
TEST_F(BackendReplyCacheTest, AReadAfterACommittedWriteGivesTheNewData) {
    struct Case {
        const char* what;
        std::function<std::pair<Keys, Keys>()> make; // {read, write}
    };
    const std::string mala = "MALA DIRETA DE NATAL";
    const Case cases[] = {
        {"SP_GERA_NF / sel_ordem_fatu",
         [this] {
             return std::pair{this->ordersList(), geraNfKeys(this->client(), std::to_string(this->makeOrder()))};
         }},
        {"SP_GERA_NF / SEL_NF",
         [this] {
             // The NF the next generation issues: one number past the last one of the series.
             const Generated last = this->generate(this->makeOrder());
             const std::string next = std::to_string(std::stoll(last.number) + 1);
             return std::pair{Keys{{"comando", "SEL_NF"}, {"ID_ETB_ZALT", this->etb()}, {"ID_NF_TORVO", next},
                                   {"CD_SER_NF", last.series}, {"ServerName", this->serverName()}},
                              geraNfKeys(this->client(), std::to_string(this->makeOrder()))};
         }},
        {"sp_can_nf / sel_ordem_fatu",
         [this] {
             const Generated g = this->generate(this->makeOrder());
             return std::pair{this->ordersList(),
                              canNfKeys(this->client(), g.number, g.series, std::to_string(this->seed_.reason), "C")};
         }},
        {"sp_can_nf / sel_gera_nf",
         [this] {
             const Generated g = this->generate(this->makeOrder());
             return std::pair{selGeraNfKeys(this->client(), g.number, g.series),
                              canNfKeys(this->client(), g.number, g.series, std::to_string(this->seed_.reason), "S")};
         }},
        {"sp_can_oft / sel_ordem_fatu",
         [this] {
             return std::pair{this->ordersList(), Keys{{"comando", "sp_can_oft"},
                                                   {"id_etb_zalt", this->etb()},
                                                   {"id_ord_fat", std::to_string(this->makeOrder())},
                                                   {"id_ord_crg", std::to_string(this->seed_.loadOrder)},
                                                   {"ServerName", this->serverName()}}};
         }},
        {"MANUTENCAO_OFT / sel_ordem_fatu",
         [this] {
             return std::pair{this->ordersList(), Keys{{"COMANDO", "MANUTENCAO_OFT"},
                                                   {"ID_ETB_ZALT", this->etb()},
                                                   {"ID_ORD_FAT", std::to_string(this->makeOrder())},
                                                   {"ServerName", this->serverName()},
                                                   {"DC_OBS", "Entregar pela manhã"},
                                                   {"QT_ESP", "3,000"},
                                                   {"PESO_BRU", "10,5"},
                                                   {"PESO_LIQ", "9"}}};
         }},
        {"adiciona_controle_cheque_emitido / seleciona_um_controle_cheque_emitido",
         [this] {
             return std::pair{this->cheque("seleciona_um_controle_cheque_emitido"), this->recordCheque()};
         }},
        {"altera_docto_rec / sel_boleto",
         [this] {
             const auto [etb, control] = this->receivable();
             return std::pair{this->slips(), Keys{{"comando", "altera_docto_rec"}, {"ID_ETB", etb}, {"ID_NR_CTL", control},
                                              {"ServerName", this->serverName()}, {"NR_BOL_BANC", "4711"}}};
         }},
        {"insere_car_rec / sel_boleto",
         [this] {
             const auto [etb, control] = this->receivable();
             return std::pair{this->slips(),
                              Keys{{"comando", "insere_car_rec"}, {"ID_EMP_ZALT", this->company()}, {"ID_ETB", etb},
                                   {"ID_NR_CTL", control}, {"ID_CRT_COB", std::to_string(demoPortfolioCnab57(100))},
                                   {"NR_BOL_BANC", "4712"}, {"ID_PES_USU", this->userCode()},
                                   {"ServerName", this->serverName()}}};
         }},
        {"exclui_etiquetas / sel_etiquetas",
         [this, mala] {
             return std::pair{Keys{{"comando", "sel_etiquetas"}, {"ID_EMP_ZALT", this->company()}, {"sDc_Mot_Imp", mala},
                                   {"nSeq_De", ""}, {"nSeq_Ate", ""}, {"ServerName", this->serverName()}},
                              Keys{{"comando", "exclui_etiquetas"}, {"ID_EMP_ZALT", this->company()}, {"nSeq_De", "1"},
                                   {"nSeq_Ate", "5"}, {"nId_Motivo", mala}, {"ServerName", this->serverName()}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [read, write] = c.make();
        const std::string before = get(read)->body;
        ASSERT_EQ(get(read)->body, before) << "served again unchanged";
        ASSERT_EQ(before, computedNow(client(), read));

        const auto written = get(write);
        ASSERT_TRUE(written->parsed) << written->body;

        const std::string after = get(read)->body;
        EXPECT_NE(after, before) << "the write changes this read: " << written->body;
        EXPECT_EQ(after, computedNow(client(), read));
    }
}

// Another program commits to the same file (the business system's other modules, an import, an
// administrator's sqlite3) and nothing is written through the server: the next read of each command
// that shows the data changed is computed anew. One test per kind of data.
class BackendOutsideCommitTest : public BackendReplyCacheTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BackendOutsideCommitTest, IsSeenByTheNextRead) {
    struct Case {
        std::string kind;
        std::function<std::pair<std::vector<Keys>, std::function<void(Connection&)>>()> make; // {reads, commit}
    };
    const auto sql = [](std::string text) -> std::function<void(Connection&)> {
        return [text](Connection& c) { c.executeScript(text); };
    };
    const Keys labelReasons{{"comando", "sel_motivos"}, {"ID_EMP_ZALT", "100"}, {"ServerName", serverName()},
                            {"sIc_Ver_Eti", "C"}};
    const Keys labels{{"comando", "sel_etiquetas"}, {"ID_EMP_ZALT", "100"}, {"sDc_Mot_Imp", "MALA DIRETA DE NATAL"},
                      {"nSeq_De", ""}, {"nSeq_Ate", ""}, {"ServerName", serverName()}};
    const Keys duplicatas{{"comando", "sel_duplicata"}, {"ID_EMP_ZALT", "100"}, {"ID_TIP_DOC", "1,201,202,203,262,341,342,361"},
                          {"ID_PES_CLI", ""}, {"ID_ETB_ZALT", ""}, {"DT_VNC_DE", ""}, {"DT_VNC_ATE", ""},
                          {"DT_EMS_DE", ""}, {"DT_EMS_ATE", ""}, {"ID_PES_USU", userCode()},
                          {"ServerName", serverName()}};
    const Case cases[] = {
        {"EstablishmentRenamed",
         [&] {
             return std::pair{
                 std::vector<Keys>{
                     {{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", etb()}, {"ServerName", serverName()}},
                     {{"comando", "sel_filiais"}, {"ID_EMP_ZALT", "100"}, {"UserCode", userCode()},
                      {"ServerName", serverName()}},
                     {{"comando", "sel_filiais_remetente"}, {"ID_EMP_ZALT", "100"}, {"nId_Pes_Usu", userCode()},
                      {"ServerName", serverName()}},
                     {{"comando", "sel_dados_remetente"}, {"nId_Emp_Zalt", "100"}, {"nId_Etb_Zalt", "100"},
                      {"ServerName", serverName()}},
                     ordersList()},
                 sql("UPDATE establishments SET branch_name = 'Matriz Renomeada', short_name = 'RENOMEADA',"
                     " legal_name = 'Razão Renomeada Ltda' WHERE company_code = 100 AND establishment_id = 100")};
         }},
        {"BillingOrderCreated",
         [&] {
             const std::function<void(Connection&)> create = [this](Connection& c) {
                 Transaction tx(c);
                 test::makeOrder(c, seed_);
                 tx.commit();
             };
             return std::pair{std::vector<Keys>{ordersList()}, create};
         }},
        {"BillingOrderChanged",
         [&] {
             const std::string order = std::to_string(makeOrder());
             return std::pair{
                 std::vector<Keys>{ordersList(),
                                   {{"comando", "sel_impr_ordem_fatu"}, {"ID_ETB_ZALT", etb()}, {"ID_ORD_FAT", order},
                                    {"ServerName", serverName()}}},
                 sql("BEGIN; UPDATE billing_orders SET notes = 'Alterada por fora' WHERE order_id = " + order +
                     "; UPDATE billing_order_installments SET amount = amount + 1 WHERE order_id = " + order +
                     "; COMMIT;")};
         }},
        {"FinancialDocumentsChanged",
         [&] {
             return std::pair{std::vector<Keys>{duplicatas, slips()},
                              sql("UPDATE finance_documents SET amount = amount + 100 WHERE company_code = 100")};
         }},
        {"LabelsChanged",
         [&] {
             return std::pair{std::vector<Keys>{labels},
                              sql("UPDATE labels SET name = name || ' (corrigido)' WHERE reason_id IN"
                                  " (SELECT reason_id FROM label_reasons WHERE company_code = 100)")};
         }},
        {"LabelReasonAdded",
         [&] {
             return std::pair{std::vector<Keys>{labelReasons},
                              sql("INSERT INTO label_reasons (company_code, kind, description)"
                                  " VALUES (100, 'C', 'CARTÕES DE ANO NOVO')")};
         }},
    };
    const auto c = std::find_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.kind == GetParam(); });
    ASSERT_NE(c, std::end(cases));
    const auto [reads, commit] = c->make();
    std::vector<std::string> before;
    for (const Keys& read : reads) {
        before.push_back(get(read)->body);
        ASSERT_EQ(get(read)->body, before.back()) << "served again unchanged: " << read[0].second;
        ASSERT_EQ(before.back(), computedNow(client(), read));
    }

    Connection outside(databasePath());
    commit(outside);

    for (std::size_t i = 0; i < reads.size(); ++i) {
        const std::string after = get(reads[i])->body;
        EXPECT_NE(after, before[i]) << "the commit changes " << reads[i][0].second;
        EXPECT_EQ(after, computedNow(client(), reads[i])) << reads[i][0].second;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackendOutsideCommitTest,
                         ::testing::Values("EstablishmentRenamed", "BillingOrderCreated", "BillingOrderChanged",
                                           "FinancialDocumentsChanged", "LabelsChanged", "LabelReasonAdded"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A second server process on the same file: what either writes, the other's next read shows.
TEST_F(BackendReplyCacheTest, ASecondServerOnTheSameFileWritesAndTheFirstReadsFresh) {
    const Generated last = generate(makeOrder());
    const std::int64_t invoicedThere = makeOrder();
    const std::int64_t invoicedHere = makeOrder();
    ServerProcess second(databasePath());
    const int port = second.waitForPort();
    ASSERT_GT(port, 0) << second.errors();
    TestClient there(port);
    ASSERT_TRUE(there.loginAs(100, "admin", "zalt-admin"));

    // This server's kept list and the NF the next generation issues (none yet), then a generation
    // through the other one.
    const Keys reads[] = {ordersList(),
                          {{"comando", "SEL_NF"}, {"ID_ETB_ZALT", etb()},
                           {"ID_NF_TORVO", std::to_string(std::stoll(last.number) + 1)},
                           {"CD_SER_NF", last.series}, {"ServerName", serverName()}}};
    std::vector<std::string> before;
    for (const Keys& read : reads) {
        before.push_back(get(read)->body);
        ASSERT_EQ(get(read)->body, before.back());
    }
    const auto generatedThere = there.get(geraNfKeys(there, std::to_string(invoicedThere)));
    ASSERT_EQ(statusOf(*generatedThere), "OK") << generatedThere->body;
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        const std::string after = get(reads[i])->body;
        EXPECT_NE(after, before[i]) << reads[i][0].second;
        EXPECT_EQ(after, computedNow(client(), reads[i])) << reads[i][0].second;
    }

    // And the other way round: the other server's kept list, then a generation through this one.
    const Keys theirList{{"comando", "sel_ordem_fatu"}, {"ID_ETB_ZALT", there.etb()}, {"ServerName", there.serverName()}};
    const std::string theirs = there.get(theirList)->body;
    ASSERT_EQ(there.get(theirList)->body, theirs);
    const auto generatedHere = get(geraNfKeys(client(), std::to_string(invoicedHere)));
    ASSERT_EQ(statusOf(*generatedHere), "OK") << generatedHere->body;
    const std::string theirsAfter = there.get(theirList)->body;
    EXPECT_NE(theirsAfter, theirs);
    EXPECT_EQ(theirsAfter, get(ordersList())->body);
}

// Another process holds a write transaction open: a kept read and a read computed anew both answer at
// once with what was committed before (in WAL a reader does not wait for a writer, and neither may
// the server's check for commits), and the write shows once it commits.
TEST_F(BackendReplyCacheTest, AWriterHoldingOnStallsNoRead) {
    const Keys company{{"comando", "sel_dados_empresa"}, {"Id_Etb_Zalt", etb()}, {"ServerName", serverName()}};
    const Keys branches{{"comando", "sel_filiais"}, {"ID_EMP_ZALT", "100"}, {"UserCode", userCode()},
                        {"ServerName", serverName()}};
    const std::string companyBefore = get(company)->body;
    ASSERT_EQ(get(company)->body, companyBefore);
    const std::string branchesBefore = computedNow(client(), branches);

    SqlProcess other(databasePath());
    ASSERT_EQ(other.run("BEGIN IMMEDIATE; UPDATE establishments SET branch_name = 'Matriz Renomeada',"
                        " short_name = 'RENOMEADA' WHERE company_code = 100 AND establishment_id = 100;"),
              "ok");
    // The server's busy timeout is 10 s: a read that waited for the writer would take that long.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(company)->body, companyBefore) << "kept";
    EXPECT_EQ(get(branches)->body, branchesBefore) << "computed while the write is open";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    ASSERT_EQ(other.run("COMMIT"), "ok");
    const std::string companyAfter = get(company)->body;
    EXPECT_NE(companyAfter, companyBefore);
    EXPECT_EQ(companyAfter, computedNow(client(), company));
    const std::string branchesAfter = get(branches)->body;
    EXPECT_NE(branchesAfter, branchesBefore);
    EXPECT_EQ(branchesAfter, computedNow(client(), branches));
}

// The session is checked before a kept reply is served: another cookie, no cookie, or keys that do
// not match the session get the refusal, never the kept reply.
TEST_F(BackendReplyCacheTest, SessionChecksComeBeforeAKeptReply) {
    const Keys keys = ordersList();
    ASSERT_NE(rowCount(*get(keys)), 0u);

    auto stranger = newClient();
    const auto noSession = stranger->get(keys);
    EXPECT_EQ(statusOf(*noSession), kNoSessionText);

    ASSERT_TRUE(stranger->loginAs(100, "filial5281", "zalt-filial"));
    const auto mismatch = stranger->get(keys);
    EXPECT_EQ(statusOf(*mismatch), kSessionMismatchText);
}

// A right taken away counts at once, also for a reply kept while the user held it.
TEST_F(BackendReplyCacheTest, RightsAreCheckedBeforeAKeptReply) {
    const Generated g = generate(makeOrder());
    const Keys keys = selGeraNfKeys(client(), g.number, g.series);
    const std::string before = get(keys)->body;
    ASSERT_EQ(statusOf(*get(keys)), "OK") << before;

    store().connection()
        .prepare("DELETE FROM user_rights WHERE user_code = ? AND transaction_code IN ('EMI001', 'EMI002')")
        .bindAll(static_cast<std::int64_t>(std::stoll(userCode())))
        .execute();
    EXPECT_EQ(statusOf(*get(keys)), noRightText("EMI001"));
}

// Several sessions send the very same request in turn: each gets its own data.
TEST_F(BackendReplyCacheTest, RepliesNeverCrossCompaniesOrUsers) {
    struct Login {
        std::int64_t company;
        const char* user;
        const char* password;
    };
    const Login logins[] = {{100, "admin", "zalt-admin"},
                            {100, "filial5281", "zalt-filial"},
                            {100, "consulta", "zalt-consulta"},
                            {7, "admin", "zalt-admin"}};
    std::vector<std::unique_ptr<TestClient>> clients;
    for (const Login& l : logins) {
        clients.push_back(newClient());
        ASSERT_TRUE(clients.back()->loginAs(l.company, l.user, l.password)) << l.company << "/" << l.user;
    }
    ASSERT_EQ(clients[0]->serverName(), clients[3]->serverName());

    // Requests whose keys name nothing of the session but the server: the same bytes from everyone.
    const Keys shared[] = {
        {{"comando", "SEL_SERIE_NF"}, {"ServerName", clients[0]->serverName()}},
        {{"comando", "sel_dados_etq"}, {"nIdEtbZalt", "100"}, {"nIdPais", ""}, {"nIdOrd", "CEP"},
         {"ServerName", clients[0]->serverName()}},
    };
    for (const Keys& keys : shared) {
        SCOPED_TRACE(keys[0].second);
        std::set<std::string> distinct;
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < clients.size(); ++i) {
                const std::string body = clients[i]->get(keys)->body;
                EXPECT_EQ(body, computedNow(*clients[i], keys)) << logins[i].company << "/" << logins[i].user;
                distinct.insert(body);
            }
        EXPECT_GT(distinct.size(), 1u) << "the sessions see different data";
    }

    // The same user's request in each session: the user's own branches only.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Keys branches{{"comando", "sel_filiais"},
                            {"ID_EMP_ZALT", clients[i]->company()},
                            {"UserCode", clients[i]->userCode()},
                            {"ServerName", clients[i]->serverName()}};
        clients[i]->get(branches);
        EXPECT_EQ(clients[i]->get(branches)->body, computedNow(*clients[i], branches)) << logins[i].user;
    }
}

} // namespace
} // namespace zalt::backend::test
