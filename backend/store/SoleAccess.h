#pragma once
// This process alone on a database file, for as long as it replaces it: taken only when no other
// process has the database open, and holding off every SQLite connection meanwhile.
//
// Two looks, since neither sees everything. The processes whose open files this process may read
// (/proc/PID/fd: all of them as root, its user's otherwise) are named when one has the file, its
// "-wal", "-shm" or "-journal" open, whether SQLite locks them or not (a connection that has not read
// yet, a cp). Then SQLite's own locks, which every connection takes through the file system and which
// reach processes /proc does not show (another user's, another machine's over NFS): an exclusive lock
// on the lock bytes of the file (any connection reading or writing holds one of them; in WAL mode a
// shared one from its first read to its close) and on those of the "-shm" (every WAL connection holds
// its "dead man switch" byte while it lives). Both locks are held until this goes, so a server that
// starts meanwhile waits on them (or gives up, as SQLite does after its busy time).

#include <filesystem>
#include <vector>

namespace zalt::backend {

class SoleAccess {
public:
    // Throws StoreError naming the database and the process that has it open, when one is seen.
    explicit SoleAccess(const std::filesystem::path& db);
    ~SoleAccess();
    SoleAccess(const SoleAccess&) = delete;
    SoleAccess& operator=(const SoleAccess&) = delete;

private:
    void release();

    std::vector<int> held_;
};

} // namespace zalt::backend
