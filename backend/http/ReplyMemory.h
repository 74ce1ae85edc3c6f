#pragma once
// The bytes of the replies the connections hold until their clients read them. Replies of a
// megabyte are built and freed on every thread; glibc keeps what they freed in its arenas for reuse,
// so a crowd of clients that never read would leave the process at its peak size after they are
// gone. Once the held replies have shrunk by a good deal (kTrimStep) since their peak, the free memory
// of every arena goes back to the system (malloc_trim). A steady load, whose held replies stay far
// below that step, never trims and keeps reusing its memory. From any thread.

#include <atomic>
#include <cstddef>

namespace zalt::backend {

class ReplyMemory {
public:
    static constexpr std::size_t kTrimStep = 32u << 20;

    void hold(std::size_t bytes);
    void release(std::size_t bytes);

private:
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> peak_{0}; // the most held since the last trim
};

} // namespace zalt::backend
