#include "http/LoginQueue.h"

#include <algorithm>
#include <utility>

namespace zalt::backend {

namespace {

// The weight of the last run in the moving average of the runs' times.
constexpr int kAverageOver = 8;
// While logins are held back, the threads look this often at least whether one has waited too long
// (a clock driven by tests moves without waking them).
constexpr std::chrono::milliseconds kHeldLook{50};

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

// The logins that go before one pushed now: the ones being hashed, the known workstations' (before
// another's), its address's own, and of each other address's, one for each round it waits at most.
LoginQueue::Clock::duration LoginQueue::expectedWait(Turn turn, std::size_t own) const {
    const Line& mine = line(turn);
    const std::size_t others = mine.shares.size() - (own > 0 ? 1 : 0);
    std::size_t ahead = running_ + own + std::min(mine.waiting - own, others * (own + 1));
    if (turn == Turn::Later) ahead += line(Turn::First).waiting;
    return recent_ * static_cast<Clock::rep>(ahead) / static_cast<Clock::rep>(threadCount_);
}

std::size_t LoginQueue::queued() const {
    std::lock_guard lock(mutex_);
    return lines_[0].waiting + lines_[1].waiting;
}

void LoginQueue::push(Turn turn, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        const Line& mine = line(turn);
        const auto share = mine.shares.find(job.owner.address);
        const std::size_t own =
            share == mine.shares.end() ? 0 : share->second.queued.size() + share->second.held;
        if (own < options_.perAddress && expectedWait(turn, own) <= options_.longestWait) {
            enqueue({std::move(job), turn, now() + options_.longestWait}, false);
            wake_.notify_one();
            return;
        }
    }
    job.run(Verdict::Busy);
}

// Behind its address's other logins, or ahead of them (a login that had its turn already); an
// address with none queued takes the last turn of the round.
void LoginQueue::enqueue(Waiting waiting, bool first) {
    Line& mine = line(waiting.turn);
    const std::uint64_t address = waiting.job.owner.address;
    Share& share = mine.shares[address];
    if (share.queued.empty()) mine.turns.push_back(address);
    if (first)
        share.queued.push_front(std::move(waiting));
    else
        share.queued.push_back(std::move(waiting));
    ++mine.waiting;
}

void LoginQueue::holdBack(Waiting waiting) {
    Line& mine = line(waiting.turn);
    ++mine.shares[waiting.job.owner.address].held;
    ++mine.waiting;
    held_.push_back(std::move(waiting));
}

// A login is taken out of its address's share: the share goes with its last login.
void LoginQueue::leave(Line& from, std::uint64_t address) {
    --from.waiting;
    const auto share = from.shares.find(address);
    if (share->second.queued.empty() && share->second.held == 0) from.shares.erase(share);
}

// The next turn: the first address of the round gives its first login, and takes the last turn of
// the next round when it has more.
std::optional<LoginQueue::Waiting> LoginQueue::next() {
    for (const Turn turn : {Turn::First, Turn::Later}) {
        Line& mine = line(turn);
        if (mine.turns.empty()) continue;
        const std::uint64_t address = mine.turns.front();
        mine.turns.pop_front();
        auto& queued = mine.shares.at(address).queued;
        Waiting taken = std::move(queued.front());
        queued.pop_front();
        if (!queued.empty()) mine.turns.push_back(address);
        leave(mine, address);
        return taken;
    }
    return std::nullopt;
}

// A login held back until the limit passed.
std::optional<LoginQueue::Waiting> LoginQueue::expired() {
    const auto at = now();
    const auto it = std::find_if(held_.begin(), held_.end(), [&](const Waiting& w) { return w.until <= at; });
    if (it == held_.end()) return std::nullopt;
    Waiting taken = std::move(*it);
    held_.erase(it);
    Line& mine = line(taken.turn);
    --mine.shares.at(taken.job.owner.address).held;
    leave(mine, taken.job.owner.address);
    return taken;
}

// A login of `decided`'s address or account was answered: the logins held back for them take their
// addresses' next turns, in the order they came.
void LoginQueue::wakeHeld(const Owner& decided) {
    std::vector<Waiting> woken;
    for (auto it = held_.begin(); it != held_.end();) {
        const Owner& owner = it->job.owner;
        if (owner.address != decided.address && owner.account != decided.account) {
            ++it;
            continue;
        }
        Line& mine = line(it->turn);
        --mine.shares.at(owner.address).held;
        --mine.waiting;
        woken.push_back(std::move(*it));
        it = held_.erase(it);
    }
    for (auto w = woken.rbegin(); w != woken.rend(); ++w)
        enqueue(std::move(*w), true);
    if (!woken.empty()) wake_.notify_all();
}

// Runs a login in its turn, the lock let go meanwhile. Held back, it waits for a decision of its
// address or account; at once again if one came while it ran, since that one woke nothing of it.
void LoginQueue::runInTurn(std::unique_lock<std::mutex>& lock, Waiting waiting) {
    ++running_;
    const std::uint64_t seen = decisions_;
    lock.unlock();
    Job& job = waiting.job;
    const bool gone = job.wanted && !job.wanted();
    const auto started = now();
    bool heldBack = false;
    if (gone)
        job.run(Verdict::Gone);
    else
        heldBack = !job.run(Verdict::Run);
    const auto took = now() - started;
    const bool tooLong = heldBack && now() >= waiting.until;
    if (tooLong) job.run(Verdict::Busy);
    lock.lock();
    --running_;
    if (!gone && !heldBack) {
        recent_ += (took - recent_) / kAverageOver;
        ++decisions_;
        wakeHeld(job.owner);
    }
    if (!heldBack || tooLong || stopped_) {
        lock.unlock();
        job = {};
        lock.lock();
    } else if (decisions_ != seen) {
        enqueue(std::move(waiting), true);
    } else {
        holdBack(std::move(waiting));
    }
}

void LoginQueue::serve() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (auto waiting = next()) {
            runInTurn(lock, std::move(*waiting));
        } else if (auto timedOut = expired()) {
            lock.unlock();
            Job& job = timedOut->job;
            job.run(job.wanted && !job.wanted() ? Verdict::Gone : Verdict::Busy);
            timedOut.reset();
            lock.lock();
        } else if (held_.empty()) {
            wake_.wait(lock);
        } else {
            Clock::time_point first = held_.front().until;
            for (const Waiting& w : held_)
                first = std::min(first, w.until);
            wake_.wait_for(lock,
                           std::clamp<Clock::duration>(first - now(), Clock::duration::zero(), kHeldLook));
        }
    }
}

void LoginQueue::stop() {
    std::vector<std::thread> threads;
    Line lines[2]; // dropped once the lock is let go
    std::list<Waiting> held;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        std::swap(lines[0], lines_[0]);
        std::swap(lines[1], lines_[1]);
        held.swap(held_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads)
        t.join();
}

} // namespace zalt::backend
