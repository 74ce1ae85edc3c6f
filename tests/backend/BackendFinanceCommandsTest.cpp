// sel_filiais, Sel_Cliente and sel_duplicata against the real server with the demo data.
#include "BackendServerFixture.h"

#include "commands/FinanceCommands.h"
#include "commands/Registry.h"
#include "session/Request.h"
#include "store/Database.h"
#include "demo/DemoData.h"

#include <algorithm>
#include <map>
#include <set>

namespace zalt::backend {
namespace {

using namespace test;

// The type list sent when a test gives no ID_TIP_DOC. It leaves out 12, so the unfiltered search
// excludes type-12 documents, as the "<> 12" count below expects.
constexpr const char* kDuplicataTypes = "1,201,202,203,262,341,342,361";

// No login in SetUp: each test calls loginAs with the user it needs.
class BackendFinance : public BackendServerTest {
protected:
    // A refusal is a parsed reply whose status is the expected text and which carries no rs:data
    // node at all, so no rows come with it.
    static void expectRefusal(const HttpReply& r, std::string_view text, const std::string& what) {
        ASSERT_TRUE(r.parsed) << what << ": " << r.body;
        EXPECT_EQ(statusOf(r), text) << what << ": " << r.body;
        EXPECT_FALSE(r.doc.select_node("xml/rs:data")) << what;
    }
    Keys filiais() {
        return {{"comando", "sel_filiais"},
                {"ID_EMP_ZALT", company()},
                {"UserCode", userCode()},
                {"ServerName", serverName()}};
    }
    // Sel_Cliente takes the company key in lower case. The "company key spelled otherwise" case
    // sends it upper case and expects it reported missing.
    Keys cliente(std::string filtro) {
        return {{"comando", "Sel_Cliente"},
                {"id_emp_zalt", company()},
                {"Filtro", std::move(filtro)},
                {"ServerName", serverName()}};
    }
    // The window's search with every filter empty but the ones given.
    Keys duplicata(std::map<std::string, std::string> v) {
        Keys k{{"comando", "sel_duplicata"}};
        // Every key is sent, in this fixed order. A key absent from v gets the session's company,
        // user or server name, the default type list for ID_TIP_DOC, or "" otherwise. Passing a
        // key with "" overrides the default, which is how "type list empty" is sent.
        for (const char* key : {"ID_EMP_ZALT", "ID_TIP_DOC", "ID_PES_CLI", "ID_ETB_ZALT", "DT_VNC_DE",
                                "DT_VNC_ATE", "DT_EMS_DE", "DT_EMS_ATE", "ID_PES_USU", "ServerName"}) {
            std::string value = v.count(key) ? v[key] : "";
            if (!v.count(key)) {
                if (std::string_view(key) == "ID_EMP_ZALT") value = company();
                if (std::string_view(key) == "ID_PES_USU") value = userCode();
                if (std::string_view(key) == "ServerName") value = serverName();
                if (std::string_view(key) == "ID_TIP_DOC") value = kDuplicataTypes;
            }
            k.emplace_back(key, value);
        }
        return k;
    }
    // The documents of the database, counted independently of the command's query.
    std::int64_t countDocuments(const std::string& where) {
        // Counts straight from finance_documents, so reply sizes are checked against a query
        // written apart from the command's. The where text is appended as given.
        auto st = store().connection().prepare("SELECT COUNT(*) FROM finance_documents WHERE " + where);
        st.step();
        return st.integer(0);
    }
    static std::string a(pugi::xml_node row, const char* name) { return row.attribute(name).value(); }
};

// Each loginAs replaces the session. The branch list must match per user in order, both
// ID_ETB_ZALT and SG_FIL.
TEST_F(BackendFinance, BranchesAreThoseTheUserMaySee) {
    struct Case {
        const char* login;
        const char* password;
        std::vector<std::pair<std::string, std::string>> branches; // ID_ETB_ZALT, SG_FIL
    } cases[] = {
        {"admin",
         "zalt-admin",
         {{"100", "SP MATRIZ"}, {"5281", "CAMPINAS"}, {"5282", "SANTOS"}, {"6001", "SOROCABA"}}},
        {"faturista", "zalt-faturista", {{"100", "SP MATRIZ"}, {"5281", "CAMPINAS"}}},
        {"consulta", "zalt-consulta", {{"100", "SP MATRIZ"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(loginAs(100, c.login, c.password));
        auto r = get(filiais());
        ASSERT_TRUE(r->parsed) << r->body;
        std::vector<std::pair<std::string, std::string>> got;
        // Every row must carry exactly these two attributes, in this order.
        for (pugi::xml_node row : rows(*r)) {
            EXPECT_EQ(attributeNames(row), (std::vector<std::string>{"ID_ETB_ZALT", "SG_FIL"}));
            got.emplace_back(a(row, "ID_ETB_ZALT"), a(row, "SG_FIL"));
        }
        EXPECT_EQ(got, c.branches) << c.login;
    }
}

// Matching ignores case ("aurora" finds "Aurora"). "%", "_" and quotes are taken literally, so
// "Aur_ra" and "Aurora%Ltda" find nothing although both would match as LIKE wildcards. Names come
// back in name order.
TEST_F(BackendFinance, CustomerSearchMatchesPartOfTheNameOfTheCompanysCustomers) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    struct Case {
        std::string filtro;
        std::vector<std::string> names;
    } cases[] = {
        {"aurora",
         {"Aurora & Filhos Comércio Ltda.", "Aurora Batista dos Santos", "Auto Peças 100% Aurora Ltda.",
          "Ferragens Aurora Ltda.", "Supermercado Nova Aurora Ltda."}},
        {"Aurora | Filhos", {"Aurora & Filhos Comércio Ltda."}}, // the client's "|" stands for "&"
        {"100%", {"Auto Peças 100% Aurora Ltda."}},
        {"%", {"Auto Peças 100% Aurora Ltda."}}, // a wildcard matches only itself
        {"Aur_ra", {}},
        {"Aurora%Ltda", {}},
        {"' OR '1'='1", {}},
        {"\\", {}},
        {"Nova Aurora\" ", {}},
    };
    for (const Case& c : cases) {
        auto r = get(cliente(c.filtro));
        ASSERT_TRUE(r->parsed) << r->body;
        std::vector<std::string> got;
        for (pugi::xml_node row : rows(*r)) {
            EXPECT_EQ(attributeNames(row),
                      (std::vector<std::string>{"NM_PES_CPL", "DC_TIP_EMP", "ID_PES_CLI"}));
            EXPECT_FALSE(a(row, "DC_TIP_EMP").empty());
            got.push_back(a(row, "NM_PES_CPL"));
        }
        EXPECT_EQ(got, c.names) << c.filtro;
    }
    // Every company has customers named like these: only company 100's are listed, with their ids.
    auto r = get(cliente("Ferragens Aurora"));
    // Exactly one match. Its ID_PES_CLI is then looked up in customers to show the row belongs to
    // company 100.
    ASSERT_EQ(rows(*r).size(), 1u);
    auto st = store().connection().prepare("SELECT company_code FROM customers WHERE customer_id = ?");
    st.bind(1, std::int64_t{std::stoll(a(rows(*r)[0], "ID_PES_CLI"))});
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 100);
}

// A control character in Filtro is refused: a NUL would otherwise end SQLite's LIKE pattern and
// turn the search into "every customer of the company".
TEST_F(BackendFinance, CustomerSearchRefusesControlCharactersInsteadOfWideningTheSearch) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    // A filter that matches nothing answers with zero rows, so any row in the refused cases below
    // would show a widened search.
    ASSERT_EQ(rowCount(*get(cliente("zzz"))), 0u);
    const std::string cases[] = {
        std::string(1, '\0'),
        std::string("Aurora\0", 7),
        std::string("\0zzz", 4),
        "\t",
        "Aurora\t",
        "Nova\r\nAurora",
        "\x1B[2J",
        "Aurora\x1F",
        "Aurora\x7F",
        "Aurora\xC2\x85", // NEL, a C1 control in UTF-8
    };
    // encodeValue makes the control bytes readable in the failure message.
    for (const std::string& filtro : cases) {
        const std::string what = "Filtro " + encodeValue(filtro);
        auto r = get(cliente(filtro));
        expectRefusal(*r, invalidValueText("Filtro"), what);
        EXPECT_TRUE(rows(*r).empty()) << what;
    }
    // Bytes above the control ranges are text: a no-break space or an accented letter is searched.
    EXPECT_EQ(rowCount(*get(cliente("Aurora\xC2\xA0"))), 0u);
    EXPECT_EQ(rowCount(*get(cliente("Comércio"))), 1u);
}

TEST_F(BackendFinance, DocumentRowsCarryTheirFieldsBySource) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    // Types 1 and 12 together bring rows of both sources, checked at the end.
    auto r = get(duplicata({{"ID_TIP_DOC", "1,12"}}));
    ASSERT_TRUE(r->parsed) << r->body;
    const std::vector<std::string> common = {
        "SG_FIL", "DT_VNC_DOC_FMA", "DT_EMS_DOC", "NR_DOC",     "NM_CLI_ETB", "DC_LG_CPL",  "VL_PRN_DOC",
        "CD_CEP", "NM_MUN",         "SG_UF",      "CD_ICR_EST", "TIPO_DOCTO", "ID_TIP_DOC", "NR_DOC_NF",
        "EG_COB", "MUN_COB",        "ES_COB",     "CD_CEP_COB", "PES_JUR",    "NR_CGC_CPL"};
    std::set<std::string> sources;
    for (pugi::xml_node row : rows(*r)) {
        std::vector<std::string> expected = common;
        const std::string source = a(row, "TIPO_DOCTO");
        sources.insert(source);
        // After the common fields, a DOCTO_RECEBER row carries ID_NR_CTL and any other source
        // carries DC_REF_REC; ID_ETB_ZALT always comes last.
        expected.push_back(source == "DOCTO_RECEBER" ? "ID_NR_CTL" : "DC_REF_REC");
        expected.push_back("ID_ETB_ZALT");
        EXPECT_EQ(attributeNames(row), expected) << source;
        EXPECT_TRUE(parseBrDate(a(row, "DT_VNC_DOC_FMA"))) << a(row, "DT_VNC_DOC_FMA");
        EXPECT_TRUE(parseBrDate(a(row, "DT_EMS_DOC")));
        // Values are written with a decimal point, not a comma.
        EXPECT_NE(a(row, "VL_PRN_DOC").find('.'), std::string::npos);
        EXPECT_TRUE(a(row, "PES_JUR") == "0" || a(row, "PES_JUR") == "1");
    }
    EXPECT_EQ(sources, (std::set<std::string>{"DOCTO_RECEBER", "DOCTO_COBRANCA"}));
}

TEST_F(BackendFinance, FiltersNarrowTheDocumentsAndEmptyBoundsAreOpen) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    const std::string all = "company_code = 100";
    // The full type list must return every document of company 100.
    EXPECT_EQ(rowCount(*get(duplicata({{"ID_TIP_DOC", "1,12,201,202,203,262,341,342,361"}}))),
              countDocuments(all));
    EXPECT_EQ(rowCount(*get(duplicata({{"ID_TIP_DOC", "12"}}))),
              countDocuments(all + " AND document_type_id = 12"));
    // With no ID_TIP_DOC, the default list (without 12) is sent, so the reply matches every
    // company document whose type is not 12.
    EXPECT_EQ(rowCount(*get(duplicata({}))), countDocuments(all + " AND document_type_id <> 12"));
    EXPECT_EQ(rowCount(*get(duplicata({{"ID_ETB_ZALT", "5281"}}))),
              countDocuments(all + " AND document_type_id <> 12 AND establishment_id = 5281"));

    // The first row's dates as both bounds: exactly the documents of that day.
    auto firstReply = get(duplicata({{"ID_TIP_DOC", "12"}}));
    auto first = rows(*firstReply);
    ASSERT_FALSE(first.empty());
    const std::string due = a(first[0], "DT_VNC_DOC_FMA"), issued = a(first[0], "DT_EMS_DOC");
    // The reply's dd/mm/yyyy dates are turned into ISO form to compare with the stored due_on and
    // issued_on.
    const std::string dueIso = formatIsoDate(*parseBrDate(due)),
                      issuedIso = formatIsoDate(*parseBrDate(issued));
    auto dayReply = get(duplicata({{"ID_TIP_DOC", "12"}, {"DT_VNC_DE", due}, {"DT_VNC_ATE", due}}));
    auto day = rows(*dayReply);
    EXPECT_EQ(day.size(), countDocuments(all + " AND document_type_id = 12 AND due_on = '" + dueIso + "'"));
    for (auto row : day)
        EXPECT_EQ(a(row, "DT_VNC_DOC_FMA"), due);
    auto sinceReply = get(duplicata({{"ID_TIP_DOC", "12"}, {"DT_EMS_DE", issued}}));
    auto since = rows(*sinceReply);
    EXPECT_EQ(since.size(),
              countDocuments(all + " AND document_type_id = 12 AND issued_on >= '" + issuedIso + "'"));
    auto untilReply = get(duplicata({{"ID_TIP_DOC", "12"}, {"DT_EMS_ATE", issued}}));
    auto until = rows(*untilReply);
    EXPECT_EQ(until.size(),
              countDocuments(all + " AND document_type_id = 12 AND issued_on <= '" + issuedIso + "'"));
    // "since" and "until" together cover every type-12 document, and the first row's issue day is
    // counted in both, so their sum exceeds first.size(), which is all type-12 documents.
    EXPECT_GT(since.size() + until.size(), first.size()); // the day itself is in both

    // One customer: only its documents.
    auto auroraReply = get(cliente("Ferragens Aurora"));
    auto aurora = rows(*auroraReply);
    ASSERT_EQ(aurora.size(), 1u);
    const std::string id = a(aurora[0], "ID_PES_CLI");
    auto mineReply = get(duplicata({{"ID_TIP_DOC", "1,12,201,202,203,262,341,342,361"}, {"ID_PES_CLI", id}}));
    auto mine = rows(*mineReply);
    // No company condition is needed: the customer id is already known to be company 100's.
    EXPECT_EQ(mine.size(), countDocuments("customer_id = " + id));
    ASSERT_FALSE(mine.empty());
    for (auto row : mine)
        EXPECT_EQ(a(row, "NM_CLI_ETB"), "Ferragens Aurora Ltda.");
}

// The consulta user sees only branch 100. Asking for 5281 explicitly gives zero rows, not a
// refusal.
TEST_F(BackendFinance, DocumentsOfBranchesTheUserMayNotSeeAreNotListed) {
    ASSERT_TRUE(loginAs(100, "consulta", "zalt-consulta"));
    const std::string every = "1,12,201,202,203,262,341,342,361";
    auto ownReply = get(duplicata({{"ID_TIP_DOC", every}}));
    auto own = rows(*ownReply);
    EXPECT_EQ(own.size(), countDocuments("company_code = 100 AND establishment_id = 100"));
    for (auto row : own)
        EXPECT_EQ(a(row, "ID_ETB_ZALT"), "100");
    EXPECT_EQ(rowCount(*get(duplicata({{"ID_TIP_DOC", every}, {"ID_ETB_ZALT", "5281"}}))), 0u);
}

TEST_F(BackendFinance, RequestsThatDoNotMatchTheSessionOrDoNotParseAreRefused) {
    ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    const std::string mismatch(kSessionMismatchText);
    // A real user of company 100 other than the logged-in one, so only the user mismatch trips the
    // check.
    const std::string otherUser = std::to_string(demoUserCode(100, "consulta"));
    struct Case {
        std::string what;
        Keys keys;
        std::string text;
    } cases[] = {
        {"company of another", duplicata({{"ID_EMP_ZALT", "7"}}), mismatch},
        {"another user", duplicata({{"ID_PES_USU", otherUser}}), mismatch},
        {"server name", duplicata({{"ServerName", "ZALTSQL02"}}), mismatch},
        {"branches of another user",
         {{"comando", "sel_filiais"},
          {"ID_EMP_ZALT", "100"},
          {"UserCode", otherUser},
          {"ServerName", "ZALTSQL01"}},
         mismatch},
        {"customers of another company",
         {{"comando", "Sel_Cliente"},
          {"id_emp_zalt", "7"},
          {"Filtro", "Aurora"},
          {"ServerName", "ZALTSQL01"}},
         mismatch},
        {"company key spelled otherwise",
         {{"comando", "Sel_Cliente"},
          {"ID_EMP_ZALT", "100"},
          {"Filtro", "Aurora"},
          {"ServerName", "ZALTSQL01"}},
         missingKeyText("id_emp_zalt")},
        {"type list with a word", duplicata({{"ID_TIP_DOC", "1,abc"}}), invalidValueText("ID_TIP_DOC")},
        {"type list with SQL", duplicata({{"ID_TIP_DOC", "1) OR (1=1"}}), invalidValueText("ID_TIP_DOC")},
        {"type list empty", duplicata({{"ID_TIP_DOC", ""}}), invalidValueText("ID_TIP_DOC")},
        {"type list with a gap", duplicata({{"ID_TIP_DOC", "1,,12"}}), invalidValueText("ID_TIP_DOC")},
        {"type list with blanks", duplicata({{"ID_TIP_DOC", "1, 12"}}), invalidValueText("ID_TIP_DOC")},
        {"customer not a number", duplicata({{"ID_PES_CLI", "1 OR 1=1"}}), invalidValueText("ID_PES_CLI")},
        {"branch not a number", duplicata({{"ID_ETB_ZALT", "-1"}}), invalidValueText("ID_ETB_ZALT")},
        {"day 31 of February", duplicata({{"DT_VNC_ATE", "31/02/2009"}}), invalidDateText("DT_VNC_ATE")},
        {"completed nonsense", duplicata({{"DT_VNC_DE", "99/99/9999"}}), invalidDateText("DT_VNC_DE")},
        {"ISO date", duplicata({{"DT_EMS_DE", "2009-12-01"}}), invalidDateText("DT_EMS_DE")},
        {"short date", duplicata({{"DT_EMS_ATE", "1/12/2009"}}), invalidDateText("DT_EMS_ATE")},
        {"date with a comma", duplicata({{"DT_VNC_ATE", "1,/12/2009"}}), invalidDateText("DT_VNC_ATE")},
    };
    // Every case must be refused with no rows, whether on the session, a missing key, a list or a
    // date.
    for (const Case& c : cases)
        expectRefusal(*get(c.keys), c.text, c.what);

    // Without the cookie, each command answers the no-session text; k[0].second is the command
    // name.
    forgetCookie();
    for (const Keys& k : {duplicata({}), filiais(), cliente("Aurora")})
        expectRefusal(*get(k), kNoSessionText, k[0].second + " without a session");
}

// Comma-separated whole numbers only. An empty item, a sign, a decimal point, another separator or
// a trailing letter rejects the whole list.
TEST(FinanceLists, WholeNumberListsAreParsedStrictly) {
    EXPECT_EQ(parseWholeNumberList("1,201,202,203,262,341,342,361"),
              (std::vector<std::int64_t>{1, 201, 202, 203, 262, 341, 342, 361}));
    EXPECT_EQ(parseWholeNumberList("12"), (std::vector<std::int64_t>{12}));
    for (std::string_view bad : {"", ",", "1,", ",1", "1;2", "+1", "1.0", "1,2x"})
        EXPECT_FALSE(parseWholeNumberList(bad)) << bad;
}

} // namespace
} // namespace zalt::backend
