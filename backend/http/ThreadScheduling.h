#pragma once
// How the threads of the HTTP service are scheduled. Every one of them, the event loops and the
// pools alike, competes for the CPU like any other thread of the process: the process's own
// scheduling class and nice value, so that on a host whose cores other programs keep busy the
// server's work still gets its share. Each keeps a core for a short slice only (kernels from 6.12),
// which changes when a thread runs, not how much: a loop woken by a request does not wait for a long
// command to use up the default slice (a few milliseconds) of the core it lands on.

#include <cstdint>

namespace zalt::backend {

constexpr std::uint64_t kShortSliceNanoseconds = 100'000;

// Puts the calling thread on the short slice, its class and nice value left as they are. Where the
// system refuses (another policy, a kernel without sched_setattr), the thread stays as it was.
void scheduleCallingThread();

struct ThreadScheduling {
    int policy = -1;
    int nice = 0;
    std::uint64_t sliceNanoseconds = 0; // 0 where the kernel keeps no slice per thread
};
ThreadScheduling schedulingOfCallingThread();

} // namespace zalt::backend
