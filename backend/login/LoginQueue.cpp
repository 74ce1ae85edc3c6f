#include "login/LoginQueue.h"

#include <algorithm>
#include <utility>

namespace zalt::backend {

namespace {

// The weight of the last run in the moving average of the runs' times.
constexpr int kAverageOver = 8;
// While logins wait, the keeper of their deadlines looks this often at least whether one has passed
// (a clock driven by tests moves without waking it).
constexpr std::chrono::milliseconds kDeadlineLook{50};

} // namespace

LoginQueue::LoginQueue(Options options)
    : options_(std::move(options)), threadCount_(std::max(1u, options_.threads)),
      recent_(options_.firstEstimate) {
    for (unsigned i = 0; i <= threadCount_; ++i)
        threads_.emplace_back([this, keeper = i == threadCount_] {
            if (options_.threadStarted) options_.threadStarted();
            if (keeper)
                keepDeadlines();
            else
                serve();
        });
}

LoginQueue::~LoginQueue() {
    stop();
}

LoginQueue::Clock::time_point LoginQueue::now() const {
    return options_.clock ? options_.clock() : Clock::now();
}

// The logins that go before one pushed now: the ones being hashed; in its line, its account's turns
// before its own (its address's logins, and one of each other address of the account for each of
// them) and one turn of each other account for each of those and its own; and the other line's share
// of the turns meanwhile.
LoginQueue::Clock::duration LoginQueue::expectedWait(const Owner& owner) const {
    const LoginCounts& mine = line(owner.known).counts;
    const std::size_t own = mine.ofBoth(owner.account, owner.address);
    const std::size_t account = mine.ofAccount(owner.account);
    const std::size_t otherAddresses = mine.addressesOf(owner.account) - (own > 0 ? 1 : 0);
    const std::size_t accountTurns = own + std::min(account - own, otherAddresses * (own + 1));
    const std::size_t otherAccounts = mine.accounts() - (account > 0 ? 1 : 0);
    const std::size_t inLine =
        accountTurns + std::min(mine.total() - account, otherAccounts * (accountTurns + 1));
    const std::size_t othersTurns = owner.known ? (inLine + knownInARow_) / kKnownTurns
                                                : kKnownTurns - knownInARow_ + kKnownTurns * inLine;
    const std::size_t ahead = running_ + inLine + std::min(line(!owner.known).counts.total(), othersTurns);
    return recent_ * static_cast<Clock::rep>(ahead) / static_cast<Clock::rep>(threadCount_);
}

std::size_t LoginQueue::queued() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void LoginQueue::push(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        const Owner& owner = job.owner;
        if (line(owner.known).counts.ofAddress(owner.address) < options_.perAddress &&
            expectedWait(owner) <= options_.longestWait) {
            enqueue(add({std::move(job), now() + options_.longestWait}), false);
            wake_.notify_one();
            return;
        }
    }
    job.run(Verdict::Busy);
}

// A login begins to wait, queued or held back, and is counted in its line; take() is its end.
LoginQueue::Entry LoginQueue::add(Waiting waiting) {
    const Owner& owner = waiting.job.owner;
    line(owner.known).counts.add(owner.account, owner.address);
    const Clock::time_point until = waiting.until;
    const Entry entry = waiting_.emplace(until, std::move(waiting));
    if (entry == waiting_.begin()) deadline_.notify_one(); // the soonest deadline now
    return entry;
}

LoginQueue::Waiting LoginQueue::take(Entry entry) {
    const Owner& owner = entry->second.job.owner;
    line(owner.known).counts.remove(owner.account, owner.address);
    Waiting waiting = std::move(entry->second);
    waiting_.erase(entry);
    return waiting;
}

// Behind its address's other logins of its account, or ahead of them (a login that had its turn
// already). An account with none queued takes the last turn of its line's round, and an address with
// none queued the last of its account's.
void LoginQueue::enqueue(Entry entry, bool first) {
    const Owner& owner = entry->second.job.owner;
    Logins& logins = line(owner.known).accounts[owner.account][owner.address];
    if (first)
        logins.push_front(entry);
    else
        logins.push_back(entry);
}

// Out of the rounds (its deadline passed): its address and its account go with their last login.
void LoginQueue::unqueue(Entry entry) {
    const Owner& owner = entry->second.job.owner;
    auto& accounts = line(owner.known).accounts;
    Addresses& addresses = accounts[owner.account];
    Logins& logins = addresses[owner.address];
    logins.erase(std::find(logins.begin(), logins.end(), entry));
    if (!logins.empty()) return;
    addresses.erase(owner.address);
    if (addresses.empty()) accounts.erase(owner.account);
}

// The turn of the line's first account: its first address gives its first login. Each takes the last
// turn of its round when it has more.
LoginQueue::Entry LoginQueue::turnIn(Line& from) {
    const std::uint64_t account = from.accounts.first();
    Addresses& addresses = from.accounts[account];
    const std::uint64_t address = addresses.first();
    Logins& logins = addresses[address];
    const Entry entry = logins.front();
    logins.pop_front();
    if (logins.empty())
        addresses.erase(address);
    else
        addresses.toBack();
    if (addresses.empty())
        from.accounts.erase(account);
    else
        from.accounts.toBack();
    return entry;
}

// The next turn: the known line's, unless it has had kKnownTurns in a row while the others wait.
std::optional<LoginQueue::Waiting> LoginQueue::next() {
    Line& known = line(true);
    Line& others = line(false);
    const bool othersWait = !others.accounts.empty();
    if (!known.accounts.empty() && (!othersWait || knownInARow_ < kKnownTurns)) {
        knownInARow_ = othersWait ? knownInARow_ + 1 : 0;
        return take(turnIn(known));
    }
    knownInARow_ = 0;
    if (othersWait) return take(turnIn(others));
    return std::nullopt;
}

// A login whose deadline has passed, queued or held back.
std::optional<LoginQueue::Waiting> LoginQueue::expired() {
    if (waiting_.empty() || waiting_.begin()->first > now()) return std::nullopt;
    const Entry entry = waiting_.begin();
    if (entry->second.held)
        held_.erase(std::find(held_.begin(), held_.end(), entry));
    else
        unqueue(entry);
    return take(entry);
}

void LoginQueue::holdBack(Waiting waiting) {
    waiting.held = true;
    held_.push_back(add(std::move(waiting)));
}

// A login of `decided`'s address or account was answered: the logins held back for them take their
// addresses' next turns, in the order they came.
void LoginQueue::wakeHeld(const Owner& decided) {
    const auto mark = std::stable_partition(held_.begin(), held_.end(), [&](Entry entry) {
        const Owner& owner = entry->second.job.owner;
        return owner.address != decided.address && owner.account != decided.account;
    });
    if (mark == held_.end()) return;
    for (auto woken = held_.rbegin(); woken.base() != mark; ++woken) {
        (*woken)->second.held = false;
        enqueue(*woken, true);
    }
    held_.erase(mark, held_.end());
    wake_.notify_all();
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
        enqueue(add(std::move(waiting)), true);
    } else {
        holdBack(std::move(waiting));
    }
}

// A login whose deadline passed is answered busy, the lock let go meanwhile.
void LoginQueue::answerLate(std::unique_lock<std::mutex>& lock, Waiting late) {
    lock.unlock();
    Job& job = late.job;
    job.run(job.wanted && !job.wanted() ? Verdict::Gone : Verdict::Busy);
    job = {};
    lock.lock();
}

// The threads that hash answer the logins whose deadline has passed before each turn, so that none is
// hashed after it.
void LoginQueue::serve() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (auto late = expired())
            answerLate(lock, std::move(*late));
        else if (auto waiting = next())
            runInTurn(lock, std::move(*waiting));
        else
            wake_.wait(lock);
    }
}

// The keeper answers each login when its deadline passes, while the others hash.
void LoginQueue::keepDeadlines() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (auto late = expired())
            answerLate(lock, std::move(*late));
        else if (waiting_.empty())
            deadline_.wait(lock);
        else
            deadline_.wait_for(lock, std::clamp<Clock::duration>(waiting_.begin()->first - now(),
                                                                 Clock::duration::zero(), kDeadlineLook));
    }
}

void LoginQueue::stop() {
    std::vector<std::thread> threads;
    Deadlines waiting; // dropped once the lock is let go
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        waiting.swap(waiting_);
        for (Line& l : lines_)
            l = Line{};
        held_.clear();
        threads.swap(threads_);
    }
    wake_.notify_all();
    deadline_.notify_all();
    for (auto& t : threads)
        t.join();
}

} // namespace zalt::backend
