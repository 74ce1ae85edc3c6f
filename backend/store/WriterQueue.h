#pragma once
// SQLite lets one connection write at a time. Instead of letting writers meet inside SQLite, where
// the loser sleeps in the busy handler with a growing back-off (and a late comer may overtake a
// waiter), the server's writers take turns here first: in arrival order, one at a time, each
// woken only when its turn comes. Readers never pass through this queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace zalt::backend {

class WriterQueue {
public:
    void lock();   // waits for the turn of the calling thread
    void unlock(); // hands the turn to the longest waiting writer
    std::size_t waiting() const; // writers waiting for their turn now

private:
    struct Waiter {
        std::condition_variable wake;
        bool granted = false;
    };
    mutable std::mutex mutex_;
    bool busy_ = false;
    std::deque<Waiter*> waiting_;
};

} // namespace zalt::backend
