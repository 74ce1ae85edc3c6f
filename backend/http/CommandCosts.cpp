#include "http/CommandCosts.h"

#include <algorithm>
#include <mutex>

namespace zalt::backend {

bool CommandCosts::isQuick(std::string_view command) const {
    std::shared_lock lock(mutex_);
    const auto it = estimates_.find(command);
    return it != estimates_.end() && it->second.load(std::memory_order_relaxed) < quick_;
}

void CommandCosts::record(std::string_view command, std::chrono::nanoseconds took) {
    const std::int64_t ns = took.count();
    {
        std::shared_lock lock(mutex_);
        if (const auto it = estimates_.find(command); it != estimates_.end()) {
            // Up fourfold at most per run (a quick command the scheduler paused once stays quick), down
            // by an eighth of the difference; racing updates may lose one.
            const std::int64_t old = it->second.load(std::memory_order_relaxed);
            const std::int64_t next = ns >= old ? std::min(ns, std::max<std::int64_t>(old, 1) * 4) : old - (old - ns) / 8;
            it->second.store(next, std::memory_order_relaxed);
            return;
        }
    }
    std::unique_lock lock(mutex_);
    estimates_.try_emplace(std::string(command), ns);
}

} // namespace zalt::backend
