// NF generation from many clients at once: numbers per series without gap or duplicate, each order
// invoiced once.

#include "BackendEmissionTestSupport.h"

#include "commands/EmissionCommands.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace zalt::backend::test {
namespace {

class BackendEmissionConcurrencyTest : public BackendEmissionTest {
protected:
    // Logs in n new clients as the same user on company 100. A failed login is only a non-fatal
    // expectation failure, and that client is still returned.
    std::vector<std::unique_ptr<TestClient>> loggedInClients(int n) {
        std::vector<std::unique_ptr<TestClient>> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(newClient());
            EXPECT_TRUE(out.back()->loginAs(100, "admin", "zalt-admin"));
        }
        return out;
    }
};

TEST_F(BackendEmissionConcurrencyTest, SixteenClientsGenerateFourHundredNfs) {
    // Series alternate by index parity: even i goes to T1 and odd i to T2. That gives each series
    // exactly 200 orders, which the per-series size check below relies on.
    constexpr int kOrders = 400;
    constexpr int kClients = 16;
    std::vector<std::int64_t> orders;
    store().write([&](Connection& c) {
        for (int i = 0; i < kOrders; ++i)
            orders.push_back(test::makeOrder(
                c, seed_, {.items = 1 + i % 5, .installments = i % 4, .series = i % 2 ? "T2" : "T1"}));
    });
    auto clients = loggedInClients(kClients);

    // Each post-increment hands one order index to exactly one thread, so every order is requested
    // once. A thread stops after it draws an index of kOrders or more.
    std::atomic<int> next{0};
    std::mutex mutex;
    std::map<std::int64_t, Generated> results; // order -> reply
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t) {
        threads.emplace_back([&, t] {
            TestClient& cl = *clients[static_cast<std::size_t>(t)];
            for (int i = next++; i < kOrders; i = next++) {
                const std::int64_t order = orders[static_cast<std::size_t>(i)];
                Generated g = generated(*cl.get(geraNfKeys(cl, std::to_string(order))));
                // Only the map insert is locked. The request itself runs unlocked, so the server
                // receives truly concurrent calls.
                std::lock_guard lock(mutex);
                results[order] = g;
            }
        });
    }
    for (auto& th : threads)
        th.join();

    // 400 entries show that every order got a reply and no two threads reported the same order.
    ASSERT_EQ(results.size(), static_cast<std::size_t>(kOrders));
    std::map<std::string, std::vector<std::int64_t>> numbers;
    for (const auto& [order, g] : results) {
        ASSERT_EQ(g.status, "OK") << order;
        numbers[g.series].push_back(std::stoll(g.number));
    }
    // Consecutive per series, from the series' last number on, no gap and no duplicate.
    const std::map<std::string, std::int64_t> first = {{"T1", 1}, {"T2", 100}};
    ASSERT_EQ(numbers.size(), 2u);
    // After sorting, list[i] must equal first + i. For T2 the 200 numbers must be exactly
    // 100..299, so any duplicate or gap shifts an element and fails.
    for (auto& [series, list] : numbers) {
        std::sort(list.begin(), list.end());
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kOrders / 2)) << series;
        for (std::size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(list[i], first.at(series) + static_cast<std::int64_t>(i)) << series;
    }
    // In the store: every order invoiced with exactly the NF it was answered, and nothing more.
    store().read([&](Connection& c) {
        for (const auto& [order, g] : results) {
            // Each order must be Invoiced, and its live NF must carry the number and series given
            // in the reply.
            EXPECT_EQ(findOrder(c, 100, 100, order)->status, OrderStatus::Invoiced);
            const auto nf = liveNfOfOrder(c, order);
            ASSERT_TRUE(nf);
            EXPECT_EQ(std::to_string(nf->number), g.number);
            EXPECT_EQ(nf->series, g.series);
        }
        // T1 ends at 200 and T2 at 299, so 201 and 300 must not exist. This rules out numbers
        // taken beyond those handed out.
        EXPECT_FALSE(findNf(c, 100, 100, "T1", 201));
        EXPECT_FALSE(findNf(c, 100, 100, "T2", 300));
    });
}

TEST_F(BackendEmissionConcurrencyTest, EightClientsRacingOnOneOrderGetOneNf) {
    // The five rounds share one database, so each round takes the next T1 number.
    for (int round = 0; round < 5; ++round) {
        const std::int64_t order = makeOrder();
        auto clients = loggedInClients(8);
        std::vector<Generated> replies(clients.size());
        // Start barrier: each thread increments ready and spins until all 8 have arrived, so the
        // requests go out as close together as possible.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < clients.size(); ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < static_cast<int>(clients.size()))
                    std::this_thread::yield();
                // Each thread writes only its own slot replies[t], so no lock is needed.
                replies[t] = generated(*clients[t]->get(geraNfKeys(*clients[t], std::to_string(order))));
            });
        }
        for (auto& th : threads)
            th.join();
        const auto ok = std::count_if(replies.begin(), replies.end(),
                                      [](const Generated& g) { return g.status == "OK"; });
        // Exactly one client wins. Every other reply must carry the order-already-invoiced text
        // instead of a second NF.
        EXPECT_EQ(ok, 1);
        for (const Generated& g : replies) {
            if (g.status != "OK") {
                EXPECT_EQ(g.status, orderInvoicedText(order));
            }
        }
        store().read([&](Connection& c) {
            const auto nf = liveNfOfOrder(c, order);
            ASSERT_TRUE(nf);
            // Round r gets number r + 1 because each earlier round took one. The absence of r + 2
            // shows the losing clients consumed no number.
            EXPECT_EQ(nf->number, round + 1);
            EXPECT_FALSE(findNf(c, 100, 100, "T1", round + 2)); // no second number taken
        });
    }
}

} // namespace
} // namespace zalt::backend::test
