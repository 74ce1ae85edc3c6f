#pragma once
// Tells that something has committed to the database without a transaction, a lock or a system call.
//
// In WAL mode every connection to the file, of this process or another, shares the WAL index (the
// "-shm" file, mapped into memory). It begins with a 48-byte header that the writer publishes as the
// last step of every commit, before the commit returns: the commit counter, the number of frames of
// the log, the log's salts and the checksums of the last frame and of the header itself. SQLite
// writes the header twice, the second copy first, and a read transaction begins by reading it
// (readers take the two copies only when they match). A mark is the first copy, the one written
// last: any two different states of the database give different marks, and once a commit has
// returned every mark read shows it. SQLite itself reads the header this way, without a lock.

#include <array>
#include <cstdint>
#include <memory>

namespace zalt::backend {

class Connection;

using CommitMark = std::array<std::uint32_t, 12>; // the header's 48 bytes as SQLite wrote them

class CommitWatch {
public:
    // The watch of the database that `c` is open on, or null when its file has no WAL index to read
    // (not in WAL mode, a file system interface without shared memory, a header of another version).
    // The mapping is the connection's: `c` must stay open while the watch is used.
    static std::unique_ptr<CommitWatch> attach(Connection& c);

    // The header as it is now. What the calling thread reads after taking a mark is at least as
    // recent as the mark.
    CommitMark mark() const;

private:
    explicit CommitWatch(const volatile std::uint32_t* header) : header_(header) {}
    const volatile std::uint32_t* header_;
};

} // namespace zalt::backend
