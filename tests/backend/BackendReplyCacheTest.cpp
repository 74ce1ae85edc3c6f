// Replies of read commands kept and served again: the key, the memory bound, a read after each
// write that changes it, and replies never crossing sessions.

#include "BackendEmissionTestSupport.h"

#include "commands/Guards.h"
#include "demo/DemoBoleto.h"
#include "http/AccessLog.h"
#include "http/Dispatcher.h"
#include "http/ReplyCache.h"

#include <functional>
#include <set>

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

// A kept command whose handler counts its calls and can write or refuse while it runs.
class KeptCommandDispatch : public ::testing::Test {
protected:
    KeptCommandDispatch()
        : store_(dir_.path() / "zalt.db"), log_([](std::string_view) {}),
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
        token_ = sessions_.create(Session{101, 100, 100, "SRV", "admin"});
    }
    std::string ask() {
        return dispatcher_.dispatch(Request({{"comando", "sel_teste"}}, token_)).served().body;
    }

    TempDir dir_;
    Store store_;
    SessionManager sessions_;
    CommandRegistry registry_;
    ServerSettings settings_;
    AccessLog log_;
    Dispatcher dispatcher_;
    std::string token_;
    int calls_ = 0;
    std::function<void(Store&)> duringCall_;
};

TEST_F(KeptCommandDispatch, AReplyComputedWhileAWriteCommitsIsNotServedAgain) {
    duringCall_ = [](Store& store) {
        store.write([](Connection& c) { c.prepare("CREATE TABLE IF NOT EXISTS scratch (x)").execute(); });
    };
    EXPECT_EQ(ask(), "<reply 1/>");
    duringCall_ = nullptr;
    EXPECT_EQ(ask(), "<reply 2/>") << "the first reply may predate the write";
    EXPECT_EQ(ask(), "<reply 2/>") << "nothing written since the second";
    EXPECT_EQ(calls_, 2);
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
    const std::string other = sessions_.create(Session{102, 100, 100, "SRV", "outro"});
    EXPECT_FALSE(dispatcher_.hasKeptReply(Request({{"comando", "sel_teste"}}, other))) << "another user";
    EXPECT_FALSE(dispatcher_.hasKeptReply(Request({{"comando", "sel_teste"}}, "no-such-session")));
    store_.write([](Connection& c) { c.prepare("CREATE TABLE IF NOT EXISTS scratch (x)").execute(); });
    EXPECT_FALSE(dispatcher_.hasKeptReply(mine)) << "a write committed since";
    EXPECT_EQ(calls_, 1);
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

// A change that does not pass through the server's writes is not seen until one does: the replies
// really are kept, and any committed write, whatever it touched, ends them.
TEST_F(BackendReplyCacheTest, KeptRepliesLastUntilAWriteCommits) {
    const auto order = makeOrder();
    const std::string before = get(ordersList())->body;
    store().connection()
        .prepare("UPDATE billing_orders SET notes = 'Alterada por fora' WHERE order_id = ?")
        .bindAll(order)
        .execute();
    EXPECT_EQ(get(ordersList())->body, before);

    store().write([](Connection& c) { c.prepare("UPDATE billing_orders SET notes = notes WHERE 0").execute(); });
    const std::string after = get(ordersList())->body;
    EXPECT_NE(after.find("Alterada por fora"), std::string::npos);
    EXPECT_EQ(after, computedNow(client(), ordersList()));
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
