#include "http/LoginQueue.h"

#include <algorithm>
#include <utility>

namespace zalt::backend {

namespace {

// The weight of the last run in the moving average of the runs' times.
constexpr int kAverageOver = 8;

} // namespace

LoginQueue::LoginQueue(Options options)
    : options_(std::move(options)), threadCount_(std::max(1u, options_.threads)), recent_(options_.firstEstimate) {
    for (unsigned i = 0; i < threadCount_; ++i)
        threads_.emplace_back([this] {
            if (options_.threadStarted) options_.threadStarted();
            serve();
        });
}

LoginQueue::~LoginQueue() {
    stop();
}

LoginQueue::Clock::time_point LoginQueue::now() const {
    return options_.clock ? options_.clock() : Clock::now();
}

LoginQueue::Clock::duration LoginQueue::expectedWaitLocked(Turn turn) const {
    const std::size_t ahead = first_.size() + (turn == Turn::Later ? later_.size() : 0) + running_;
    return recent_ * static_cast<Clock::rep>(ahead) / static_cast<Clock::rep>(threadCount_);
}

LoginQueue::Clock::duration LoginQueue::expectedWait(Turn turn) const {
    std::lock_guard lock(mutex_);
    return expectedWaitLocked(turn);
}

LoginQueue::Clock::duration LoginQueue::recentRunTime() const {
    std::lock_guard lock(mutex_);
    return recent_;
}

std::size_t LoginQueue::queued() const {
    std::lock_guard lock(mutex_);
    return first_.size() + later_.size();
}

void LoginQueue::push(Turn turn, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        if (expectedWaitLocked(turn) <= options_.longestWait) {
            (turn == Turn::First ? first_ : later_).push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    job.run(Verdict::Busy);
}

void LoginQueue::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopped_ || !first_.empty() || !later_.empty(); });
        if (stopped_) return;
        auto& queue = first_.empty() ? later_ : first_;
        Job job = std::move(queue.front());
        queue.pop_front();
        ++running_;
        lock.unlock();
        if (job.wanted && !job.wanted()) {
            job.run(Verdict::Gone);
            job = {};
            lock.lock();
            --running_;
            continue;
        }
        const auto started = now();
        job.run(Verdict::Run);
        const auto took = now() - started;
        job = {};
        lock.lock();
        --running_;
        recent_ += (took - recent_) / kAverageOver;
    }
}

void LoginQueue::stop() {
    std::vector<std::thread> threads;
    std::deque<Job> first, later; // dropped once the lock is let go
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        first.swap(first_);
        later.swap(later_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads)
        t.join();
}

} // namespace zalt::backend
