// Portfolios, the bank-slip search and the marking commands against the real server with the
// demo data.
#include "BackendServerFixture.h"

#include "commands/Registry.h"
#include "store/BoletoStore.h"
#include "store/Database.h"
#include "demo/DemoBoleto.h"

#include <set>

namespace zalt::backend {
namespace {

using namespace test;

struct Doc {
    std::int64_t id = 0;
    std::string etb, type, number, control;
};

class BackendBoleto : public BackendLoggedInTest {
protected:
    static std::string a(pugi::xml_node row, const char* name) { return row.attribute(name).value(); }

    static void expectRefusal(const HttpReply& r, std::string_view text, const std::string& what) {
        ASSERT_TRUE(r.parsed) << what << ": " << r.body;
        EXPECT_EQ(statusOf(r), text) << what << ": " << r.body;
        EXPECT_FALSE(r.doc.select_node("xml/rs:data")) << what;
    }
    static void expectOk(const HttpReply& r, const std::string& what) {
        ASSERT_TRUE(r.parsed) << what << ": " << r.body;
        EXPECT_EQ(statusOf(r), "OK") << what << ": " << r.body;
    }

    // A document of the company picked straight from the database.
    Doc document(const std::string& where) {
        auto st = store().connection().prepare(
            "SELECT document_id, establishment_id, document_type_id, document_number, COALESCE(control_number, 0)"
            " FROM finance_documents WHERE " + where + " ORDER BY document_id LIMIT 1");
        EXPECT_TRUE(st.step()) << where;
        return Doc{st.integer(0), std::to_string(st.integer(1)), std::to_string(st.integer(2)), st.text(3),
                   std::to_string(st.integer(4))};
    }
    std::string column(std::int64_t document, const char* col) {
        auto st = store().connection().prepare(std::string("SELECT COALESCE(") + col +
                                               ", '') FROM finance_documents WHERE document_id = ?");
        st.bind(1, document);
        st.step();
        return st.text(0);
    }
    std::int64_t count(const std::string& sql) {
        auto st = store().connection().prepare(sql);
        st.step();
        return st.integer(0);
    }

    Keys boleto(const std::string& portfolio, const std::string& include) {
        return {{"comando", "sel_boleto"}, {"ID_EMP_ZALT", company()}, {"ID_PES_CLI", ""}, {"ID_ETB_ZALT", ""},
                {"ID_CRT_COB", portfolio}, {"DT_VNC_DE", ""},          {"DT_VNC_ATE", ""},  {"DT_EMS_DE", ""},
                {"DT_EMS_ATE", ""},        {"ID_PES_USU", userCode()}, {"IC_INC_CAR", include},
                {"ServerName", serverName()}};
    }
    Keys alteraCob(const Doc& d, const std::string& slip) {
        return {{"comando", "altera_docto_cob"}, {"ID_ETB", d.etb}, {"ID_TIP_DOC", d.type}, {"NR_DOC", d.number},
                {"NR_BOL_BANC", slip}, {"ServerName", serverName()}};
    }
    Keys alteraRec(const Doc& d, const std::string& slip) {
        return {{"comando", "altera_docto_rec"}, {"ID_ETB", d.etb}, {"ID_NR_CTL", d.control},
                {"ServerName", serverName()}, {"NR_BOL_BANC", slip}};
    }
    Keys insereCob(const Doc& d, std::int64_t portfolio, const std::string& slip) {
        return {{"comando", "insere_car_cob"}, {"ID_EMP_ZALT", company()},
                {"ID_ETB", d.etb},             {"ID_TIP_DOC", d.type},
                {"NR_DOC", d.number},          {"ID_CRT_COB", std::to_string(portfolio)},
                {"NR_BOL_BANC", slip},         {"ID_PES_USU", userCode()},
                {"ServerName", serverName()}};
    }
    Keys insereRec(const Doc& d, std::int64_t portfolio, const std::string& slip) {
        return {{"comando", "insere_car_rec"}, {"ID_EMP_ZALT", company()}, {"ID_ETB", d.etb},
                {"ID_NR_CTL", d.control},      {"ID_CRT_COB", std::to_string(portfolio)},
                {"NR_BOL_BANC", slip},         {"ID_PES_USU", userCode()}, {"ServerName", serverName()}};
    }
    static Keys with(Keys k, const std::string& key, const std::string& value) {
        for (auto& [name, v] : k)
            if (name == key) v = value;
        return k;
    }

    const std::int64_t p57 = demoPortfolioCnab57(100);
    const std::int64_t p101 = demoPortfolioOther(100);
};

TEST_F(BackendBoleto, PortfoliosOfTheCompanyWithTheirBankData) {
    auto list = get({{"comando", "sel_carteira"}, {"ID_EMP_ZALT", company()}, {"ServerName", serverName()}});
    const auto r = rows(*list);
    ASSERT_EQ(r.size(), 2u) << list->body;
    std::set<std::string> ids;
    for (auto row : r)
        ids.insert(a(row, "ID_CRT_COB"));
    EXPECT_EQ(ids, (std::set<std::string>{std::to_string(p57), std::to_string(p101)}));

    auto cob = get({{"comando", "sel_carteira_cob"}, {"ID_EMP_ZALT", company()}, {"ID_CRT_COB", std::to_string(p57)},
                    {"ServerName", serverName()}});
    ASSERT_EQ(rows(*cob).size(), 1u) << cob->body;
    const auto row = rows(*cob)[0];
    EXPECT_EQ(a(row, "NR_CRT_CNAB"), "57");
    EXPECT_EQ(a(row, "ID_PES_BAN"), "1084");
    EXPECT_EQ(a(row, "CD_AGE_BAN_CNAB"), "1234");
    EXPECT_EQ(a(row, "NR_CCOR_CNAB"), "56789-0");

    // Another company's portfolio, an id that is no number.
    auto other = get({{"comando", "sel_carteira_cob"}, {"ID_EMP_ZALT", company()},
                      {"ID_CRT_COB", std::to_string(demoPortfolioCnab57(7))}, {"ServerName", serverName()}});
    expectRefusal(*other, "Carteira de cobrança não encontrada.", "outra empresa");
    auto bad = get({{"comando", "sel_carteira_cob"}, {"ID_EMP_ZALT", company()}, {"ID_CRT_COB", "1 OR 1=1"},
                    {"ServerName", serverName()}});
    expectRefusal(*bad, "Valor inválido no parâmetro ID_CRT_COB.", "não numérico");
}

TEST_F(BackendBoleto, SearchListsThePortfolioAndWithSAlsoTheDocumentsWithoutOne) {
    for (const std::string include : {"N", "S"}) {
        auto r = get(boleto(std::to_string(p57), include));
        std::multiset<std::string> got;
        for (auto row : rows(*r))
            got.insert(a(row, "NR_DOC"));
        std::multiset<std::string> expected;
        auto st = store().connection().prepare(
            "SELECT document_number FROM finance_documents WHERE company_code = 100 AND (portfolio_id = ? OR (? AND "
            "portfolio_id IS NULL))");
        st.bindAll(p57, include == "S" ? 1 : 0);
        while (st.step())
            expected.insert(st.text(0));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got, expected) << include;
    }
    // Every field the slip reads is there; the interest per day is the amount times the rate.
    auto r = get(boleto(std::to_string(p57), "N"));
    const auto first = rows(*r).at(0);
    for (const char* field : {"SG_FIL", "DT_VNC_DOC_FMA", "NR_DOC", "NM_CLI_ETB", "VL_PRN_DOC", "PES_JUR", "TIPO_DOCTO",
                              "PC_MULTA", "JUROS_AO_DIA", "ID_ETB_ZALT", "ID_TIP_DOC", "ID_PES_BAN", "CD_EXT"})
        EXPECT_TRUE(first.attribute(field)) << field;
    EXPECT_EQ(a(first, "PC_MULTA"), "2.00");
    auto refused = get(boleto(std::to_string(p57), "X"));
    expectRefusal(*refused, "Valor inválido no parâmetro IC_INC_CAR.", "IC_INC_CAR");
}

TEST_F(BackendBoleto, InterestPerDayIsTheRateOfTheAmountRoundedHalfAwayFromZero) {
    const Doc d = document("company_code = 100 AND portfolio_id = " + std::to_string(p57));
    store().connection().prepare("UPDATE finance_documents SET amount = 12345, daily_interest = 33 WHERE document_id = ?")
        .bindAll(d.id)
        .execute(); // 123.45 x 0.33 % = 0.407385
    auto r = get(boleto(std::to_string(p57), "N"));
    bool seen = false;
    for (auto row : rows(*r))
        if (a(row, "NR_DOC") == d.number && a(row, "ID_ETB_ZALT") == d.etb) {
            EXPECT_EQ(a(row, "JUROS_AO_DIA"), "0.41");
            EXPECT_EQ(a(row, "TX_JUR_DIA"), "0.33");
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST_F(BackendBoleto, MarkingKeepsTheWholeNumberAndIsIdempotent) {
    const Doc cob = document("company_code = 100 AND source = 'DOCTO_COBRANCA' AND portfolio_id IS NULL");
    expectOk(*get(alteraCob(cob, "00123")), "primeira marcação");
    EXPECT_EQ(column(cob.id, "slip_number"), "123");
    expectOk(*get(insereCob(cob, p57, "00123")), "entrada na carteira");
    expectOk(*get(alteraCob(cob, "123")), "a mesma marcação, sem zeros");
    expectOk(*get(insereCob(cob, p57, "123")), "a mesma entrada");
    EXPECT_EQ(column(cob.id, "slip_number"), "123");
    EXPECT_EQ(column(cob.id, "portfolio_id"), std::to_string(p57));
    EXPECT_EQ(count("SELECT COUNT(*) FROM portfolio_entries WHERE document_id = " + std::to_string(cob.id) +
                    " AND slip_number = 123"),
              1);

    const Doc rec = document("company_code = 100 AND source = 'DOCTO_RECEBER' AND portfolio_id = " +
                             std::to_string(p101));
    expectOk(*get(alteraRec(rec, "00001236")), "recebível");
    EXPECT_EQ(column(rec.id, "slip_number"), "1236");

    // A number that is no whole number is refused and changes nothing.
    for (const char* bad : {"", "12a", "-5", "1,5"})
        expectRefusal(*get(alteraRec(rec, bad)), "Valor inválido no parâmetro NR_BOL_BANC.", bad);
    EXPECT_EQ(column(rec.id, "slip_number"), "1236");
}

TEST_F(BackendBoleto, ASlipNumberTwiceInOnePortfolioIsRefused) {
    const Doc first = document("company_code = 100 AND source = 'DOCTO_RECEBER' AND portfolio_id IS NULL");
    const Doc second = document("company_code = 100 AND source = 'DOCTO_RECEBER' AND portfolio_id IS NULL AND "
                                "document_id > " + std::to_string(first.id));
    expectOk(*get(alteraRec(first, "500")), "primeiro");
    expectOk(*get(insereRec(first, p57, "500")), "primeiro na carteira");

    expectOk(*get(alteraRec(second, "500")), "fora de carteira, o número não colide");
    expectRefusal(*get(insereRec(second, p57, "0500")), slipTakenText(500, first.number), "segundo na carteira");
    EXPECT_EQ(column(second.id, "portfolio_id"), "");

    // A document already in the portfolio cannot take a number another document there holds.
    const Doc inside = document("company_code = 100 AND portfolio_id = " + std::to_string(p57) +
                                " AND source = 'DOCTO_COBRANCA' AND document_id <> " + std::to_string(first.id));
    const std::string before = column(inside.id, "slip_number");
    expectRefusal(*get(alteraCob(inside, "500")), slipTakenText(500, first.number), "marcação na mesma carteira");
    EXPECT_EQ(column(inside.id, "slip_number"), before);

    // The same number in the other portfolio is free.
    expectOk(*get(insereRec(second, p101, "500")), "outra carteira");
}

// A new slip number on a document already in a portfolio moves its entry along: the old number is
// free again for another document, and every entry carries the number its document carries.
TEST_F(BackendBoleto, ANewSlipNumberMovesThePortfolioEntryAndFreesTheOldNumber) {
    for (const std::string source : {"DOCTO_COBRANCA", "DOCTO_RECEBER"}) {
        const bool cob = source == "DOCTO_COBRANCA";
        const std::string base = cob ? "5000001" : "6000001", moved = cob ? "5000002" : "6000002";
        const std::string free = "company_code = 100 AND portfolio_id IS NULL AND source = '" + source + "'";
        const Doc first = document(free);
        const Doc second = document(free + " AND document_id > " + std::to_string(first.id));
        auto altera = [&](const Doc& d, const std::string& slip) {
            return cob ? alteraCob(d, slip) : alteraRec(d, slip);
        };
        auto insere = [&](const Doc& d, const std::string& slip) {
            return cob ? insereCob(d, p57, slip) : insereRec(d, p57, slip);
        };

        expectOk(*get(altera(first, base)), source + ": marcação");
        expectOk(*get(insere(first, base)), source + ": entrada");
        expectOk(*get(altera(first, moved)), source + ": novo número");
        EXPECT_EQ(column(first.id, "slip_number"), moved) << source;

        expectOk(*get(altera(second, base)), source + ": outro documento, o número antigo");
        expectOk(*get(insere(second, base)), source + ": outro documento na carteira com o número antigo");
        EXPECT_EQ(column(second.id, "slip_number"), base) << source;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM portfolio_entries"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM portfolio_entries e JOIN finance_documents d USING (document_id)"
                    " WHERE d.slip_number = e.slip_number AND d.portfolio_id = e.portfolio_id"),
              4);
}

// When the entry cannot move (another document of the entry's portfolio holds the number), the new
// number is refused and neither the document nor its entry changes.
TEST_F(BackendBoleto, ANewSlipNumberTheEntrysPortfolioHoldsIsRefusedAndChangesNothing) {
    const std::string free = "company_code = 100 AND portfolio_id IS NULL AND source = 'DOCTO_COBRANCA'";
    const Doc first = document(free);
    const Doc second = document(free + " AND document_id > " + std::to_string(first.id));
    expectOk(*get(insereCob(first, p57, "700")), "primeiro");
    expectOk(*get(insereCob(second, p57, "701")), "segundo");
    const auto entrySlip = [&](const Doc& d) {
        return count("SELECT slip_number FROM portfolio_entries WHERE document_id = " + std::to_string(d.id));
    };

    expectRefusal(*get(alteraCob(first, "701")), slipTakenText(701, second.number), "número do segundo");
    EXPECT_EQ(column(first.id, "slip_number"), "700");
    EXPECT_EQ(entrySlip(first), 700);

    // The document now names another portfolio, its entry still the first one: the entry's
    // portfolio decides as well.
    assignPortfolio(store().connection(), first.id, p101);
    expectRefusal(*get(alteraCob(first, "701")), slipTakenText(701, second.number), "a carteira da entrada");
    EXPECT_EQ(column(first.id, "slip_number"), "700");
    EXPECT_EQ(entrySlip(first), 700);
    expectOk(*get(alteraCob(first, "702")), "um número livre nas duas carteiras");
    EXPECT_EQ(column(first.id, "slip_number"), "702");
    EXPECT_EQ(entrySlip(first), 702);
}

// A database written before a new slip number moved the entry: entries left with an older number
// than their document's take the document's on upgrade, unless another document of the entry's
// portfolio holds it, entered or marked (then the entry stays and the log names it).
class SlipEntriesUpgradeTest : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        const auto db = databaseAtVersion(config.database, 6);
        Connection& c = *db;
        const std::int64_t docs[][4] = {
            // document, its slip number, its entry's in portfolio 1 (0: no entry), the document's portfolio
            {1, 5000002, 5000001, 1}, // renumbered: the entry follows
            {2, 5000001, 0, 1},       // marked with the old number, its entry refused until now
            {3, 8, 6, 1},             // needs 8, which document 4's entry frees once it moves to 9
            {4, 9, 8, 1},
            {5, 11, 10, 1}, // two entries each holding the number the other needs
            {6, 10, 11, 1},
            {7, 12, 12, 1}, // in step
            {8, 20, 19, 2}, // needs 20, which document 9 of portfolio 1 is marked with
            {9, 20, 0, 1},
        };
        for (const auto& [doc, slip, entry, portfolio] : docs) {
            c.prepare(
                 "INSERT INTO finance_documents (document_id, source, company_code, establishment_id,"
                 " document_type_id, document_number, customer_id, issued_on, due_on, amount, portfolio_id,"
                 " slip_number) VALUES (?, 'DOCTO_COBRANCA', 100, 100, 1, ?, 1, '2009-01-01', '2009-02-01',"
                 " 100, ?, ?)")
                .bindAll(doc, "R100-" + std::to_string(100 + doc), portfolio, slip)
                .execute();
            if (entry != 0)
                c.prepare("INSERT INTO portfolio_entries (document_id, portfolio_id, slip_number, entered_by,"
                          " entered_at) VALUES (?, 1, ?, 1, '2009-01-01T00:00:00Z')")
                    .bindAll(doc, entry)
                    .execute();
        }
    }
    std::int64_t entrySlip(std::int64_t document) {
        auto st =
            store().connection().prepare("SELECT slip_number FROM portfolio_entries WHERE document_id = ?");
        st.bind(1, document);
        EXPECT_TRUE(st.step()) << document;
        return st.integer(0);
    }
};

TEST_F(SlipEntriesUpgradeTest, StaleEntriesTakeTheirDocumentsNumberOrAreNamedInTheLog) {
    EXPECT_EQ(entrySlip(1), 5000002);
    EXPECT_EQ(entrySlip(3), 8);
    EXPECT_EQ(entrySlip(4), 9);
    EXPECT_EQ(entrySlip(5), 10);
    EXPECT_EQ(entrySlip(6), 11);
    EXPECT_EQ(entrySlip(7), 12);
    EXPECT_EQ(entrySlip(8), 19);
    const std::vector<std::string> notices = noticeLines();
    ASSERT_EQ(notices.size(), 6u);
    // Each entry renumbered, in the order it moved (document 3's number is free once 4's has moved).
    const char* renumbered[] = {
        "o documento R100-101 (id 1), carteira 1, boleto nº 5000001 -> nº 5000002",
        "o documento R100-104 (id 4), carteira 1, boleto nº 8 -> nº 9",
        "o documento R100-103 (id 3), carteira 1, boleto nº 6 -> nº 8",
    };
    for (std::size_t i = 0; i < std::size(renumbered); ++i)
        EXPECT_NE(notices[i].find(std::string("entrada de carteira renumerada: ") + renumbered[i]),
                  std::string::npos)
            << notices[i];
    EXPECT_NE(notices[3].find("documento R100-105 (id 5) traz o boleto nº 11"), std::string::npos)
        << notices[3];
    EXPECT_NE(notices[3].find("a entrada segue com o nº 10"), std::string::npos) << notices[3];
    EXPECT_NE(notices[4].find("documento R100-106 (id 6) traz o boleto nº 10"), std::string::npos)
        << notices[4];
    EXPECT_NE(notices[5].find("documento R100-108 (id 8) traz o boleto nº 20"), std::string::npos)
        << notices[5];
}

// Opening the upgraded database again changes nothing and logs nothing, not even an entry that has
// fallen out of step with its document since.
TEST_F(SlipEntriesUpgradeTest, AnUpgradedDatabaseIsLeftAsItIs) {
    store().write([](Connection& c) {
        c.prepare("UPDATE portfolio_entries SET slip_number = 30 WHERE document_id = 7").execute();
    });
    std::vector<std::string> lines;
    Store(store().path(), [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_EQ(entrySlip(7), 30);
    EXPECT_EQ(entrySlip(5), 10);
    EXPECT_EQ(entrySlip(8), 19);
}

TEST_F(BackendBoleto, ADocumentOrPortfolioOfAnotherCompanyIsRefused) {
    const Doc theirs = document("company_code = 100 AND source = 'DOCTO_COBRANCA'");
    const Doc theirsRec = document("company_code = 100 AND source = 'DOCTO_RECEBER'");
    const std::string before = column(theirs.id, "slip_number");
    ASSERT_TRUE(loginAs(7, "admin", "zalt-admin"));
    expectRefusal(*get(alteraCob(theirs, "900")), "Documento não encontrado.", "cobrança de outra empresa");
    expectRefusal(*get(alteraRec(theirsRec, "900")), "Documento não encontrado.", "recebível de outra empresa");
    expectRefusal(*get(insereRec(theirsRec, demoPortfolioCnab57(7), "900")), "Documento não encontrado.",
                  "entrada de outra empresa");
    const Doc mine = document("company_code = 7 AND source = 'DOCTO_COBRANCA'");
    expectRefusal(*get(insereCob(mine, p57, "900")), "Carteira de cobrança não encontrada.", "carteira de outra");
    EXPECT_EQ(column(theirs.id, "slip_number"), before);
    EXPECT_EQ(column(mine.id, "slip_number"), "");
}

TEST_F(BackendBoleto, PortfolioEntriesRefuseACompanyOrUserThatIsNotTheSessions) {
    const Doc cob = document("company_code = 100 AND source = 'DOCTO_COBRANCA'");
    const Doc rec = document("company_code = 100 AND source = 'DOCTO_RECEBER'");
    for (const Keys& entry : {insereCob(cob, p57, "4242"), insereRec(rec, p57, "4243")}) {
        const std::string what = entry.front().second;
        expectRefusal(*get(with(entry, "ID_EMP_ZALT", "7")), kSessionMismatchText, what + " com outra empresa");
        expectRefusal(*get(with(entry, "ID_PES_USU", "99999")), kSessionMismatchText, what + " com outro usuário");
    }
    EXPECT_EQ(column(cob.id, "slip_number"), "");
    EXPECT_EQ(column(rec.id, "slip_number"), "");
    expectOk(*get(insereCob(cob, p57, "4242")), "a sessão do usuário");
    EXPECT_EQ(column(cob.id, "slip_number"), "4242");
}

TEST_F(BackendBoleto, MarkingNeedsASessionAndItsServerName) {
    const Doc cob = document("company_code = 100 AND source = 'DOCTO_COBRANCA'");
    Keys wrongServer = alteraCob(cob, "42");
    wrongServer.back().second = "OUTRO";
    expectRefusal(*get(wrongServer), kSessionMismatchText, "outro servidor");
    forgetCookie();
    for (const Keys& k : {alteraCob(cob, "42"), insereCob(cob, p57, "42"), boleto(std::to_string(p57), "N")})
        expectRefusal(*get(k), kNoSessionText, k.front().second);
    EXPECT_EQ(column(cob.id, "slip_number"), "");
}

} // namespace
} // namespace zalt::backend
