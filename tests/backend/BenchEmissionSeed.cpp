// zalt-bench-seed: adds the benchmark's emission data to a database that already holds the demo
// companies: in company 100, establishment 100, open billing orders up to 200 (the demo's own count
// too) and one order of 40 items whose NF the benchmark generates. Prints "BENCH_NF_ORDER=<id>".
// With --gen-orders N instead: N open orders of two items in company 100, establishment 6001 (whose
// demo user is filial6001), for the generation load; prints one "BENCH_GEN_ORDER=<id>" per order.
// With --documents N: financial documents in company 100 up to N in all (the demo's own counted),
// spread over its establishments and customers, so that sel_duplicata lists them all to the
// administrator; prints "BENCH_DOCUMENTS=<documents added>".
//
//   zalt-bench-seed --db PATH [--gen-orders N | --documents N]

#include "BackendEmissionSeed.h"
#include "FinanceDocumentSeed.h"

#include "demo/DemoShell.h"
#include "store/Database.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string_view>

namespace {

namespace zb = zalt::backend;

// Duplicatas of company 100 in turn over its establishments and customers.
void addDocuments(zb::Connection& c, int count) {
    std::vector<std::int64_t> establishments;
    for (const zb::DemoEstablishment& e : zb::demoEstablishments())
        if (e.company == 100) establishments.push_back(e.establishment);
    zb::test::addDuplicatas(c, 100, establishments, count);
}

} // namespace

int main(int argc, char** argv) {
    const bool generation = argc == 5 && std::string_view(argv[3]) == "--gen-orders";
    const bool documents = argc == 5 && std::string_view(argv[3]) == "--documents";
    if ((argc != 3 && !generation && !documents) || std::string_view(argv[1]) != "--db") {
        std::fprintf(stderr, "Uso: zalt-bench-seed --db CAMINHO [--gen-orders N | --documents N]\n");
        return 2;
    }
    try {
        zb::Store store(argv[2]);
        if (documents) {
            const int total = std::atoi(argv[4]);
            const int added = store.write([total](zb::Connection& c) {
                auto st = c.prepare("SELECT COUNT(*) FROM finance_documents WHERE company_code = 100");
                st.step();
                const int missing = std::max(0, total - static_cast<int>(st.integer(0)));
                addDocuments(c, missing);
                return missing;
            });
            std::printf("BENCH_DOCUMENTS=%d\n", added);
            return 0;
        }
        if (generation) {
            const int count = std::atoi(argv[4]);
            const auto orders = store.write([count](zb::Connection& c) {
                const auto seed = zb::test::seedEmission(c, 100, 6001);
                std::vector<std::int64_t> ids;
                for (int i = 0; i < count; ++i)
                    ids.push_back(zb::test::makeOrder(c, seed, {.items = 2, .installments = 1}));
                return ids;
            });
            for (const std::int64_t id : orders)
                std::printf("BENCH_GEN_ORDER=%lld\n", static_cast<long long>(id));
            return 0;
        }
        const std::int64_t nfOrder = store.write([](zb::Connection& c) {
            const auto seed = zb::test::seedEmission(c, 100, 100);
            int open = 0;
            zb::forEachOpenOrder(c, 100, 100, [&open](const zb::OpenOrderView&) { ++open; });
            for (int i = open; i < 200; ++i)
                zb::test::makeOrder(c, seed, {.items = 1 + i % 8, .installments = i % 4});
            return zb::test::makeOrder(c, seed, {.items = 40, .installments = 6, .series = "T2"});
        });
        std::printf("BENCH_NF_ORDER=%lld\n", static_cast<long long>(nfOrder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zalt-bench-seed: %s\n", e.what());
        return 1;
    }
    return 0;
}
