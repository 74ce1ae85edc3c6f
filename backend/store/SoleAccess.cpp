#include "store/SoleAccess.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

// SQLite's lock bytes in a database file: the pending byte, the reserved one, then 510 shared ones.
constexpr off_t kFileLocks = 0x40000000;
constexpr off_t kFileLockBytes = 512;
// In a "-shm": the 8 WAL locks, then the dead man switch, held shared by every WAL connection.
constexpr off_t kShmLocks = 120;
constexpr off_t kShmLockBytes = 9;

constexpr char kStopTheServer[] = ". Pare o servidor antes (systemctl stop zalt-server).";

struct FileId {
    dev_t dev;
    ino_t ino;
};

// Whether the process's command line holds `option` ("--backup-to").
bool runsWith(const fs::path& process, std::string_view option) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    for (std::string argument; std::getline(in, argument, '\0');)
        if (argument == option) return true;
    return false;
}

// Who has the database open, as a refusal says it, with what to do: a copy or another restore is
// waited for, anything else (a server) stopped.
std::string openedBy(const fs::path& process, const std::string& pid) {
    std::string name;
    std::getline(std::ifstream(process / "comm"), name);
    const std::string named = pid + (name.empty() ? "" : " (" + name + ")");
    if (runsWith(process, "--backup-to"))
        return " está sendo copiado por uma cópia de segurança em andamento, o processo " + named +
               ". Espere que ela termine e restaure depois (ou pare-a: systemctl stop zalt-server-backup).";
    if (runsWith(process, "--restore-from"))
        return " está sendo substituído por outra restauração em andamento, o processo " + named +
               ". Espere que ela termine.";
    return " está aberto pelo processo " + named + kStopTheServer;
}

// What the refusal says of the first process seen with one of `files` open, or empty.
std::string processWithOpen(const std::vector<FileId>& files) {
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid.front())) || pid == self) continue;
        std::error_code unreadable; // another user's process, or one that ended
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            char target[64];
            const ssize_t n = ::readlink(fd.path().c_str(), target, sizeof target - 1);
            if (n <= 0 || target[0] != '/') continue; // sockets, pipes
            struct stat st {};
            if (::stat(fd.path().c_str(), &st) != 0) continue;
            for (const FileId& f : files)
                if (st.st_dev == f.dev && st.st_ino == f.ino) return openedBy(process.path(), pid);
        }
    }
    return {};
}

// An exclusive OFD lock on `len` bytes of `file` from `start`, kept in `held`. False when another
// process holds a lock there; true when taken, when the file is gone, or when the file system keeps
// no such locks (nothing to tell). A file this process may only read is looked at, not held.
bool lockOrSeeTaken(const fs::path& file, off_t start, off_t len, std::vector<int>& held) {
    bool writable = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = len;
    bool free = true;
    if (!writable) {
        free = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK;
    } else if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        held.push_back(fd);
        return true;
    } else {
        free = errno != EAGAIN && errno != EACCES;
    }
    ::close(fd);
    return free;
}

} // namespace

SoleAccess::SoleAccess(const fs::path& db) {
    std::vector<FileId> files;
    for (const std::string_view suffix : kDatabaseFiles) {
        struct stat st {};
        if (::stat(besideDatabase(db, suffix).c_str(), &st) == 0) files.push_back({st.st_dev, st.st_ino});
    }
    if (files.empty()) return;
    if (const std::string process = processWithOpen(files); !process.empty())
        throw StoreError("o banco de dados " + db.string() + process);
    if (!lockOrSeeTaken(db, kFileLocks, kFileLockBytes, held_) ||
        !lockOrSeeTaken(besideDatabase(db, kShm), kShmLocks, kShmLockBytes, held_)) {
        release();
        throw StoreError(
            "o banco de dados " + db.string() +
            " está em uso: outro processo o mantém travado pelo SQLite, um servidor ou uma cópia de "
            "segurança. Pare o servidor antes (systemctl stop zalt-server); uma cópia em andamento, "
            "espere que termine (ou pare-a: systemctl stop zalt-server-backup).");
    }
}

SoleAccess::~SoleAccess() {
    release();
}

void SoleAccess::release() {
    for (const int fd : held_)
        ::close(fd);
    held_.clear();
}

} // namespace zalt::backend
