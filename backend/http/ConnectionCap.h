#pragma once
// The connection cap: how many connections hold a socket, which of them are idle, and which one gives
// way to a new connection at the cap. No sockets here: a connection is a Member that can be asked to
// close.
//
// A connection counts from its admission until its socket is closed, closing ones included, so the
// cap bounds the descriptors the connections hold. An idle connection (waiting for its client, with
// nothing of a request in hand) is listed on its loop's idle list, the longest idle first; at the
// cap the longest idle of every loop is asked to close (Member::evict()), one at a time: its loop
// looks whether a byte of its client has arrived meanwhile, and either closes it (counted out once its
// socket is closed) or declines. A connection whose client sent something, or connected, less than a
// moment ago (the grace) is not asked: a client's next bytes a moment behind its last ones (its hello
// after the connection, its request after the handshake) do not race an eviction, however fast new
// connections come. The grace runs from what the client last did, not from when the server got to
// the connection: one just accepted after a wait in the listen queue longer than the grace has had
// its moment there, and is asked at once if nothing of its client has come. So at the cap, under a
// churn of silent connections, a newcomer waits about one grace in the queue rather than a grace per
// silent connection ahead of it divided by the cap (5 s for 200 at a cap of 2); a grace counted from
// acceptance, or none for the silent ones, would bring back one or the other of these. The listener
// waits for room, or for a descriptor after a shortage, and is woken (onWake()) when one may have come.
//
// From any thread. The loops add and remove their idle connections (once a request at most, under a
// lock per loop that no other thread takes but to evict, so nothing is allocated and nothing waits).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zalt::backend {

class ConnectionCap {
public:
    // A connection as the cap sees it.
    class Member {
    public:
        // Asked, under the cap's lock (the member cannot go meanwhile), to close if it is still in
        // the idle spell `spell` (idleSpell()) when its loop looks; it then closes (closed(true) once
        // its socket is) or declines (evictionDeclined()). Returns at once. A member that has left
        // that spell and fallen idle again since is in a new one, with a grace of its own.
        virtual void evict(std::uint64_t spell) = 0;

    protected:
        ~Member() = default;
        // Its idle spells so far: the one it is in, or was in last. Its loop's to read.
        std::uint64_t idleSpell() const { return spell_; }

    private:
        friend class ConnectionCap;
        std::uint64_t spell_ = 0;
        std::chrono::steady_clock::time_point since_; // fell idle: orders the idle list
        std::chrono::steady_clock::time_point graceEnds_;
        Member* older_ = nullptr;
        Member* newer_ = nullptr;
        std::size_t list_ = 0;
        bool linked_ = false;
    };

    static constexpr std::chrono::milliseconds kGrace{50};

    // One idle list per loop.
    explicit ConnectionCap(std::size_t loops = 1, std::chrono::milliseconds grace = kGrace);
    ConnectionCap(const ConnectionCap&) = delete;
    ConnectionCap& operator=(const ConnectionCap&) = delete;

    // At most `max` connections at once, before the first one; 0 (the default): no cap, and no idle
    // list either.
    void limit(std::size_t max) { max_ = max; }
    std::size_t max() const { return max_; }

    // ---- the connections
    void opened() { open_.fetch_add(1); }
    // Its socket is closed. `evicted`: it was closing for want of room (evict()).
    void closed(bool evicted);
    // `quietFor`: how long before now its client last sent a byte, or connected (a connection just
    // accepted, as the kernel saw it); its grace ends that long sooner.
    void enterIdle(Member& member, std::size_t loop, std::chrono::milliseconds quietFor = {});
    void leaveIdle(Member& member); // also when it is not listed
    // The connection asked to close was no longer idle, or was gone already.
    void evictionDeclined();

    std::size_t open() const { return open_.load(); }
    std::size_t idle() const;

    // ---- the listener
    enum class Room {
        Free,            // below the cap
        EvictionStarted, // the longest idle was asked to close: wait for it
        EvictionPending, // one asked before has not closed or declined yet: wait for it
        NoneIdle,        // at the cap with none idle: wait until one falls idle or goes
        NotYet,          // at the cap, the longest idle within its grace: wait until evictableAt()
    };
    // Room for one more connection, or what was done to make it.
    Room makeRoom();
    // After NotYet: when the longest idle may be asked to close.
    std::chrono::steady_clock::time_point evictableAt() const { return evictableAt_; }

    // What the listener needs before it accepts again: room under the cap, or a descriptor after a
    // shortage.
    enum class Need { Room, Descriptor };
    // Who is woken (once, from any thread) when what the listener waits for may have come.
    void onWake(std::function<void()> wake) { wake_ = std::move(wake); }
    // From now until the next wake: Room wakes when a connection goes, falls idle, or an eviction
    // ends; Descriptor only when a connection goes. False when room came before the wait was set:
    // go on at once (no wake comes).
    bool waitFor(Need need);
    void stopWaiting() { wanted_.store(kNothing); }

private:
    struct IdleList {
        std::mutex mutex;
        Member* oldest = nullptr;
        Member* newest = nullptr;
        std::size_t size = 0;
    };
    static void unlink(IdleList& list, Member& member);
    bool full() const { return max_ > 0 && open_.load() >= max_; }
    Room findRoom();
    bool roomMayCome() const;
    // The list whose longest idle has waited the longest, since when, and when its grace ends; none
    // when none is idle.
    IdleList* longestIdle(std::chrono::steady_clock::time_point& since,
                          std::chrono::steady_clock::time_point& graceEnds) const;
    // Wakes the listener if it waits for one of these.
    void wakeFor(int waits);

    static constexpr int kNothing = 0;
    static constexpr int kRoom = 1;
    static constexpr int kDescriptor = 2;

    const std::chrono::milliseconds grace_;
    std::size_t max_ = 0;
    std::chrono::steady_clock::time_point evictableAt_; // the listener's
    Room lastRoom_ = Room::Free;                        // makeRoom()'s last answer; the listener's
    std::atomic<std::size_t> open_{0};
    std::vector<std::unique_ptr<IdleList>> lists_;
    std::atomic<bool> evicting_{false}; // a connection was asked to close and has not closed or declined
    std::atomic<int> wanted_{kNothing};
    std::function<void()> wake_;
};

} // namespace zalt::backend
