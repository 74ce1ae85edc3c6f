#include "http/ConnectionCap.h"

#include <algorithm>

namespace zalt::backend {

ConnectionCap::ConnectionCap(std::size_t loops, std::chrono::milliseconds grace) : grace_(grace) {
    for (std::size_t i = 0; i < std::max<std::size_t>(loops, 1); ++i)
        lists_.push_back(std::make_unique<IdleList>());
}

void ConnectionCap::closed(bool evicted) {
    open_.fetch_sub(1);
    if (evicted) evicting_.store(false);
    wakeFor(kRoom | kDescriptor);
}

void ConnectionCap::enterIdle(Member& member, std::size_t loop, std::chrono::milliseconds quietFor) {
    IdleList& list = *lists_[loop % lists_.size()];
    {
        std::lock_guard lock(list.mutex);
        ++member.spell_;
        member.since_ = std::chrono::steady_clock::now();
        member.graceEnds_ = member.since_ - quietFor + grace_;
        member.older_ = list.newest;
        member.newer_ = nullptr;
        (list.newest ? list.newest->newer_ : list.oldest) = &member;
        list.newest = &member;
        member.list_ = loop % lists_.size();
        member.linked_ = true;
        ++list.size;
    }
    wakeFor(kRoom);
}

void ConnectionCap::leaveIdle(Member& member) {
    IdleList& list = *lists_[member.list_];
    std::lock_guard lock(list.mutex);
    unlink(list, member);
}

void ConnectionCap::unlink(IdleList& list, Member& member) {
    if (!member.linked_) return;
    (member.older_ ? member.older_->newer_ : list.oldest) = member.newer_;
    (member.newer_ ? member.newer_->older_ : list.newest) = member.older_;
    member.older_ = member.newer_ = nullptr;
    member.linked_ = false;
    --list.size;
}

void ConnectionCap::evictionDeclined() {
    evicting_.store(false);
    wakeFor(kRoom);
}

std::size_t ConnectionCap::idle() const {
    std::size_t n = 0;
    for (const auto& list : lists_) {
        std::lock_guard lock(list->mutex);
        n += list->size;
    }
    return n;
}

ConnectionCap::IdleList* ConnectionCap::longestIdle(std::chrono::steady_clock::time_point& since,
                                                    std::chrono::steady_clock::time_point& graceEnds) const {
    IdleList* oldest = nullptr;
    for (auto& list : lists_) {
        std::lock_guard lock(list->mutex);
        if (list->oldest && (!oldest || list->oldest->since_ < since)) {
            oldest = list.get();
            since = list->oldest->since_;
            graceEnds = list->oldest->graceEnds_;
        }
    }
    return oldest;
}

ConnectionCap::Room ConnectionCap::makeRoom() {
    return lastRoom_ = findRoom();
}

ConnectionCap::Room ConnectionCap::findRoom() {
    if (!full()) return Room::Free;
    if (evicting_.load()) return Room::EvictionPending;
    for (;;) {
        std::chrono::steady_clock::time_point since, graceEnds;
        IdleList* oldest = longestIdle(since, graceEnds);
        if (!oldest) return Room::NoneIdle;
        if (graceEnds > std::chrono::steady_clock::now()) {
            evictableAt_ = graceEnds;
            return Room::NotYet;
        }
        std::lock_guard lock(oldest->mutex);
        Member* member = oldest->oldest;
        if (!member || member->since_ != since) continue; // it began a request meanwhile: look again
        unlink(*oldest, *member);
        evicting_.store(true);
        member->evict(member->spell_);
        return Room::EvictionStarted;
    }
}

// Whether makeRoom() would now answer otherwise than it did. A connection that fell idle after a
// NoneIdle and before the wait was set wakes no one, even within its grace: then makeRoom() is asked
// again, and answers NotYet with the time to look again.
bool ConnectionCap::roomMayCome() const {
    if (!full()) return true;
    if (evicting_.load()) return false;
    std::chrono::steady_clock::time_point since, graceEnds;
    if (!longestIdle(since, graceEnds)) return false;
    return lastRoom_ == Room::NoneIdle || graceEnds <= std::chrono::steady_clock::now();
}

bool ConnectionCap::waitFor(Need need) {
    wanted_.store(need == Need::Room ? kRoom : kDescriptor);
    // What changed before the wait was set found none: look again.
    if (need == Need::Room && roomMayCome()) {
        int expected = kRoom;
        if (wanted_.compare_exchange_strong(expected, kNothing)) return false;
    }
    return true;
}

void ConnectionCap::wakeFor(int waits) {
    int wanted = wanted_.load();
    if ((wanted & waits) == 0) return;
    if (wanted_.compare_exchange_strong(wanted, kNothing) && wake_) wake_();
}

} // namespace zalt::backend
