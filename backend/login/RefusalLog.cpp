/*
 * Keeps one Entry per refused `who`, under a mutex shared by refused(), the writer thread and the
 * destructor. The first refusal of an entry writes a full login line at once and later ones are
 * only counted; writeIfDue() turns the count into one loginRefusals line once the minute since the
 * last line is up or the wait has ended, and an ended entry is dropped. The writer thread runs
 * that check over every entry so counts come out while no refusal arrives.
 */
#include "login/RefusalLog.h"

#include <algorithm>
#include <iterator>

namespace zalt::backend {

namespace {

constexpr std::chrono::minutes kCountEvery{1};

} // namespace

// maxEntries is raised to 1 so a cleared map always has room for the new entry.
RefusalLog::RefusalLog(AccessLog& log, std::function<Clock::time_point()> clock, std::size_t maxEntries)
    : log_(log), clock_(std::move(clock)), maxEntries_(std::max<std::size_t>(maxEntries, 1)),
      writer_([this] { writeDue(); }) {}

RefusalLog::~RefusalLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the leftover counts are written, so only this thread touches entries_ from
    // here on.
    writer_.join();
    for (auto& [who, entry] : entries_)
        writeCount(entry);
}

RefusalLog::Clock::time_point RefusalLog::now() const {
    return clock_ ? clock_() : Clock::now();
}

void RefusalLog::writeCount(Entry& entry) {
    if (entry.count == 0) return;
    log_.loginRefusals(entry.address, entry.company, entry.user, entry.anyAccount, entry.count);
    entry.count = 0;
}

bool RefusalLog::writeIfDue(Entry& entry, Clock::time_point now) {
    // An ended wait forces the write even when the minute is not up, so no count outlives its
    // entry.
    const bool ended = now >= entry.waitEnds;
    if (ended || now >= entry.nextLine) {
        writeCount(entry);
        entry.nextLine = now + kCountEvery;
    }
    return ended;
}

void RefusalLog::refused(const Refusal& refusal) {
    std::lock_guard lock(mutex_);
    const auto at = now();
    const auto waitEnds = at + refusal.lockout.left;
    auto it = entries_.find(refusal.who);
    // A refusal after the wait ended starts a fresh entry with its own first line.
    if (it != entries_.end() && writeIfDue(it->second, at)) {
        entries_.erase(it);
        it = entries_.end();
    }
    if (it != entries_.end()) {
        ++it->second.count;
        // A later lockout that reaches further keeps the entry alive until it ends.
        it->second.waitEnds = std::max(it->second.waitEnds, waitEnds);
        return;
    }
    // Writing every count before clearing keeps each refusal in the log.
    if (entries_.size() >= maxEntries_) {
        for (auto& [who, entry] : entries_)
            writeCount(entry);
        entries_.clear();
    }
    entries_.emplace(refusal.who,
                     Entry{std::string(refusal.address), std::string(refusal.company),
                           std::string(refusal.user), refusal.lockout.ofAddress, 0, waitEnds, at + kCountEvery});
    log_.login(AccessLog::Login::Refused, refusal.address, refusal.company, refusal.user, refusal.result,
               refusal.took);
    // A size of one means the map was empty and the writer may be in its untimed wait.
    if (entries_.size() == 1) wake_.notify_all();
}

// The writer's thread: asleep while nothing is counted, otherwise awake every second.
void RefusalLog::writeDue() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (entries_.empty())
            wake_.wait(lock);
        else
            wake_.wait_for(lock, std::chrono::seconds(1));
        const auto at = now();
        for (auto it = entries_.begin(); it != entries_.end();)
            it = writeIfDue(it->second, at) ? entries_.erase(it) : std::next(it);
    }
}

} // namespace zalt::backend
