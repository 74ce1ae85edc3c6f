#include "http/ThreadScheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace zalt::backend {

namespace {

// The kernel's sched_attr as first published, which every kernel with sched_setattr reads (the C
// library declares neither the calls nor the struct).
struct SchedAttr {
    std::uint32_t size = sizeof(SchedAttr);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0, deadline = 0, period = 0;
};
constexpr std::uint64_t kResetOnFork = 1;

bool readAttr(SchedAttr& attr) {
    return syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0;
}

id_t self() {
    return static_cast<id_t>(gettid());
}

// The short slice, the nice value raised by `lower`; where the system refuses the slice, only the
// nice value is raised.
void scheduleOnShortSlice(int lower) {
    SchedAttr attr;
    if (readAttr(attr) && (attr.policy == SCHED_OTHER || attr.policy == SCHED_BATCH)) {
        attr.size = sizeof attr;
        attr.flags &= kResetOnFork;
        attr.nice = std::min(attr.nice + lower, 19);
        attr.runtime = kShortSliceNanoseconds;
        if (syscall(SYS_sched_setattr, 0, &attr, 0) == 0) return;
    }
    if (lower > 0) setpriority(PRIO_PROCESS, self(), std::min(getpriority(PRIO_PROCESS, self()) + lower, 19));
}

} // namespace

void scheduleCallingThread(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Loop:
        return scheduleOnShortSlice(0);
    case ThreadPriority::Pool:
        return scheduleOnShortSlice(kPoolNiceness);
    case ThreadPriority::Spare: {
        // A thread of this policy leaves its core at once to any other that wakes up there, and the
        // kernel counts its core as free when it places a woken thread.
        const sched_param none{};
        if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) scheduleOnShortSlice(19);
        return;
    }
    }
}

ThreadScheduling schedulingOfCallingThread() {
    ThreadScheduling s;
    s.policy = sched_getscheduler(0);
    s.nice = getpriority(PRIO_PROCESS, self());
    if (SchedAttr attr; readAttr(attr)) s.sliceNanoseconds = attr.runtime;
    return s;
}

} // namespace zalt::backend
