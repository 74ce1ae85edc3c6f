// The check a kept reply makes before it is served: has anything committed to the database since the
// thread last asked? Per call, on 1 to 8 threads at once, each with its own connection as the
// server's threads have: reading the WAL index's header (what the server does) against a read
// transaction of the connection (PRAGMA data_version, what it does on a file without a WAL index).
// Run: build-release/bench/bench_commit_check (medians).
#include "store/CommitWatch.h"
#include "store/Database.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace zalt::backend;

namespace {

// One database for the whole run, with a store (and so its write connection) open on it.
struct Database {
    Database()
        : dir(std::filesystem::temp_directory_path() / ("zalt-bench-check-" + std::to_string(getpid()))),
          store((std::filesystem::create_directories(dir), dir / "zalt.db")), watchedBy(dir / "zalt.db"),
          watch(CommitWatch::attach(watchedBy)) {}
    ~Database() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    Store store;
    Connection watchedBy;
    std::unique_ptr<CommitWatch> watch;
};

Database& database() {
    static Database db;
    return db;
}

void check(benchmark::State& state, bool withWatch) {
    Database& db = database();
    if (withWatch && !db.watch) {
        state.SkipWithError("no WAL index to watch");
        return;
    }
    Connection mine(db.dir / "zalt.db");
    const CommitWatch* watch = withWatch ? db.watch.get() : nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(mine.sawCommitsSinceLastAsked(watch));
}

void BM_WalIndexHeader(benchmark::State& state) { check(state, true); }
void BM_ReadTransaction(benchmark::State& state) { check(state, false); }

} // namespace

BENCHMARK(BM_WalIndexHeader)->ThreadRange(1, 8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTransaction)->ThreadRange(1, 8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
