#pragma once
// How long each command has taken lately, to decide where its next run goes: a quick read runs on
// the event loop that read it (no hand-over between threads), any other on a pool, where it holds up
// no other connection (a write goes to a pool whatever its runs cost). A command is quick while the
// slowest of its recent runs was: a run slower than the command's mark sets it, and the mark halves
// every kHalfLife. Quicker runs do not lower it: a command seen slow stays off the loops for minutes
// however many quick runs follow (runs that find nothing would otherwise make a heavy read look
// quick, and bring the heavy runs that follow onto the loops, where every connection of the loop
// waits for them). A quick command the system paused once stays off the loops for a while too: on a
// pool it costs a hand-over between threads, no more. A command never measured is not quick.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zalt::backend {

class CommandCosts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kHalfLife{30};

    // `clock`: empty, the steady clock (tests drive their own).
    explicit CommandCosts(std::chrono::nanoseconds quick, std::function<Clock::time_point()> clock = {});

    bool isQuick(std::string_view command) const;
    void record(std::string_view command, std::chrono::nanoseconds took);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Clock::time_point now() const { return clock_ ? clock_() : Clock::now(); }
    // A mark in one word: the run's time in microseconds (high half) and when it was set, in seconds
    // since this record began (low half).
    std::uint64_t markOf(std::chrono::nanoseconds took, Clock::time_point at) const;
    // What a mark stands for at `at`: its run's time, halved for every kHalfLife since it was set.
    std::chrono::nanoseconds worth(std::uint64_t mark, Clock::time_point at) const;
    // Sets the command's mark to `mark` (a run of `took` at `at`) unless it is worth more at `at`.
    void raiseMark(std::atomic<std::uint64_t>& slot, std::chrono::nanoseconds took, std::uint64_t mark,
                   Clock::time_point at) const;

    const std::chrono::nanoseconds quick_;
    const std::function<Clock::time_point()> clock_;
    const Clock::time_point start_;
    mutable std::shared_mutex mutex_;
    // by registered name; looked up without copying the name
    std::unordered_map<std::string, std::atomic<std::uint64_t>, NameHash, std::equal_to<>> marks_;
};

} // namespace zalt::backend
