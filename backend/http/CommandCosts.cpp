#include "http/CommandCosts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace zalt::backend {

namespace {
constexpr std::uint64_t kHalf = std::numeric_limits<std::uint32_t>::max();
} // namespace

CommandCosts::CommandCosts(std::chrono::nanoseconds quick, std::function<Clock::time_point()> clock)
    : quick_(quick), clock_(std::move(clock)), start_(now()) {}

std::uint64_t CommandCosts::markOf(std::chrono::nanoseconds took, Clock::time_point at) const {
    using std::chrono::duration_cast;
    const auto micros =
        std::clamp<std::int64_t>(duration_cast<std::chrono::microseconds>(took).count(), 0, kHalf);
    const auto seconds =
        std::clamp<std::int64_t>(duration_cast<std::chrono::seconds>(at - start_).count(), 0, kHalf);
    return static_cast<std::uint64_t>(micros) << 32 | static_cast<std::uint64_t>(seconds);
}

std::chrono::nanoseconds CommandCosts::worth(std::uint64_t mark, Clock::time_point at) const {
    const auto took = std::chrono::microseconds(mark >> 32);
    const auto set = start_ + std::chrono::seconds(mark & kHalf);
    const double halvings = std::chrono::duration<double>(at - set) / kHalfLife;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(
        static_cast<double>(std::chrono::nanoseconds(took).count()) * std::exp2(-std::max(0.0, halvings))));
}

bool CommandCosts::isQuick(std::string_view command) const {
    std::shared_lock lock(mutex_);
    const auto it = marks_.find(command);
    return it != marks_.end() && worth(it->second.load(std::memory_order_relaxed), now()) < quick_;
}

void CommandCosts::record(std::string_view command, std::chrono::nanoseconds took) {
    const Clock::time_point at = now();
    const std::uint64_t mark = markOf(took, at);
    {
        std::shared_lock lock(mutex_);
        if (const auto it = marks_.find(command); it != marks_.end())
            return raiseMark(it->second, took, mark, at);
    }
    std::unique_lock lock(mutex_);
    // A run of the same command may have made its entry meanwhile: its mark is raised like any other.
    const auto [it, made] = marks_.try_emplace(std::string(command), mark);
    if (!made) raiseMark(it->second, took, mark, at);
}

void CommandCosts::raiseMark(std::atomic<std::uint64_t>& slot, std::chrono::nanoseconds took,
                             std::uint64_t mark, Clock::time_point at) const {
    std::uint64_t seen = slot.load(std::memory_order_relaxed);
    // A run that set the mark between the look and the store fails the exchange: looked at again.
    while (took >= worth(seen, at) && !slot.compare_exchange_weak(seen, mark, std::memory_order_relaxed)) {
    }
}

} // namespace zalt::backend
