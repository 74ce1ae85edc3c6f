// zalt-bench-seed: adds the benchmark's emission data to a database that already holds the demo
// companies: in company 100, establishment 100, open billing orders up to 200 (the demo's own count
// too) and one order of 40 items whose NF the benchmark generates. Prints "BENCH_NF_ORDER=<id>".
//
//   zalt-bench-seed --db PATH

#include "BackendEmissionSeed.h"

#include "store/Database.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    namespace zb = zalt::backend;
    if (argc != 3 || std::string_view(argv[1]) != "--db") {
        std::fprintf(stderr, "Uso: zalt-bench-seed --db CAMINHO\n");
        return 2;
    }
    try {
        zb::Store store(argv[2]);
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
