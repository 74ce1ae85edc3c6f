#pragma once
// SQLite lets one connection write at a time. Instead of letting writers meet inside SQLite, where
// the loser sleeps in the busy handler with a growing back-off (and a late comer may overtake a
// waiter), the server's writes queue here in arrival order and one writer at a time commits them.
// The writer that finds nobody writing takes every write queued at that moment and runs them in
// order in one transaction on its own connection, each inside a savepoint of its own: a write that
// fails is undone alone and its caller gets its exception; the others are committed together (one
// commit, one sync to disk). Every caller returns only once its write is committed, or with the
// error that kept it from being committed. Then the first write queued meanwhile leads the next
// batch. Readers never pass through this queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace zalt::backend {

class Connection;

class WriterQueue {
public:
    using Job = std::function<void(Connection&)>;

    // Runs job(c) in a write transaction (on `own` or on the connection of the writer leading its
    // batch) and returns once it is committed; rethrows what the job or the commit threw.
    void run(Connection& own, const Job& job);
    std::size_t waiting() const; // writes queued and not started yet

private:
    struct Entry {
        const Job* job = nullptr;
        std::exception_ptr error;
        bool done = false;
        bool lead = false;
        std::condition_variable wake;
    };
    static void commitBatch(Connection& c, const std::vector<Entry*>& batch);

    mutable std::mutex mutex_;
    bool leading_ = false;
    std::deque<Entry*> queue_;
};

} // namespace zalt::backend
