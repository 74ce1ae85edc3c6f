#pragma once
// How the threads of the HTTP service are scheduled: the event loops at the process's own priority,
// the pools that run long commands below them, and a pool for long reads that takes only cores that
// nothing else wants. Every thread but the last keeps a core for a short slice only (kernels from
// 6.12), so that a loop woken by a request does not wait for a long command to use up the default
// slice (a few milliseconds) of the core it lands on.

#include <cstdint>

namespace zalt::backend {

enum class ThreadPriority {
    Loop,  // the process's own nice value, on the short slice
    Pool,  // kPoolNiceness lower, on the short slice
    Spare, // only on a core that no other thread of the machine wants (SCHED_IDLE)
};

// How much the pools' threads give way to the loops (a nice value: 5 is about a third of the CPU
// share of a loop when both want a core).
constexpr int kPoolNiceness = 5;
constexpr std::uint64_t kShortSliceNanoseconds = 100'000;

// Schedules the calling thread as `priority` says. What the system refuses (another policy, a kernel
// without sched_setattr) falls back to a nice value alone.
void scheduleCallingThread(ThreadPriority priority);

struct ThreadScheduling {
    int policy = -1;
    int nice = 0;
    std::uint64_t sliceNanoseconds = 0; // 0 where the kernel keeps no slice per thread
};
ThreadScheduling schedulingOfCallingThread();

} // namespace zalt::backend
