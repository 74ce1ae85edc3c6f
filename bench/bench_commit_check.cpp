// The check a kept reply makes before it is served: has anything committed to the database since the
// thread last asked? Per call, on 1 to 8 threads at once, each with its own connection as the
// server's threads have:
//  - reading the WAL index's header (what the server does);
//  - a read transaction of the connection (PRAGMA data_version, what it does on a file without a
//    WAL index);
//  - one read transaction shared by the calls that arrive while it runs: a check that began after a
//    call arrived answers for it, at most one runs, the others wait for its answer.
// Run: build-release/bench/bench_commit_check (medians). "Time" is the wall time over the calls of
// all threads (a call of one thread takes threads x Time), "CPU" the processor time per call.
#include "store/CommitWatch.h"
#include "store/Database.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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

class SharedCheck {
public:
    std::uint64_t generation(Connection& mine) {
        std::unique_lock lock(mutex_);
        const std::uint64_t needed = started_ + 1; // the first check to start from now on
        while (finished_ < needed) {
            if (running_) {
                done_.wait(lock);
                continue;
            }
            running_ = true;
            const std::uint64_t number = ++started_;
            lock.unlock();
            const bool changed = mine.sawCommitsSinceLastAsked();
            lock.lock();
            generation_ += changed;
            finished_ = number;
            running_ = false;
            done_.notify_all();
        }
        return generation_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool running_ = false;
    std::uint64_t started_ = 0, finished_ = 0, generation_ = 0;
};

void BM_SharedReadTransaction(benchmark::State& state) {
    static SharedCheck shared;
    Connection mine(database().dir / "zalt.db");
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.generation(mine));
}

} // namespace

BENCHMARK(BM_WalIndexHeader)->ThreadRange(1, 8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadTransaction)->ThreadRange(1, 8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SharedReadTransaction)->ThreadRange(1, 8)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
