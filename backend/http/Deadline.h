#pragma once
// The one time limit of a connection's operation in progress (its handshake, the wait for a request,
// a request's head, a reply's write, close_notify, the wait after a refusal). Sticky: once it has
// passed, every step and wait of the connection's streams is refused (refusal()), however the
// operations interleave; the connection's timer closes it when it passes while nothing runs
// (http/Connection.h). Set on the connection's loop, or by a pool's thread starting a reply's write;
// read from either.

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <chrono>
#include <limits>

namespace zalt::backend {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    void set(Clock::time_point at) { at_.store(at.time_since_epoch().count(), std::memory_order_relaxed); }
    // No limit: a command runs, the connection waits for nothing of its client.
    void lift() { at_.store(kNone, std::memory_order_relaxed); }
    bool lifted() const { return at_.load(std::memory_order_relaxed) == kNone; }
    Clock::time_point at() const { return Clock::time_point(Clock::duration(at_.load(std::memory_order_relaxed))); }
    bool passed() const { return !lifted() && Clock::now() >= at(); }

    // Why a stream's step or wait may not start: its stream stopped (the connection closes), or the
    // limit passed. None: it may.
    boost::system::error_code refusal(bool stopped) const {
        if (stopped) return boost::asio::error::operation_aborted;
        if (passed()) return boost::asio::error::timed_out;
        return {};
    }

private:
    static constexpr Clock::rep kNone = std::numeric_limits<Clock::rep>::max();
    std::atomic<Clock::rep> at_{kNone};
};

} // namespace zalt::backend
