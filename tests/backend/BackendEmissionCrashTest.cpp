// The real zalt-server process killed with SIGKILL in the middle of an NF generation load, then
// started again on the same database: every NF answered "OK" is there and complete, and no order
// is half invoiced.

#include "BackendEmissionSeed.h"
#include "BackendServerFixture.h"
#include "ServerProcess.h"

#include "store/Database.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

// A client that tolerates a dead server (the fixture's client reports a failed request as a test
// failure).
class RawClient {
public:
    // Keep-alive keeps one connection per client. The 5 s connect and 10 s read timeouts limit how
    // long a request to a killed server can hang. URL encoding is off because get builds the query
    // with encodeValue itself.
    explicit RawClient(int port) : http_("127.0.0.1", port) {
        http_.set_keep_alive(true);
        http_.set_connection_timeout(5);
        http_.set_read_timeout(10);
        http_.set_url_encode(false);
    }
    // The body, or nothing when the request failed.
    std::optional<std::string> get(const Keys& keys) {
        // Builds k=v pairs joined by '&', with no leading separator.
        std::string query;
        for (const auto& [k, v] : keys)
            query += (query.empty() ? "" : "&") + k + "=" + encodeValue(v);
        httplib::Headers headers;
        if (!cookie_.empty()) headers.emplace("Cookie", "ZALTSESSAO=" + cookie_);
        auto r = http_.Get("/Zuvurazev/ZaltEmissao.asp?" + query, headers);
        // A missing result (connection refused, reset or timed out) becomes nullopt rather than a
        // test failure, which lets worker threads outlive the kill.
        if (!r) return std::nullopt;
        const std::string sc = r->get_header_value("Set-Cookie");
        // Keeps the session value after the 11-character "ZALTSESSAO=" prefix, up to the first
        // ';'. When there is no ';', find gives npos and substr takes the rest.
        if (sc.rfind("ZALTSESSAO=", 0) == 0) cookie_ = sc.substr(11, sc.find(';') - 11);
        return r->body;
    }
    // Reads SERVERNAME and USERCODE from the first row under the root; every generation request
    // sends them back. Success depends only on a session cookie having been set.
    bool login() {
        auto body =
            get({{"comando", "LOGIN"}, {"EMPRESA", "100"}, {"USUARIO", "admin"}, {"SENHA", "zalt-admin"}});
        if (!body) return false;
        pugi::xml_document doc;
        doc.load_string(body->c_str());
        pugi::xml_node row = doc.first_child().first_child();
        serverName_ = row.attribute("SERVERNAME").value();
        user_ = row.attribute("USERCODE").value();
        return !cookie_.empty();
    }
    const std::string& serverName() const { return serverName_; }
    const std::string& user() const { return user_; }

private:
    httplib::Client http_;
    std::string cookie_, serverName_, user_;
};

struct Answered {
    std::int64_t order = 0;
    std::string number, series;
};

TEST(BackendEmissionCrash, KilledMidLoadLosesNothingAnsweredAndHalfInvoicesNothing) {
    TempDir dir;
    const auto db = dir.path() / "zalt.db";
    // The test works on its own copy of the template, so the kill cannot damage the shared file.
    std::filesystem::copy_file(demoDatabaseTemplate(), db);
    constexpr int kOrders = 600;
    std::vector<std::int64_t> orders;
    {
        // The Store is destroyed at the end of this block, before the server process opens the
        // same file.
        Store store(db);
        store.write([&](Connection& c) {
            const EmissionSeed seed = seedEmission(c, 100, 100);
            for (int i = 0; i < kOrders; ++i)
                orders.push_back(makeOrder(c, seed, {.items = 1 + i % 7, .installments = i % 5}));
        });
    }

    std::vector<Answered> answered;
    {
        ServerProcess server(db);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();

        std::atomic<int> next{0};
        // Counts OK replies and decides when the server is killed.
        std::atomic<int> okCount{0};
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                RawClient cl(port);
                // A thread whose login fails does no work, and the remaining threads drain the
                // queue.
                if (!cl.login()) return;
                for (int i = next++; i < kOrders; i = next++) {
                    const std::int64_t order = orders[static_cast<std::size_t>(i)];
                    auto body = cl.get({{"COMANDO", "SP_GERA_NF"},
                                        {"ID_ETB_ZALT", "100"},
                                        {"ID_ORD_FAT", std::to_string(order)},
                                        {"ID_PES", cl.user()},
                                        {"ServerName", cl.serverName()}});
                    // Any failed request means the process was killed, so this worker stops.
                    if (!body) return; // the server is gone
                    pugi::xml_document doc;
                    doc.load_string(body->c_str());
                    pugi::xml_node e = doc.first_child();
                    // The status is the root element's second attribute. Replies that are not OK
                    // are skipped and not recorded as answered.
                    if (std::string(e.first_attribute().next_attribute().value()) != "OK") continue;
                    std::lock_guard lock(mutex);
                    // The number is the first attribute of the root's first child, and the series
                    // is the first attribute of that child's next sibling.
                    answered.push_back({order, e.first_child().first_attribute().value(),
                                        e.first_child().next_sibling().first_attribute().value()});
                    ++okCount;
                }
            });
        }
        // Kill once the load is well under way.
        const auto end = std::chrono::steady_clock::now() + 30s;
        // Waits for 100 OK replies or 30 seconds, whichever comes first, then kills the process
        // while other requests may still be in flight.
        while (okCount < 100 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        server.killHard();
        for (auto& th : threads)
            th.join();
        // The test is only meaningful if the kill hit mid-load: at least 100 answered, but not all
        // 600.
        ASSERT_GE(okCount.load(), 100) << "the load did not get going";
        ASSERT_LT(okCount.load(), kOrders) << "the server was killed only after the load";
    }

    // Started again on the same database: every NF answered "OK" can be printed, complete.
    {
        ServerProcess server(db);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();
        RawClient cl(port);
        ASSERT_TRUE(cl.login());
        for (const Answered& a : answered) {
            // The order's position gives the expected content. For example, index 12 means 1 + 12
            // % 7 = 6 items and 12 % 5 = 2 installments.
            const std::size_t index =
                static_cast<std::size_t>(std::find(orders.begin(), orders.end(), a.order) - orders.begin());
            auto body = cl.get({{"comando", "sel_gera_nf"},
                                {"ID_ETB_ZALT", "100"},
                                {"ID_NF_TORVO", a.number},
                                {"CD_SER_NF", a.series},
                                {"ServerName", cl.serverName()}});
            ASSERT_TRUE(body);
            pugi::xml_document doc;
            doc.load_string(body->c_str());
            pugi::xml_node e = doc.first_child();
            ASSERT_STREQ(e.first_attribute().next_attribute().value(), "OK") << a.number;
            std::size_t items = 0;
            for (pugi::xml_node n : e.children("ITEM"))
                items += n ? 1 : 0;
            EXPECT_EQ(items, 1 + index % 7) << a.number;
            EXPECT_EQ(std::atoi(e.child("CABECALHO").attribute("QTDE_PARC").value()),
                      static_cast<int>(index % 5));
            // A non-empty total shows the header totals were written along with the items.
            EXPECT_STRNE(e.child("TOTAIS").attribute("VALOR_TOT_NF").value(), "");
        }
        // The server is stopped before the database is opened directly below.
        server.stop();
    }

    // In the store: invoiced <=> exactly one live NF, each with all the order's items and
    // installments; the numbers 1..n with no gap, n the series' last number.
    Store store(db);
    std::int64_t invoiced = 0;
    store.read([&](Connection& c) {
        for (std::int64_t order : orders) {
            const auto state = findOrder(c, 100, 100, order);
            ASSERT_TRUE(state);
            const auto nf = liveNfOfOrder(c, order);
            // Invoiced status must match the presence of a live NF in both directions. Either
            // mismatch would be a half-invoiced order.
            EXPECT_EQ(state->status == OrderStatus::Invoiced, nf.has_value()) << order;
            if (!nf) continue;
            ++invoiced;
            EXPECT_EQ(nfItems(c, nf->id).size(), orderItems(c, order).size()) << order;
            EXPECT_EQ(nfInstallments(c, nf->id).size(), orderInstallments(c, order).size()) << order;
            // Item and installment counts must equal the order's, so a partly written NF fails
            // here.
            ASSERT_TRUE(nfHeader(c, nf->id));
        }
        // T1 numbers 1..invoiced must all exist and invoiced + 1 must not. This also covers NFs
        // committed whose reply was lost in the kill.
        for (std::int64_t n = 1; n <= invoiced; ++n)
            EXPECT_TRUE(findNf(c, 100, 100, "T1", n)) << n;
        EXPECT_FALSE(findNf(c, 100, 100, "T1", invoiced + 1));
    });
    // invoiced may exceed answered, because an NF can be committed before its reply reaches the
    // client.
    EXPECT_GE(invoiced, static_cast<std::int64_t>(answered.size()));
    Connection& c = store.connection();
    Transaction probe(c); // rolled back: only reads the next number
    // The series counter must continue right after the stored NFs, so the restart neither reuses
    // nor skips a number.
    EXPECT_EQ(takeNextNfNumber(c, 100, 100, "T1"), invoiced + 1);
}

} // namespace
} // namespace zalt::backend::test
