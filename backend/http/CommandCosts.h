#pragma once
// How long each command has taken lately, to decide where its next run goes: a quick read runs on
// the event loop that read it (no hand-over between threads), any other on a pool, where it holds up
// no other connection (a write goes to a pool whatever its runs cost). The first run of a command
// sets its estimate; then a slower run raises it fourfold at most (a quick command that the system
// paused once stays quick; a command that turned slow, sel_duplicata of a large company after a
// small one, is off the loops within a few runs), and quicker runs lower it slowly, so a command
// that was slow a moment ago stays off the loops for a while. A command never measured is not quick.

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
    explicit CommandCosts(std::chrono::nanoseconds quick) : quick_(quick.count()) {}

    bool isQuick(std::string_view command) const;
    void record(std::string_view command, std::chrono::nanoseconds took);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const std::int64_t quick_; // ns
    mutable std::shared_mutex mutex_;
    // ns, by registered name; looked up without copying the name
    std::unordered_map<std::string, std::atomic<std::int64_t>, NameHash, std::equal_to<>> estimates_;
};

} // namespace zalt::backend
