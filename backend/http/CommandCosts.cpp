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
    {
        std::shared_lock lock(mutex_);
        if (const auto it = marks_.find(command); it != marks_.end()) {
            // Racing runs may lose one's mark to the other's: both were runs of the moment.
            if (took >= worth(it->second.load(std::memory_order_relaxed), at))
                it->second.store(markOf(took, at), std::memory_order_relaxed);
            return;
        }
    }
    std::unique_lock lock(mutex_);
    marks_.try_emplace(std::string(command), markOf(took, at));
}

} // namespace zalt::backend
