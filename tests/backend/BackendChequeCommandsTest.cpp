// The cheque commands over HTTP: the account list, the register look-up and the record, with the
// refusals (duplicate, no right, bad values, no session).

#include "BackendServerFixture.h"

#include "commands/ChequeCommands.h"
#include "commands/Guards.h"
#include "commands/Registry.h"
#include "replies/BrNumbers.h"
#include "session/Request.h"
#include "store/ChequeStore.h"
#include "store/Database.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

using ::testing::ElementsAre;

namespace zalt::backend::test {
namespace {

class BackendChequeTest : public BackendServerTest {
protected:
    Keys accountKeys(std::string etbValue, std::string status = "A") {
        return {{"comando", "sel_banco_agencia_conta"},
                {"ID_EMP_ZALT", company()},
                {"ID_ETB_ZALT", std::move(etbValue)},
                {"UserCode", userCode()},
                {"IC_ATV_INA", std::move(status)},
                {"ServerName", serverName()}};
    }

    // A cheque on the demo's Banco do Brasil account of company 100.
    struct Cheque {
        std::string bank = "9001", agency = "3321-9", account = "45012", number = "850001", series = "A";
        std::string amount = "1.234,56", payee = "FORNECEDOR DE PAPEL LTDA", date = "05/03/2010",
                    note = "COMPRA DE BOBINAS";
    };

    Keys recordKeys(const Cheque& ch) {
        return {{"comando", "adiciona_controle_cheque_emitido"},
                {"ID_EMP_ZALT", company()},
                {"ID_ETB_ZALT", etb()},
                {"UserCode", userCode()},
                {"ID_PES_BAN", ch.bank},
                {"CD_AGE_BAN", ch.agency},
                {"NR_CCOR", ch.account},
                {"NR_CHE", ch.number},
                {"NR_SER", ch.series},
                {"VL_CH", ch.amount},
                {"DC_FAV", ch.payee},
                {"DT_DEP", ch.date},
                {"DC_OBS", ch.note},
                {"ServerName", serverName()}};
    }

    Keys lookupKeys(const Cheque& ch) {
        return {{"comando", "seleciona_um_controle_cheque_emitido"},
                {"ID_EMP_ZALT", company()},
                {"ID_ETB_ZALT", etb()},
                {"Id_Pes_Ban", ch.bank},
                {"Cd_Age_Ban", ch.agency},
                {"Nr_Ccor", ch.account},
                {"Nr_Che", ch.number},
                {"Nr_Ser", ch.series},
                {"ServerName", serverName()}};
    }

    static constexpr int kRacingClients = 8;

    // kRacingClients clients, logged in as "cheques", each record chequeOf(client, n) for n from 0 to
    // cheques - 1, all at once: every cheque n must be recorded by one of them and refused as already
    // issued to every other.
    void expectEachRecordedOnceWhenRacing(int cheques,
                                          const std::function<Cheque(int client, int n)>& chequeOf) {
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < kRacingClients; ++i) {
            clients.push_back(newClient());
            ASSERT_TRUE(clients.back()->loginAs(100, "cheques", "zalt-cheques"));
        }
        std::mutex mutex;
        std::map<int, int> accepted, refused; // by n
        std::vector<std::thread> threads;
        for (int t = 0; t < kRacingClients; ++t)
            threads.emplace_back([&, t] {
                for (int n = 0; n < cheques; ++n) {
                    const Cheque ch = chequeOf(t, n);
                    const std::string status =
                        statusOf(*clients[static_cast<std::size_t>(t)]->get(recordKeys(ch)));
                    std::lock_guard lock(mutex);
                    if (status == "OK")
                        ++accepted[n];
                    else if (status == chequeAlreadyIssuedText(ch.number, ch.series))
                        ++refused[n];
                }
            });
        for (auto& th : threads)
            th.join();
        ASSERT_EQ(accepted.size(), static_cast<std::size_t>(cheques));
        for (const auto& [n, count] : accepted) {
            EXPECT_EQ(count, 1) << n;
            EXPECT_EQ(refused[n], kRacingClients - 1) << n;
        }
        EXPECT_EQ(registerSize(), cheques);
    }

    std::int64_t registerSize() {
        auto st = store().connection().prepare("SELECT COUNT(*) FROM issued_cheques");
        st.step();
        return st.integer(0);
    }
};

std::vector<std::string> listedAccounts(const HttpReply& r) {
    std::vector<std::string> out;
    for (pugi::xml_node row : rows(r)) {
        std::string line;
        for (const char* field : {"ID_PES_BAN", "BANCO", "CD_AGE_BAN", "NR_CCOR", "NR_OFI_BAN"})
            line += std::string(row.attribute(field).value()) + "|";
        line += row.attribute("DC_CCOR") ? row.attribute("DC_CCOR").value() : "<sem DC_CCOR>";
        out.push_back(line);
    }
    return out;
}

TEST_F(BackendChequeTest, AccountListOfTheCompanyByStatusAndEstablishment) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    // Empty establishment: every establishment of the company; active accounts only; company 7's
    // account of the same bank is not there.
    EXPECT_THAT(listedAccounts(*get(accountKeys(""))),
                ElementsAre("9237|BANCO BRADESCO S.A.|2268|0098123|237|<sem DC_CCOR>",
                            "9001|BANCO DO BRASIL S.A.|3321-9|45012|001|7",
                            "9033|BANCO SANTANDER (BRASIL) S.A.|0412|13002754|033|1",
                            "9341|ITAÚ UNIBANCO S.A.|0781|55601|341|<sem DC_CCOR>"));
    // The session's establishment: the branch's account goes.
    EXPECT_EQ(listedAccounts(*get(accountKeys(etb()))).size(), 3u);
    EXPECT_THAT(listedAccounts(*get(accountKeys("", "I"))),
                ElementsAre("9104|CAIXA ECONÔMICA FEDERAL|0235|00019877|104|4"));
    EXPECT_EQ(listedAccounts(*get(accountKeys("", ""))).size(), 5u);

    EXPECT_EQ(statusOf(*get(accountKeys("", "X"))), invalidValueText("IC_ATV_INA"));
    EXPECT_EQ(statusOf(*get(accountKeys("5281"))), kSessionMismatchText);
    Keys otherCompany = accountKeys("");
    otherCompany[1].second = "7";
    EXPECT_EQ(statusOf(*get(otherCompany)), kSessionMismatchText);
}

TEST_F(BackendChequeTest, RecordedChequeIsFoundAndTheSameNumberAndSeriesIsRefused) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    const Cheque ch;
    EXPECT_EQ(rowCount(*get(lookupKeys(ch))), 0u);

    EXPECT_EQ(statusOf(*get(recordKeys(ch))), "OK");
    const auto lookup = get(lookupKeys(ch));
    const auto found = rows(*lookup);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].attribute("NR_CHE").value(), "850001");
    EXPECT_STREQ(found[0].attribute("NR_SER").value(), "A");
    EXPECT_STREQ(found[0].attribute("VL_CH").value(), "1234.56");
    EXPECT_STREQ(found[0].attribute("DT_DEP").value(), "05/03/2010");
    EXPECT_STREQ(found[0].attribute("DC_FAV").value(), "FORNECEDOR DE PAPEL LTDA");

    const auto stored = findIssuedCheque(store().connection(),
                                         ChequeKey{100, 100, 9001, "3321-9", "45012", "850001", "A"});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->amountCents, 123456);
    EXPECT_EQ(stored->depositDateIso, "2010-03-05");
    EXPECT_EQ(stored->note, "COMPRA DE BOBINAS");
    EXPECT_EQ(std::to_string(stored->issuedBy), userCode());

    // Again, even with other values: refused, the register keeps the first.
    Cheque again = ch;
    again.amount = "5,00";
    EXPECT_EQ(statusOf(*get(recordKeys(again))), chequeAlreadyIssuedText("850001", "A"));
    EXPECT_EQ(registerSize(), 1);
    EXPECT_EQ(findIssuedCheque(store().connection(), stored->key)->amountCents, 123456);

    // Another series, or the same number on another account, is another cheque.
    Cheque otherSeries = ch;
    otherSeries.series = "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ"; // 15 characters, 30 bytes
    EXPECT_EQ(statusOf(*get(recordKeys(otherSeries))), "OK");
    Cheque otherAccount = ch;
    otherAccount.bank = "9033";
    otherAccount.agency = "0412";
    otherAccount.account = "13002754";
    EXPECT_EQ(statusOf(*get(recordKeys(otherAccount))), "OK");
    EXPECT_EQ(registerSize(), 3);

    // The placeholder of the client's list (bank 0, no agency or account) finds nothing.
    Cheque placeholder = ch;
    placeholder.bank = "0";
    placeholder.agency.clear();
    placeholder.account.clear();
    EXPECT_EQ(rowCount(*get(lookupKeys(placeholder))), 0u);
}

TEST_F(BackendChequeTest, RecordingNeedsTheRightEMI005) {
    ASSERT_TRUE(loginAs(100, "consulta", "zalt-consulta"));
    EXPECT_EQ(statusOf(*get(recordKeys(Cheque{}))), noRightText("EMI005"));
    ASSERT_TRUE(loginAs(100, "faturista", "zalt-faturista"));
    EXPECT_EQ(statusOf(*get(recordKeys(Cheque{}))), noRightText("EMI005"));
    EXPECT_EQ(registerSize(), 0);
    // Looking up and listing are open to every session.
    EXPECT_EQ(rowCount(*get(lookupKeys(Cheque{}))), 0u);
    EXPECT_EQ(rowCount(*get(accountKeys(""))), 4u);
}

TEST_F(BackendChequeTest, BadValuesAreRefusedWithATextAndNothingIsRecorded) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    struct Case {
        const char* what;
        void (*change)(Cheque&);
        std::string expected;
    };
    const Case cases[] = {
        {"two commas", [](Cheque& c) { c.amount = "1,2,3"; }, invalidValueText("VL_CH")},
        {"letters", [](Cheque& c) { c.amount = "12a"; }, invalidValueText("VL_CH")},
        {"point form", [](Cheque& c) { c.amount = "1234.56"; }, invalidValueText("VL_CH")},
        {"bad grouping", [](Cheque& c) { c.amount = "1.23,00"; }, invalidValueText("VL_CH")},
        {"three decimals", [](Cheque& c) { c.amount = "12,345"; }, invalidValueText("VL_CH")},
        {"zero", [](Cheque& c) { c.amount = "0,00"; }, invalidValueText("VL_CH")},
        {"negative", [](Cheque& c) { c.amount = "-5,00"; }, invalidValueText("VL_CH")},
        {"above maximum", [](Cheque& c) { c.amount = "10.000.000.000.000,00"; }, invalidValueText("VL_CH")},
        {"no date", [](Cheque& c) { c.date = ""; }, invalidValueText("DT_DEP")},
        {"31 February", [](Cheque& c) { c.date = "31/02/2010"; }, invalidValueText("DT_DEP")},
        {"ISO date", [](Cheque& c) { c.date = "2010-03-05"; }, invalidValueText("DT_DEP")},
        {"short date", [](Cheque& c) { c.date = "5/3/2010"; }, invalidValueText("DT_DEP")},
        {"no number", [](Cheque& c) { c.number = ""; }, invalidValueText("NR_CHE")},
        {"number too long", [](Cheque& c) { c.number = "1234567890123456"; }, invalidValueText("NR_CHE")},
        {"number with a letter", [](Cheque& c) { c.number = "85000A"; }, invalidValueText("NR_CHE")},
        {"number with a blank inside", [](Cheque& c) { c.number = "850 001"; }, invalidValueText("NR_CHE")},
        {"number of blanks", [](Cheque& c) { c.number = "   "; }, invalidValueText("NR_CHE")},
        {"series of blanks", [](Cheque& c) { c.series = "  "; }, invalidValueText("NR_SER")},
        {"no series", [](Cheque& c) { c.series = ""; }, invalidValueText("NR_SER")},
        {"series too long", [](Cheque& c) { c.series = "ABCDEFGHIJKLMNOP"; }, invalidValueText("NR_SER")},
        {"bank not a number", [](Cheque& c) { c.bank = "1 OR 1=1"; }, invalidValueText("ID_PES_BAN")},
        {"placeholder account",
         [](Cheque& c) {
             c.bank = "0";
             c.agency.clear();
             c.account.clear();
         },
         std::string(kBankAccountNotFoundText)},
        {"company 7's account",
         [](Cheque& c) {
             c.agency = "1615-2";
             c.account = "30877";
         },
         std::string(kBankAccountNotFoundText)},
        {"inactive account",
         [](Cheque& c) {
             c.bank = "9104";
             c.agency = "0235";
             c.account = "00019877";
         },
         std::string(kBankAccountInactiveText)},
    };
    for (const Case& k : cases) {
        Cheque ch;
        k.change(ch);
        EXPECT_EQ(statusOf(*get(recordKeys(ch))), k.expected) << k.what;
    }
    EXPECT_EQ(registerSize(), 0);
    // The value parser itself, on the forms that pass.
    EXPECT_EQ(parseBrMoney("1.234,56"), 123456);
    EXPECT_EQ(parseBrMoney("0,5"), 50);
    EXPECT_EQ(parseBrMoney("100"), 10000);
    EXPECT_EQ(parseBrMoney("9.999.999.999.999,99"), 999999999999999);
}

TEST(ChequeKeys, NumberAsAWholeNumberAndSeriesWithoutCaseOrBlanksAround) {
    const std::pair<const char*, const char*> numbers[] = {
        {"123", "123"}, {"0123", "123"}, {" 123", "123"},  {"123 ", "123"}, {"  000123  ", "123"},
        {"0", "0"},     {"000", "0"},    {"1230", "1230"}, {"12a", "12a"},  {" 0 12 ", "0 12"},
    };
    for (const auto& [number, key] : numbers)
        EXPECT_EQ(chequeNumberKey(number), key) << '"' << number << '"';
    const std::pair<const char*, const char*> series[] = {
        {"V", "V"}, {"v", "V"},     {" v ", "V"}, {"ab c", "AB C"},
        {"ç", "Ç"}, {"çÃo", "ÇÃO"}, {"é1", "É1"}, {"÷", "÷"}, // not a letter
        {"ÿ", "ÿ"}, {"ÇÇÇ", "ÇÇÇ"},
    };
    for (const auto& [text, key] : series)
        EXPECT_EQ(chequeSeriesKey(text), key) << '"' << text << '"';
}

// 123, 0123, " 123" and "123 " are one cheque number, "V", "v" and " v " one series: a second
// record of the cheque under any spelling is refused, and a look-up under any spelling finds it
// as it was recorded.
TEST_F(BackendChequeTest, AChequeIsTheSameUnderEverySpellingOfItsNumberAndSeries) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    Cheque first;
    first.number = "123";
    first.series = "V";
    ASSERT_EQ(statusOf(*get(recordKeys(first))), "OK");
    const std::pair<const char*, const char*> spellings[] = {
        {"123", "V"}, {"0123", "V"}, {" 123", "V"}, {"123 ", "V"}, {"000000000000123", "V"},
        {"123", "v"}, {"0123", "v"}, {"123", " V"}, {"123", "v "}, {" 0123 ", " v "},
    };
    for (const auto& [number, series] : spellings) {
        Cheque again;
        again.number = number;
        again.series = series;
        const std::string what = std::string("\"") + number + "\" \"" + series + "\"";
        EXPECT_EQ(statusOf(*get(recordKeys(again))), chequeAlreadyIssuedText(number, series)) << what;
        const auto lookup = get(lookupKeys(again));
        const auto found = rows(*lookup);
        ASSERT_EQ(found.size(), 1u) << what;
        EXPECT_STREQ(found[0].attribute("NR_CHE").value(), "123") << what;
        EXPECT_STREQ(found[0].attribute("NR_SER").value(), "V") << what;
    }
    EXPECT_EQ(registerSize(), 1);

    // Other numbers and series are other cheques.
    for (const auto& [number, series] :
         {std::pair{"1230", "V"}, {"12", "V"}, {"0", "V"}, {"123", "W"}, {"123", "VV"}}) {
        Cheque other;
        other.number = number;
        other.series = series;
        EXPECT_EQ(rowCount(*get(lookupKeys(other))), 0u) << number << " " << series;
        EXPECT_EQ(statusOf(*get(recordKeys(other))), "OK") << number << " " << series;
    }
    EXPECT_EQ(registerSize(), 6);
}

// Eight clients record one cheque at once, each under another spelling: one record, seven refusals.
TEST_F(BackendChequeTest, RacingRecordsOfOneChequeUnderOtherSpellingsRecordItOnce) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    const std::pair<std::string, std::string> spellings[kRacingClients] = {
        {"", "V"}, {"0", "V"}, {" ", "V"}, {"00", "v"}, {"", "v"}, {"0", " v"}, {"000", "V "}, {" 0", "v"},
    };
    expectEachRecordedOnceWhenRacing(10, [&](int client, int n) {
        Cheque ch;
        ch.number = spellings[client].first + std::to_string(700001 + n);
        ch.series = spellings[client].second;
        return ch;
    });
}

// A register recorded before cheques were compared by number and series forms: 123 and 0123 of one
// account are two rows. Upgrading keeps both, gives the older one the compared forms and names the
// other in the server's log; from then on the cheque is found and refused under any spelling.
class ChequeRegisterUpgradeTest : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        const auto db = databaseAtVersion(config.database, 6);
        Connection& c = *db;
        const char* rows[][4] = {
            // number, series, issued at, payee
            {"123", "V", "2009-01-05T10:00:00Z", "PRIMEIRO"},
            {"0123", "V", "2009-01-06T10:00:00Z", "SEGUNDO"},
            {" 123", "v", "2009-01-07T10:00:00Z", "TERCEIRO"},
            {"0555", "a", "2009-01-08T10:00:00Z", "SOZINHO"},
            {"12a", "X", "2009-01-09T10:00:00Z", "ANTIGO"},
        };
        for (const auto& r : rows)
            c.prepare("INSERT INTO issued_cheques (company_code, establishment_id, bank_id, agency, account,"
                      " cheque_number, series, amount, payee, deposit_date, note, issued_by, issued_at)"
                      " VALUES (100, 100, 9001, '3321-9', '45012', ?, ?, 1000, ?, '2009-02-01', '', 1, ?)")
                .bindAll(r[0], r[1], r[3], r[2])
                .execute();
    }

    ChequeKey key(std::string number, std::string series) {
        return ChequeKey{100, 100, 9001, "3321-9", "45012", std::move(number), std::move(series)};
    }
    std::vector<std::string> payees() {
        std::vector<std::string> out;
        auto st = store().connection().prepare("SELECT payee FROM issued_cheques ORDER BY issued_at");
        while (st.step())
            out.push_back(st.text(0));
        return out;
    }
};

TEST_F(ChequeRegisterUpgradeTest, CollidingRowsAreKeptAndNamedInTheLog) {
    EXPECT_THAT(payees(), ElementsAre("PRIMEIRO", "SEGUNDO", "TERCEIRO", "SOZINHO", "ANTIGO"));

    const std::vector<std::string> notices = noticeLines();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("nº \"0123\" série \"V\" repete nº \"123\" série \"V\""), std::string::npos)
        << notices[0];
    EXPECT_NE(notices[1].find("nº \" 123\" série \"v\" repete nº \"123\" série \"V\""), std::string::npos)
        << notices[1];
    for (const std::string& line : notices)
        EXPECT_NE(line.find("empresa 100, estabelecimento 100, banco 9001, agência 3321-9, conta 45012"),
                  std::string::npos)
            << line;

    // Every spelling finds the older row; none can be recorded again.
    for (const auto& [number, series] :
         {std::pair{"123", "V"}, {"0123", "V"}, {" 123", "v"}, {"00123", "v"}}) {
        const auto found = findIssuedCheque(store().connection(), key(number, series));
        ASSERT_TRUE(found) << number;
        EXPECT_EQ(found->payee, "PRIMEIRO") << number;
        IssuedChequeRow again = *found;
        again.key = key(number, series);
        EXPECT_FALSE(store().write([&](Connection& c) { return insertIssuedCheque(c, again); })) << number;
    }
    const auto alone = findIssuedCheque(store().connection(), key("555", "A"));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->key.number, "0555");
    EXPECT_EQ(alone->key.series, "a");
    EXPECT_TRUE(findIssuedCheque(store().connection(), key("12a", "x")));
    EXPECT_EQ(payees().size(), 5u);
}

// Eight clients record the same ten cheques at once: each cheque is recorded exactly once, every
// other attempt is refused as a duplicate.
TEST_F(BackendChequeTest, RacingRecordsOfTheSameChequeRecordItOnce) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    expectEachRecordedOnceWhenRacing(10, [](int, int n) {
        Cheque ch;
        ch.number = std::to_string(900001 + n);
        return ch;
    });
}

TEST_F(BackendChequeTest, EveryCommandNeedsASession) {
    ASSERT_TRUE(loginAs(100, "cheques", "zalt-cheques"));
    const std::vector<Keys> all = {accountKeys(""), lookupKeys(Cheque{}), recordKeys(Cheque{})};
    forgetCookie();
    for (const Keys& k : all)
        EXPECT_EQ(statusOf(*get(k)), kNoSessionText) << k[0].second;
    EXPECT_EQ(registerSize(), 0);
}

} // namespace
} // namespace zalt::backend::test
