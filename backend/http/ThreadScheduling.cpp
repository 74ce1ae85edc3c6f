#include "http/ThreadScheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

} // namespace

void scheduleCallingThread() {
    SchedAttr attr;
    if (!readAttr(attr) || (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH)) return;
    attr.size = sizeof attr;
    attr.flags &= kResetOnFork;
    attr.runtime = kShortSliceNanoseconds;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

ThreadScheduling schedulingOfCallingThread() {
    ThreadScheduling s;
    s.policy = sched_getscheduler(0);
    s.nice = getpriority(PRIO_PROCESS, self());
    if (SchedAttr attr; readAttr(attr)) s.sliceNanoseconds = attr.runtime;
    return s;
}

} // namespace zalt::backend
