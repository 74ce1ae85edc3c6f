#pragma once
// The resident memory of this test program, as the kernel counts it (VmRSS), in KiB: what a test
// that bounds a server's memory compares before and after. Meaningless under a sanitizer
// (support/UnderSanitizer.h).

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zalt::test {

inline std::size_t residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoul(line.c_str() + 6, nullptr, 10);
    return 0;
}

} // namespace zalt::test
