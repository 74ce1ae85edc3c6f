#include "http/DescriptorBudget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace zalt::backend {

namespace {

std::size_t softLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    return files.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::size_t>::max()
                                           : static_cast<std::size_t>(files.rlim_cur);
}

// The entries of /proc/self/fd, less the one its listing holds; without /proc, every descriptor
// below the limit (at most 64 Ki of them) that is open.
std::size_t descriptorsInUse(std::size_t limit) {
    if (DIR* dir = opendir("/proc/self/fd")) {
        std::size_t n = 0;
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
        return n > 0 ? n - 1 : 0;
    }
    std::size_t n = 0;
    for (int fd = 0; static_cast<std::size_t>(fd) < std::min<std::size_t>(limit, 1u << 16); ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
}

} // namespace

DescriptorBudget measureDescriptors(std::size_t reserve) {
    const std::size_t limit = softLimit();
    return {limit, descriptorsInUse(limit), reserve};
}

std::size_t raiseDescriptorLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    return softLimit();
}

} // namespace zalt::backend
