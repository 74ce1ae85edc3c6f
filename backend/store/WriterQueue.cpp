#include "store/WriterQueue.h"

namespace zalt::backend {

void WriterQueue::lock() {
    std::unique_lock lock(mutex_);
    if (!busy_ && waiting_.empty()) {
        busy_ = true;
        return;
    }
    Waiter me;
    waiting_.push_back(&me);
    me.wake.wait(lock, [&] { return me.granted; });
}

void WriterQueue::unlock() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The turn passes straight to the first waiter: nobody arriving now can take it first.
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    next->granted = true;
    next->wake.notify_one();
}

std::size_t WriterQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

} // namespace zalt::backend
