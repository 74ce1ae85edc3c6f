// The label commands against the real server on a copy of the demo database (date 25/12/2009).
#include "BackendServerFixture.h"

#include "commands/LabelCommands.h"
#include "commands/Registry.h"
#include "http/AccessLog.h"
#include "http/Dispatcher.h"
#include "store/Database.h"
#include "store/LabelStore.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace zalt::backend {
namespace {

using namespace test;
using ::testing::ElementsAre;

// The counts here are what the demo holds for company 100 under each reason; later assertions
// depend on them.
const std::string kMalaDireta = "MALA DIRETA DE NATAL"; // 35 labels of customers in the demo
const std::string kCatalogo = "CATÁLOGO 2010";          // 5 labels

class BackendLabels : public BackendLoggedInTest {
protected:
    // Empty bounds are sent as "", which sel_etiquetas reads as open ends.
    Keys etiquetas(const std::string& reason, const std::string& de = "", const std::string& ate = "") {
        return {{"comando", "sel_etiquetas"},
                {"ID_EMP_ZALT", company()},
                {"sDc_Mot_Imp", reason},
                {"nSeq_De", de},
                {"nSeq_Ate", ate},
                {"ServerName", serverName()}};
    }
    // Unlike the read, deletion requires both bounds (see DeletionRules).
    Keys exclui(const std::string& de, const std::string& ate, const std::string& reason) {
        return {
            {"comando", "exclui_etiquetas"}, {"ID_EMP_ZALT", company()},  {"nSeq_De", de}, {"nSeq_Ate", ate},
            {"nId_Motivo", reason},          {"ServerName", serverName()}};
    }
    // Builds sel_dados_etq with every filter present, empty unless given in more; if a key
    // repeats, the last value wins. nIdOrd defaults to "CEP".
    Keys dadosEtq(const std::string& branches, std::vector<std::pair<std::string, std::string>> more = {}) {
        Keys k{{"comando", "sel_dados_etq"}, {"nIdEtbZalt", branches}, {"nIdPais", ""}};
        const char* filters[] = {"nIdMatPro", "nCepDe",  "nCepAte", "dDtDe", "dDtAte",
                                 "nVlrDe",    "nVlrAte", "nQtDe",   "nQtAte"};
        for (const char* f : filters) {
            std::string v;
            for (auto& [key, value] : more)
                if (key == f) v = value;
            k.emplace_back(f, v);
        }
        std::string ordem = "CEP";
        for (auto& [key, value] : more) {
            if (key == "nIdOrd") ordem = value;
            // Each of nIdUf and nIdMun is inserted at index 3, right after nIdPais, so a later one
            // lands before an earlier: {nIdUf, nIdMun} are sent as nIdMun, nIdUf.
            if (key == "nIdUf" || key == "nIdMun") k.insert(k.begin() + 3, {key, value});
            // Index 2 is the nIdPais slot set up with "" above.
            if (key == "nIdPais") k[2].second = value;
        }
        k.emplace_back("nIdOrd", ordem);
        k.emplace_back("ServerName", serverName());
        return k;
    }
    std::vector<std::string> sequences(const HttpReply& r) {
        std::vector<std::string> out;
        for (pugi::xml_node n : rows(r))
            out.emplace_back(n.attribute("SEQUENCIAL").value());
        return out;
    }
    static std::vector<std::string> column(const HttpReply& r, const char* name) {
        std::vector<std::string> out;
        for (pugi::xml_node n : rows(r))
            out.emplace_back(n.attribute(name).value());
        return out;
    }
};

// Kind "C" and kind "F" list different reasons, each in name order. An empty, unknown, lower-case
// or quoted kind is refused rather than answered empty.
TEST_F(BackendLabels, ReasonsArePerCompanyAndKind) {
    auto c = get({{"comando", "sel_motivos"},
                  {"ID_EMP_ZALT", company()},
                  {"ServerName", serverName()},
                  {"sIc_Ver_Eti", "C"}});
    EXPECT_THAT(column(*c, "DC_MOT_IMP"), ElementsAre("CATÁLOGO 2010", "CONVITE FEIRA & EXPOSIÇÃO",
                                                      "MALA DIRETA DE NATAL", "PESQUISA DE SATISFAÇÃO"));
    auto f = get({{"comando", "sel_motivos"},
                  {"ID_EMP_ZALT", company()},
                  {"ServerName", serverName()},
                  {"sIc_Ver_Eti", "F"}});
    EXPECT_THAT(column(*f, "DC_MOT_IMP"), ElementsAre("COTAÇÃO DE PREÇOS", "DEVOLUÇÃO DE AMOSTRAS"));
    for (const char* kind : {"", "X", "c", "C'"}) {
        auto r = get({{"comando", "sel_motivos"},
                      {"ID_EMP_ZALT", company()},
                      {"ServerName", serverName()},
                      {"sIc_Ver_Eti", kind}});
        EXPECT_EQ(statusOf(*r), invalidValueText("sIc_Ver_Eti")) << kind;
    }
}

TEST_F(BackendLabels, LabelRecordShapeAndRanges) {
    // The demo's 35 labels of this reason, numbered from 1.
    auto all = get(etiquetas(kMalaDireta));
    ASSERT_EQ(rows(*all).size(), 35u);
    const pugi::xml_node first = rows(*all).front();
    EXPECT_THAT(attributeNames(first),
                ElementsAre("SEQUENCIAL", "CEP", "NOME", "CODIGO", "ENDERECO", "COMPLEMENTO", "BAIRRO",
                            "MUNICIPIO", "UF", "PAIS", "SOMENTE_ENDERECO", "NUMERO"));
    EXPECT_STREQ(first.attribute("SEQUENCIAL").value(), "1");
    EXPECT_STREQ(first.attribute("PAIS").value(), "Brasil");
    // ENDERECO is the street alone joined to the number with ", ".
    EXPECT_EQ(std::string(first.attribute("ENDERECO").value()),
              std::string(first.attribute("SOMENTE_ENDERECO").value()) + ", " +
                  first.attribute("NUMERO").value());

    struct Case {
        std::string de, ate;
        std::vector<std::string> expected;
    } cases[] = {
        {"7", "12", {"7", "8", "9", "10", "11", "12"}},
        {"007", "9", {"7", "8", "9"}},
        {"33", "", {"33", "34", "35"}},
        {"", "2", {"1", "2"}},
        {"2,5", "4,9", {"3", "4"}},
        {"12", "7", {}},
        {"36", "100000", {}},
    };
    // Bounds are read as Brazilian numbers: "007" is 7, and "2,5".."4,9" keeps only sequences 3
    // and 4. A first bound above the last, or a range past 35, gives no rows.
    for (const Case& c : cases)
        EXPECT_EQ(sequences(*get(etiquetas(kMalaDireta, c.de, c.ate))), c.expected) << c.de << ".." << c.ate;

    // The placeholder and unknown reasons list nothing; a reason text is matched exactly.
    for (const char* reason : {"--------", "mala direta de natal", "MALA DIRETA DE NATAL ", "' OR 1=1 --"})
        EXPECT_EQ(rowCount(*get(etiquetas(reason))), 0u) << reason;
    // Signs, blanks, dot thousands and more than one comma are refused as nSeq_De.
    for (const char* bad : {"1a", "-1", " 1", "1,2,3", ",", "1.000"}) {
        auto r = get(etiquetas(kMalaDireta, bad, "10"));
        EXPECT_EQ(statusOf(*r), invalidValueText("nSeq_De")) << bad;
    }
}

TEST_F(BackendLabels, SessionRulesHoldForEveryCommand) {
    const std::vector<Keys> requests = {
        etiquetas(kMalaDireta),
        exclui("1", "35", kMalaDireta),
        {{"comando", "sel_motivos"},
         {"ID_EMP_ZALT", company()},
         {"ServerName", serverName()},
         {"sIc_Ver_Eti", "C"}},
        {{"comando", "sel_filiais_remetente"},
         {"ID_EMP_ZALT", company()},
         {"nId_Pes_Usu", userCode()},
         {"ServerName", serverName()}},
        {{"comando", "sel_dados_remetente"},
         {"nId_Emp_Zalt", company()},
         {"nId_Etb_Zalt", "100"},
         {"ServerName", serverName()}},
        {{"comando", "sel_filias"},
         {"nId_Emp_Zalt", company()},
         {"nId_Pes_Usu", userCode()},
         {"ServerName", serverName()}},
        {{"comando", "sel_pais"}, {"ServerName", serverName()}},
        {{"comando", "sel_estado"}, {"Pais", "1"}, {"ServerName", serverName()}},
        {{"comando", "sel_cidade"}, {"Estado", "1"}, {"ServerName", serverName()}},
        dadosEtq("100"),
    };
    // The deletion is not run with the session, so the 35 labels stay for the check at the end.
    for (const Keys& k : requests) { // with the session: rows (the deletion is tried below only)
        if (k[0].second == "exclui_etiquetas") continue;
        auto r = get(k);
        EXPECT_TRUE(r->doc.select_node("xml/rs:data")) << k[0].second << " " << r->body;
    }
    // k is a copy, so the edits stay local. Commands without a company key change only ServerName,
    // and every request must still be refused as a mismatch.
    for (Keys k : requests) { // another company or another server name
        for (auto& [key, value] : k) {
            if (key == "ID_EMP_ZALT" || key == "nId_Emp_Zalt") value = "7";
            if (key == "ServerName") value = "ZALTSQL02";
        }
        EXPECT_EQ(statusOf(*get(k)), kSessionMismatchText) << k[0].second;
    }
    forgetCookie();
    for (const Keys& k : requests)
        EXPECT_EQ(statusOf(*get(k)), kNoSessionText) << k[0].second;
    // Nothing was deleted on the way.
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    EXPECT_EQ(rowCount(*get(etiquetas(kMalaDireta))), 35u);
}

TEST_F(BackendLabels, DeletionRules) {
    struct Case {
        std::string de, ate, reason;
        int deleted;
    } cases[] = {
        {"12", "7", kMalaDireta, 0},                                   // first above last: nothing
        {"1", "100", "--------", 0},                                   // the placeholder is no reason
        {"1", "100", "SEM MOTIVO", 0},                                 // unknown reason
        {"007", "12", kMalaDireta, 6},    {"7", "12", kMalaDireta, 0}, // already gone
        {"34", "100000", kMalaDireta, 2},
    };
    for (const Case& c : cases) {
        auto r = get(exclui(c.de, c.ate, c.reason));
        ASSERT_EQ(statusOf(*r), "OK") << r->body;
        EXPECT_EQ(element(*r).child("ETIQUETAS").attribute("QT_EXCLUIDAS").as_int(-1), c.deleted)
            << c.de << ".." << c.ate << " " << c.reason;
    }
    EXPECT_EQ(rowCount(*get(etiquetas(kMalaDireta))), 27u);
    EXPECT_EQ(rowCount(*get(etiquetas(kCatalogo))), 5u); // other reasons untouched

    // An empty bound on deletion is reported as a missing key, not read as an open end as in
    // sel_etiquetas.
    for (const auto& [de, ate, key] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"", "5", "nSeq_De"}, {"1", "", "nSeq_Ate"}}) {
        EXPECT_EQ(statusOf(*get(exclui(de, ate, kMalaDireta))), missingKeyText(key));
    }
    EXPECT_EQ(statusOf(*get(exclui("1;5", "9", kMalaDireta))), invalidValueText("nSeq_De"));

    // The same reason text of company 7 keeps all its labels.
    ASSERT_TRUE(loginAs(7, "admin", "zalt-admin"));
    EXPECT_EQ(rowCount(*get(etiquetas(kMalaDireta))), 35u);
}

TEST_F(BackendLabels, HousekeepingRemovesLabelsPastTheirLifetime) {
    // The demo files the labels of "PESQUISA DE SATISFAÇÃO" 20 days back: the first label command
    // of the day removes them.
    EXPECT_EQ(rowCount(*get(etiquetas("PESQUISA DE SATISFAÇÃO"))), 0u);

    const Date today = kFixtureDate;
    // The labels are inserted and purged in one write, and the number removed is returned from it.
    // Labels 2 and 3, 16 and 25 days old, go; label 1 at 15 days and label 4 from today stay.
    const int purged = store().write([&](Connection& c) {
        const std::int64_t reason = insertLabelReason(c, 100, "C", "TESTE DE PRAZO");
        const struct {
            int sequence;
            Date created;
        } labels[] = {{1, {2009, 12, 10}}, {2, {2009, 12, 9}}, {3, {2009, 11, 30}}, {4, today}};
        for (const auto& l : labels) {
            LabelRecord r;
            r.sequence = l.sequence;
            r.name = "Etiqueta " + std::to_string(l.sequence);
            insertLabel(c, reason, r, l.created);
        }
        return purgeExpiredLabels(c, today);
    });
    EXPECT_EQ(purged, 2); // 16 and 25 days old; 15 days old stays
    EXPECT_EQ(sequences(*get(etiquetas("TESTE DE PRAZO"))), (std::vector<std::string>{"1", "4"}));
}

// The day's housekeeping is a write: it runs before the first label read of the day answers, never
// inside that read, whose replies are kept. Each read on a command table of its own (so the
// housekeeping is due again), its handler watched for a commit while it runs.
TEST_F(BackendLabels, TheDaysHousekeepingRunsBeforeAKeptLabelReadNotInsideIt) {
    const Keys motivos{{"comando", "sel_motivos"},
                       {"ID_EMP_ZALT", company()},
                       {"ServerName", serverName()},
                       {"sIc_Ver_Eti", "C"}};
    // Counts labels older than what the housekeeping keeps; after a label command has run this
    // must be 0.
    const auto expiredLabels = [&] {
        return scalar(store().connection(), "SELECT COUNT(*) FROM labels WHERE created_on < '2009-12-10'");
    };
    // A log that discards every line, for the dispatcher built below.
    AccessLog quiet([](std::string_view) {});
    for (const Keys& keys : {motivos, etiquetas(kCatalogo)}) {
        const std::string& name = keys.front().second;
        // Each pass adds one expired label under a reason of its own, so there is always something
        // to purge before the command runs.
        store().write([&](Connection& c) {
            LabelRecord r;
            r.sequence = 900;
            r.name = "Etiqueta vencida";
            insertLabel(c, insertLabelReason(c, 100, "C", "VENCIDA " + name), r, Date{2009, 11, 30});
        });
        ASSERT_GT(expiredLabels(), 0) << name;

        // A fresh registry per command, holding only the real definition copied from
        // registerLabelCommands, so the watched handler is the only one reached.
        CommandRegistry registered, watched;
        registerLabelCommands(registered, server().settings());
        CommandDef def = *registered.find(name);
        bool wroteInside = false;
        // Wraps the real handler. Any commit made while it runs advances changeGeneration and sets
        // wroteInside.
        def.handler = [&wroteInside, inner = def.handler](const Request& req, const Session* s, Store& st) {
            const std::uint64_t before = st.changeGeneration();
            Reply reply = inner(req, s, st);
            wroteInside = st.changeGeneration() != before;
            return reply;
        };
        watched.add(std::move(def));
        // The reply of this command is marked as kept, which is the case under test.
        watched.keepReplies({name});
        // Built on the watched registry but the server's own sessions, store and settings, so the
        // fixture's cookie is accepted.
        Dispatcher dispatcher(watched, server().sessions(), store(), quiet, server().settings());

        const Dispatcher::Outcome out = dispatcher.dispatch(Request(keys, cookie()));
        const std::string& body = out.served().body;
        EXPECT_NE(body.find("<rs:data>"), std::string::npos) << name << ": " << body;
        EXPECT_FALSE(wroteInside) << name << ": the housekeeping wrote inside the read";
        // No expired label remains after dispatch while the handler made no commit, so the purge
        // ran during dispatch before the handler.
        EXPECT_EQ(expiredLabels(), 0) << name << ": answered before the housekeeping";
    }
}

TEST_F(BackendLabels, SenderBranchesAndSenderData) {
    auto f = get({{"comando", "sel_filiais_remetente"},
                  {"ID_EMP_ZALT", company()},
                  {"nId_Pes_Usu", userCode()},
                  {"ServerName", serverName()}});
    EXPECT_THAT(column(*f, "ID_ETB"), ::testing::Contains("100"));
    EXPECT_THAT(attributeNames(rows(*f).front()), ElementsAre("FILIAL", "ID_ETB"));
    // sel_filias must give the same FILIAL column, in the same order, as sel_filiais_remetente.
    EXPECT_EQ(column(*f, "FILIAL"), column(*get({{"comando", "sel_filias"},
                                                 {"nId_Emp_Zalt", company()},
                                                 {"nId_Pes_Usu", userCode()},
                                                 {"ServerName", serverName()}}),
                                           "FILIAL"));

    auto remetente = [&](const std::string& etb) {
        return get({{"comando", "sel_dados_remetente"},
                    {"nId_Emp_Zalt", company()},
                    {"nId_Etb_Zalt", etb},
                    {"ServerName", serverName()}});
    };
    auto r = remetente("100");
    ASSERT_EQ(rows(*r).size(), 1u);
    EXPECT_THAT(attributeNames(rows(*r).front()),
                ElementsAre("NOME", "ENDERECO", "NUMERO", "DESCRICAO", "BAIRRO", "MUNICIPIO", "UF", "CEP"));
    EXPECT_STREQ(rows(*r).front().attribute("ENDERECO").value(), "Rua Vergueiro");
    EXPECT_STREQ(rows(*r).front().attribute("NUMERO").value(), "2045");
    EXPECT_STREQ(rows(*r).front().attribute("CEP").value(), "04101-000");
    // Each of these must answer with zero rows rather than a refusal.
    for (const char* none :
         {"", "0", "701", "999999"}) // none chosen, placeholder, another company's, unknown
        EXPECT_EQ(rowCount(*remetente(none)), 0u) << none;
    // A non-numeric branch id is refused instead of being matched.
    EXPECT_EQ(statusOf(*remetente("1 OR 1=1")), invalidValueText("nId_Etb_Zalt"));
}

TEST_F(BackendLabels, BranchesAndSalesAreThoseTheUserMaySee) {
    // At company 100 the billing clerk sees the head office and Campinas, not Santos.
    const std::size_t todas = rowCount(*get(dadosEtq("100, 5281, 5282")));
    ASSERT_NE(rowCount(*get(dadosEtq("5282"))), 0u);
    ASSERT_TRUE(loginAs(100, "faturista", "zalt-faturista"));
    auto f = get({{"comando", "sel_filiais_remetente"},
                  {"ID_EMP_ZALT", company()},
                  {"nId_Pes_Usu", userCode()},
                  {"ServerName", serverName()}});
    // The clerk's branches are exactly 100 and 5281, in that order.
    EXPECT_THAT(column(*f, "ID_ETB"), ElementsAre("100", "5281"));
    EXPECT_THAT(column(*get({{"comando", "sel_filias"},
                             {"nId_Emp_Zalt", company()},
                             {"nId_Pes_Usu", userCode()},
                             {"ServerName", serverName()}}),
                       "ID_ETB"),
                ElementsAre("100", "5281"));
    // Santos (5282) had rows for admin, but none for the clerk.
    EXPECT_EQ(rowCount(*get(dadosEtq("5282"))), 0u);
    // The sender data too: only of a branch the user may see.
    for (const auto& [etb, linhas] :
         std::vector<std::pair<std::string, std::size_t>>{{"100", 1}, {"5281", 1}, {"5282", 0}})
        EXPECT_EQ(rowCount(*get({{"comando", "sel_dados_remetente"},
                                 {"nId_Emp_Zalt", company()},
                                 {"nId_Etb_Zalt", etb},
                                 {"ServerName", serverName()}})),
                  linhas)
            << etb;
    EXPECT_LE(rowCount(*get(dadosEtq("100, 5281, 5282"))), todas);
    // Listing 5282 adds nothing for the clerk: the three-branch request equals the two-branch one.
    EXPECT_EQ(rowCount(*get(dadosEtq("100, 5281, 5282"))), rowCount(*get(dadosEtq("100, 5281"))));
}

TEST_F(BackendLabels, CountriesStatesAndCities) {
    auto p = get({{"comando", "sel_pais"}, {"ServerName", serverName()}});
    EXPECT_THAT(column(*p, "NM_PAIS"), ElementsAre("Brasil"));
    EXPECT_THAT(attributeNames(rows(*p).front()), ElementsAre("NM_PAIS", "ID_PAIS"));
    auto e = get({{"comando", "sel_estado"},
                  {"Pais", rows(*p).front().attribute("ID_PAIS").value()},
                  {"ServerName", serverName()}});
    // A country's states come back as 27 rows. São Paulo's ID_UF then selects its cities.
    ASSERT_EQ(rows(*e).size(), 27u);
    std::string sp;
    for (pugi::xml_node n : rows(*e))
        if (std::string(n.attribute("NM_UF").value()) == "São Paulo") sp = n.attribute("ID_UF").value();
    ASSERT_FALSE(sp.empty());
    auto c = get({{"comando", "sel_cidade"}, {"Estado", sp}, {"ServerName", serverName()}});
    EXPECT_THAT(column(*c, "NM_MUN"), ::testing::Contains("São Paulo"));
    // An unknown country gives no rows, while an empty one is refused.
    EXPECT_EQ(rowCount(*get({{"comando", "sel_estado"}, {"Pais", "99"}, {"ServerName", serverName()}})), 0u);
    EXPECT_EQ(statusOf(*get({{"comando", "sel_estado"}, {"Pais", ""}, {"ServerName", serverName()}})),
              invalidValueText("Pais"));
    EXPECT_EQ(statusOf(*get({{"comando", "sel_cidade"}, {"Estado", "-1"}, {"ServerName", serverName()}})),
              invalidValueText("Estado"));
}

TEST_F(BackendLabels, SalesFilterNarrowsAndOrders) {
    auto all = get(dadosEtq("100, 5281, 5282"));
    ASSERT_GT(rows(*all).size(), 5u);
    EXPECT_THAT(attributeNames(rows(*all).front()),
                ElementsAre("CD_CEP", "NM_PES_CPL", "DC_LG_CPL", "NM_BRR", "SG_UF", "NM_MUN"));
    const auto ceps = column(*all, "CD_CEP");
    // The default order is CEP, so that column comes back sorted. With nIdOrd "NOME" the names are
    // sorted and the row count is unchanged.
    EXPECT_TRUE(std::is_sorted(ceps.begin(), ceps.end()));
    const auto byName = column(*get(dadosEtq("100, 5281, 5282", {{"nIdOrd", "NOME"}})), "NM_PES_CPL");
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end()));
    EXPECT_EQ(byName.size(), ceps.size());
    // One row per customer, however many of its sale lines pass.
    std::set<std::string> destinatarios;
    for (pugi::xml_node n : rows(*all))
        destinatarios.insert(std::string(n.attribute("CD_CEP").value()) + "|" +
                             n.attribute("NM_PES_CPL").value() + "|" + n.attribute("DC_LG_CPL").value());
    EXPECT_EQ(destinatarios.size(), ceps.size());

    EXPECT_EQ(rowCount(*get(dadosEtq(""))), 0u);    // no branch listed: no rows
    EXPECT_EQ(rowCount(*get(dadosEtq("701"))), 0u); // another company's branch matches nothing
    EXPECT_LE(rowCount(*get(dadosEtq("100"))), rows(*all).size());

    // A CEP range keeps the recipients inside it.
    const std::string low = ceps[ceps.size() / 4], high = ceps[ceps.size() * 3 / 4];
    // The filter refuses a CEP with a hyphen (see the refusal test), so the bounds are sent as
    // digits only.
    auto digits = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
        return s;
    };
    auto ranged = get(dadosEtq("100, 5281, 5282", {{"nCepDe", digits(low)}, {"nCepAte", digits(high)}}));
    ASSERT_FALSE(rows(*ranged).empty());
    for (const std::string& cep : column(*ranged, "CD_CEP"))
        EXPECT_TRUE(digits(cep) >= digits(low) && digits(cep) <= digits(high)) << cep;
    EXPECT_LT(rows(*ranged).size(), rows(*all).size());

    // A city: every row stands in it.
    const std::string city = column(*all, "NM_MUN").front(), uf = column(*all, "SG_UF").front();
    std::string stateId, cityId;
    // Each reply held in a variable: the rows point into it.
    const auto states = get({{"comando", "sel_estado"}, {"Pais", "1"}, {"ServerName", serverName()}});
    for (pugi::xml_node n : rows(*states)) {
        const auto cities = get({{"comando", "sel_cidade"},
                                 {"Estado", n.attribute("ID_UF").value()},
                                 {"ServerName", serverName()}});
        for (pugi::xml_node m : rows(*cities))
            if (city == m.attribute("NM_MUN").value() && cityId.empty()) {
                stateId = n.attribute("ID_UF").value();
                cityId = m.attribute("ID_MUN").value();
            }
    }
    ASSERT_FALSE(cityId.empty());
    auto inCity =
        get(dadosEtq("100, 5281, 5282", {{"nIdPais", "1"}, {"nIdUf", stateId}, {"nIdMun", cityId}}));
    ASSERT_FALSE(rows(*inCity).empty());
    for (const std::string& m : column(*inCity, "NM_MUN"))
        EXPECT_EQ(m, city);
    for (const std::string& s : column(*inCity, "SG_UF"))
        EXPECT_EQ(s, uf);

    // Dates, values and quantities narrow; a window in the future holds nothing.
    EXPECT_EQ(
        rowCount(*get(dadosEtq("100, 5281, 5282", {{"dDtDe", "01/01/2010"}, {"dDtAte", "31/01/2010"}}))), 0u);
    EXPECT_EQ(
        rowCount(*get(dadosEtq("100, 5281, 5282", {{"dDtDe", "01/01/2009"}, {"dDtAte", "25/12/2009"}}))),
        rows(*all).size());
    // A minimum value no sale reaches, and a maximum quantity below every sale, each empty the
    // list. The smallest positive value and quantity keep every row.
    EXPECT_EQ(rowCount(*get(dadosEtq("100, 5281, 5282", {{"nVlrDe", "999999,99"}}))), 0u);
    EXPECT_EQ(rowCount(*get(dadosEtq("100, 5281, 5282", {{"nQtAte", "0,5"}}))), 0u);
    EXPECT_EQ(rowCount(*get(dadosEtq("100, 5281, 5282", {{"nVlrDe", "0,01"}, {"nQtDe", "1"}}))),
              rows(*all).size());
}

TEST_F(BackendLabels, SalesFilterRefusesWhatDoesNotParse) {
    struct Case {
        std::string key, value;
    } cases[] = {
        {"nIdEtbZalt", "100;5281"}, {"nIdEtbZalt", "100, x"}, {"nIdEtbZalt", "100,"},
        {"nIdEtbZalt", "1 OR 1=1"}, {"nIdPais", "Brasil"},    {"nIdUf", "1,5"},
        {"nIdMun", "-3"},           {"nCepDe", "01310-100"},  {"nCepAte", "123456789"},
        {"dDtDe", "31/02/2009"},    {"dDtAte", "2009-12-01"}, {"nVlrDe", "1,2,3"},
        {"nVlrAte", ","},           {"nVlrDe", "10,123"},     {"nQtDe", "1.000"},
        {"nQtAte", "1,2345"},       {"nIdOrd", "CIDADE"},
    };
    for (const Case& c : cases) {
        // The branch list is dadosEtq's first argument, so it is set there. Every other key goes
        // through more with branch 100.
        Keys k = c.key == "nIdEtbZalt" ? dadosEtq(c.value) : dadosEtq("100", {{c.key, c.value}});
        // Each bad value is refused under its own key name.
        EXPECT_EQ(statusOf(*get(k)), invalidValueText(c.key)) << c.key << "=" << c.value;
    }
}

// parseBrScaled reads digits with an optional comma and up to scale decimals, giving an integer
// scaled by 10^scale: "12,5" at scale 2 gives 1250 and "0,001" at scale 3 gives 1. More decimals
// than scale, a missing side of the comma, dots, signs, blanks or exponents give nullopt.
TEST(BackendLabelNumbers, BrazilianNumbersAreReadStrictly) {
    struct Case {
        const char* text;
        int scale;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"12", 2, 1200},          {"12,5", 2, 1250},           {"12,05", 2, 1205},
        {"0,001", 3, 1},          {"12,345", 2, std::nullopt}, {",5", 2, std::nullopt},
        {"12,", 2, std::nullopt}, {"1.200", 2, std::nullopt},  {"", 2, std::nullopt},
        {"-1", 2, std::nullopt},  {"1,2,3", 2, std::nullopt},  {" 1", 2, std::nullopt},
        {"1e3", 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBrScaled(c.text, c.scale), c.value) << c.text;
}

} // namespace
} // namespace zalt::backend
