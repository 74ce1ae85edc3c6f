#pragma once
// The file descriptors the process has left for connections: every connection is one, and the
// database, the log and the listening socket need theirs too. A server that took connections up to
// the limit would find, at the next database file or certificate it opens, none left.

#include <cstddef>

namespace zalt::backend {

struct DescriptorBudget {
    std::size_t limit = 0;   // the soft RLIMIT_NOFILE
    std::size_t inUse = 0;   // open when measured
    std::size_t reserve = 0; // kept for what the process opens later

    std::size_t forConnections() const { return limit > inUse + reserve ? limit - inUse - reserve : 0; }
};

// Kept for what the server opens once it is built: the listening socket, SQLite's temporary files,
// the certificate and key read again on SIGHUP, the connections closing to make room for new ones.
inline constexpr std::size_t kDescriptorReserve = 16;

// The process's budget now, with `reserve` kept aside.
DescriptorBudget measureDescriptors(std::size_t reserve = kDescriptorReserve);

// Raises the soft RLIMIT_NOFILE to the hard limit (the usual 1024 would refuse connections long before
// memory runs short). Returns the soft limit in force.
std::size_t raiseDescriptorLimit();

} // namespace zalt::backend
