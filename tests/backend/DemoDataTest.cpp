#include "BackendServerFixture.h"

#include "store/CheckDigits.h"
#include "store/Database.h"
#include "demo/DemoData.h"
#include "store/Passwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace zalt::backend {
namespace {

// A rule of the client's company/establishment tables: empty lists mean "any"; `except` turns the
// establishment list into "any but these".
struct Rule {
    std::vector<std::int64_t> companies;
    std::vector<std::int64_t> establishments;
    bool except = false;

    bool matches(std::int64_t company, std::int64_t etb) const {
        const bool c = companies.empty() || std::count(companies.begin(), companies.end(), company) > 0;
        const bool listed = std::count(establishments.begin(), establishments.end(), etb) > 0;
        const bool e = establishments.empty() || (except ? !listed : listed);
        return c && e;
    }
};

// The printer-model table of the status bar and the two NF layout tables, row by row.
const std::vector<Rule> kStatusBar = {
    {{3681}, {}},
    {{2161}, {3381, 3382, 3384, 3385}},
    {{2161}, {3341, 3383, 5282}},
    {{2161}, {}},
    {{2801}, {4081}},
    {{2801}, {}},
    {{3881}, {6001}},
    {{3881}, {}},
    {{}, {6001}},
    {{3081, 3141}, {}},
    {{2421}, {}},
    {{821, 541, 3301, 3601}, {}},
    {{}, {5281}},
    {{4621}, {7321}},
    {{4621}, {}},
    {{}, {}},
};
const std::vector<Rule> kGeneration = {
    {{7}, {}},        {{1361, 141, 761}, {}}, {{2161}, {3385, 3384, 3381, 3382}},
    {{2161}, {3341}}, {{2161}, {3383}},       {{2161}, {}},
    {{2041}, {}},     {{2321}, {}},           {{1581}, {}},
    {{2801}, {}},     {{2421}, {}},           {{1521}, {}},
    {{821}, {}},      {{3301}, {}},           {{3881}, {6001}, true},
    {{}, {6001}},     {{3081, 3141}, {}},     {{}, {5282}},
    {{3601}, {}},     {{}, {5281}},           {{2541}, {}},
    {{3681}, {}},     {{4621, 541}, {}},      {{}, {}},
};
const std::vector<Rule> kReprint = {
    {{7}, {}},
    {{1361, 141}, {}},
    {{2161}, {3385, 3384, 3381, 3382}},
    {{2161}, {3341}},
    {{2161}, {3383}},
    {{2161}, {}},
    {{2041}, {}},
    {{2321}, {}},
    {{1581}, {}},
    {{2801}, {}},
    {{2421}, {}},
    {{1521}, {}},
    {{2541}, {}},
    {{821}, {}},
    {{3301}, {}},
    {{3881}, {6001}, true},
    {{}, {6001}},
    {{3081, 3141}, {}},
    {{}, {5282}},
    {{3601}, {}},
    {{}, {5281}},
    {{3681}, {}},
    {{4621, 541}, {}},
    {{}, {}},
};

std::size_t firstMatch(const std::vector<Rule>& table, std::int64_t company, std::int64_t etb) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].matches(company, etb)) return i;
    return table.size();
}

TEST(BackendDemoData, DemoEstablishmentsReachEveryRowOfTheClientTables) {
    for (const auto* table : {&kStatusBar, &kGeneration, &kReprint}) {
        std::set<std::size_t> reached;
        for (const DemoEstablishment& e : demoEstablishments())
            reached.insert(firstMatch(*table, e.company, e.establishment));
        for (std::size_t row = 0; row < table->size(); ++row)
            EXPECT_TRUE(reached.count(row)) << "row " << row + 1 << " of a table of " << table->size();
    }
    // The layouts with two bodies by establishment get both.
    auto has = [](std::int64_t c, std::int64_t e) {
        for (const DemoEstablishment& d : demoEstablishments())
            if (d.company == c && d.establishment == e) return true;
        return false;
    };
    EXPECT_TRUE(has(2421, 3621) && has(2421, 3622));
    EXPECT_TRUE(has(4621, 7321) && has(4621, 4622));
}

TEST(BackendDemoData, EveryEstablishmentHasALoginAndEveryRightHasUsersWithAndWithout) {
    std::set<std::pair<std::int64_t, std::int64_t>> withLogin;
    std::map<std::string_view, std::pair<int, int>> rightCounts; // with, without
    for (const DemoLogin& l : demoLogins()) {
        withLogin.insert({l.company, l.establishment});
        EXPECT_LE(l.password.size(), 20u) << l.login; // the client's password box takes 20
        for (std::string_view r : {"EMI001", "EMI002", "EMI003", "EMI005"}) {
            const bool has = std::count(l.rights.begin(), l.rights.end(), r) > 0;
            (has ? rightCounts[r].first : rightCounts[r].second)++;
        }
    }
    for (const DemoEstablishment& e : demoEstablishments())
        EXPECT_TRUE(withLogin.count({e.company, e.establishment})) << e.company << "/" << e.establishment;
    for (const auto& [right, counts] : rightCounts) {
        EXPECT_GT(counts.first, 0) << right;
        EXPECT_GT(counts.second, 0) << right;
    }
}

TEST(BackendDemoData, StoredDemoDataHasValidTaxIdsAndWorkingLogins) {
    Store store(test::demoDatabaseTemplate());
    auto st = store.connection().prepare(
        "SELECT company_code, establishment_id, legal_entity, tax_id FROM establishments");
    int count = 0;
    std::set<std::string> cnpjs;
    while (st.step()) {
        ++count;
        const std::string id = st.text(3);
        if (st.integer(2)) {
            EXPECT_TRUE(isValidCnpj(id)) << st.integer(0) << "/" << st.integer(1) << " " << id;
            EXPECT_TRUE(cnpjs.insert(id).second) << "CNPJ repeated: " << id;
        } else {
            EXPECT_TRUE(isValidCpf(id)) << st.integer(0) << "/" << st.integer(1) << " " << id;
        }
    }
    EXPECT_EQ(count, static_cast<int>(demoEstablishments().size()));

    // Each printed login opens with its password (hashes checked on every core).
    std::vector<std::pair<std::string, const DemoLogin*>> toCheck;
    for (const DemoLogin& l : demoLogins()) {
        auto q = store.connection().prepare(
            "SELECT password_hash FROM users WHERE company_code = ? AND login = ?");
        q.bindAll(l.company, l.login);
        ASSERT_TRUE(q.step()) << l.company << " " << l.login;
        toCheck.emplace_back(q.text(0), &l);
    }
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < toCheck.size(); i = next++)
                if (!verifyPassword(toCheck[i].first, toCheck[i].second->password)) ++failures;
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures.load(), 0);
}

// Argon2id is slow by design: the fill hashes each distinct demo password once, and every user who
// has it gets that hash (a login still verifies it at its full cost).
TEST(BackendDemoData, UsersWithOnePasswordShareOneHashAndNoOtherPasswordHasIt) {
    Store store(test::demoDatabaseTemplate());
    std::map<std::string, std::set<std::string>> hashesOfPassword;
    std::map<std::string, std::set<std::string>> passwordsOfHash;
    for (const DemoLogin& l : demoLogins()) {
        auto q = store.connection().prepare(
            "SELECT password_hash FROM users WHERE company_code = ? AND login = ?");
        q.bindAll(l.company, l.login);
        ASSERT_TRUE(q.step()) << l.company << " " << l.login;
        hashesOfPassword[l.password].insert(q.text(0));
        passwordsOfHash[q.text(0)].insert(l.password);
    }
    for (const auto& [password, hashes] : hashesOfPassword)
        EXPECT_EQ(hashes.size(), 1u) << password;
    for (const auto& [hash, passwords] : passwordsOfHash)
        EXPECT_EQ(passwords.size(), 1u) << hash;
}

TEST(BackendDemoData, AFilledDatabaseIsLeftAsItIs) {
    test::TempDir dir;
    std::filesystem::copy_file(test::demoDatabaseTemplate(), dir.path() / "d.db");
    Store store(dir.path() / "d.db");
    auto countUsers = [&] {
        auto st = store.connection().prepare("SELECT COUNT(*) FROM users");
        st.step();
        return st.integer(0);
    };
    const auto before = countUsers();
    EXPECT_FALSE(fillDemoData(store, test::kFixtureDate));
    EXPECT_EQ(countUsers(), before);
}

} // namespace
} // namespace zalt::backend
