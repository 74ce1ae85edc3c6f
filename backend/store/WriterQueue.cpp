#include "store/WriterQueue.h"

#include "store/Database.h"

namespace zalt::backend {

void WriterQueue::run(Connection& own, const Job& job) {
    Entry me;
    me.job = &job;
    std::unique_lock lock(mutex_);
    queue_.push_back(&me);
    if (leading_) {
        me.wake.wait(lock, [&] { return me.done || me.lead; });
        if (me.done) {
            lock.unlock();
            if (me.error) std::rethrow_exception(me.error);
            return;
        }
    }
    leading_ = true;
    const std::vector<Entry*> batch(queue_.begin(), queue_.end());
    queue_.clear();
    lock.unlock();

    commitBatch(own, batch);

    lock.lock();
    // An entry lives on its caller's stack: once it is marked done and the lock is released, the
    // caller may return, so nothing touches it afterwards.
    for (Entry* e : batch)
        if (e != &me) {
            e->done = true;
            e->wake.notify_one();
        }
    if (queue_.empty()) {
        leading_ = false;
    } else {
        queue_.front()->lead = true;
        queue_.front()->wake.notify_one();
    }
    lock.unlock();
    if (me.error) std::rethrow_exception(me.error);
}

void WriterQueue::commitBatch(Connection& c, const std::vector<Entry*>& batch) {
    try {
        Transaction tx(c, Transaction::Kind::Write);
        if (batch.size() == 1) {
            try {
                (*batch[0]->job)(c);
            } catch (...) {
                batch[0]->error = std::current_exception();
                return; // rolled back by tx
            }
        } else {
            for (Entry* e : batch) {
                c.prepare("SAVEPOINT escrita").execute();
                try {
                    (*e->job)(c);
                    c.prepare("RELEASE escrita").execute();
                } catch (...) {
                    e->error = std::current_exception();
                    // Some SQLite errors (disk full, I/O) end the whole transaction by themselves:
                    // then the writes before this one are lost too.
                    if (!c.inTransaction()) throw StoreError("transação desfeita pelo SQLite");
                    c.prepare("ROLLBACK TO escrita").execute();
                    c.prepare("RELEASE escrita").execute();
                }
            }
        }
        tx.commit();
    } catch (...) {
        // BEGIN, a savepoint or COMMIT failed: nothing of the batch is stored.
        const std::exception_ptr failure = std::current_exception();
        for (Entry* e : batch)
            if (!e->error) e->error = failure;
    }
}

std::size_t WriterQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace zalt::backend
