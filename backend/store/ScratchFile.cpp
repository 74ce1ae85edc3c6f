/*
 * Makes, fills, names and clears the files a copy or restore writes before taking their names. The
 * constructor creates a unique zalt-incompleta-XXXXXX file and holds an exclusive OFD lock on its
 * first byte for as long as fd_ stays open, which marks it as a live run's. copyFrom fills it or a
 * side file; tryGiveName flushes it, renames it without replacing anything and sets named_, so the
 * destructor keeps it. Otherwise the destructor unlinks it and its side files before closing.
 * removeLeftScratchFiles takes that same lock itself to prove that no live run holds a file before
 * removing it.
 */
#include "store/ScratchFile.h"

#include "store/Database.h"
#include "store/DatabaseFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace zalt::backend {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "zalt-incompleta-";
// Must stay in step with kPrefix and the six-character XXXXXX template of the constructor, or
// cleaning runs will not recognise the files.
const std::regex scratchName("zalt-incompleta-[A-Za-z0-9]{6}");
// A new name is tried this many times when a cleaning run took the one just made.
constexpr int kAttempts = 10;
// The read buffer of copyFrom is 1 MiB, and a stop is checked once per chunk.
constexpr std::size_t kCopyStep = 1 << 20;

std::string reasonOf(int error) {
    return std::strerror(error);
}

// The OFD lock that says a live run holds the file: on its first byte, exclusive.
struct flock firstByte() {
    struct flock lock {};
    // F_WRLCK is exclusive, so F_OFD_GETLK reports any other holder, whatever lock that holder
    // took.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return lock;
}

// That lock taken: 0, else the system's error: EAGAIN or EACCES when another open file holds it,
// another one when the file system has no such locks (then no run can tell, and no cleaning run
// removes the file).
int lockFirstByte(int fd) {
    struct flock lock = firstByte();
    // F_OFD_SETLK does not wait. An OFD lock belongs to the open file description, so a second
    // open of the same file, even in this process, conflicts with it.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Whether another open file holds the lock of lockFirstByte, looked at without taking it (possible on
// a file open only to read).
bool lockHeldElsewhere(int fd) {
    struct flock lock = firstByte();
    // F_OFD_GETLK sets l_type to F_UNLCK when nothing conflicts; a failing call counts as not
    // held.
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd` (a cleaning run may have removed it in between).
bool stillNamed(const fs::path& path, int fd) {
    struct stat byName {}, byFd {};
    // lstat does not follow a symlink put at `path`, so only the same device and inode count.
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && sameFile(byName, byFd);
}


// Failures are ignored: side files that SQLite never made are simply absent.
void removeWithWhatIsBeside(const fs::path& path) {
    ::unlink(path.c_str());
    for (const std::string_view suffix : kSideFiles)
        ::unlink(besideDatabase(path, suffix).c_str());
}

// A side file's suffix, as a regular expression: "-wal|-shm|-journal".
std::string sideFilePattern() {
    std::string pattern;
    for (const std::string_view suffix : kSideFiles)
        pattern += (pattern.empty() ? "" : "|") + std::string(suffix);
    return pattern;
}

std::uintmax_t sizeOf(const fs::path& path) {
    struct stat st {};
    // Gives 0 for anything that is not a regular file or cannot be looked at; the size only feeds
    // the operator's line.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// Writes all of `bytes` at the end of what `fd` holds; errno on failure.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // A short write continues from where it stopped, and an interrupted one is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ScratchFile::ScratchFile(const fs::path& folder, std::string what, std::string_view whenMissing)
    : folder_(folder), what_(std::move(what)) {
    // Between mkostemp and the lock, the new file is unlocked, so a cleaning run may lock or
    // remove it.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = (folder / (std::string(kPrefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw StoreError("não foi possível criar " + what_ + " na pasta " + folder.string() + ": " +
                             reasonOf(error) + (error == ENOENT ? std::string(whenMissing) : ""));
        }
        const int locked = lockFirstByte(fd);
        // EAGAIN/EACCES means a cleaning run holds the lock; a changed name means it removed the
        // file. Both cases close and retry. Any other lock error is accepted: the file system has
        // no such locks.
        if (locked != EAGAIN && locked != EACCES && stillNamed(name, fd)) {
            fd_ = fd;
            path_ = name;
            giveToTheFoldersOwner();
            return;
        }
        ::close(fd);
    }
    throw StoreError("não foi possível criar " + what_ + " na pasta " + folder.string() +
                     ": outro processo remove os arquivos novos");
}

void ScratchFile::giveToTheFoldersOwner() {
    struct stat folder {};
    // Only root changes the owner, and only to a non-root folder owner; a failure leaves the file
    // as it is.
    if (::geteuid() == 0 && ::stat(folder_.c_str(), &folder) == 0 && folder.st_uid != 0)
        (void)!::fchown(fd_, folder.st_uid, folder.st_gid);
}

ScratchFile::~ScratchFile() {
    // Unlinked while still locked, so a cleaning run never sees this name unlocked.
    if (!named_) removeWithWhatIsBeside(path_);
    // Closed last: the lock goes with it, after the file.
    ::close(fd_);
}

void ScratchFile::fail(const std::string& what, int error) const {
    throw StoreError(what + " na pasta " + folder_.string() + ": " + reasonOf(error));
}

void ScratchFile::copyFrom(const fs::path& source, const std::atomic<bool>* stop, std::string_view suffix,
                           bool synced) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw StoreError("não foi possível ler " + source.string() + ": " + reasonOf(errno));
    const fs::path target = besideDatabase(path_, suffix);
    // An empty suffix writes at fd_'s current offset. A side file is created new (O_EXCL, 0600),
    // so an existing one fails the copy.
    const int out = suffix.empty() ? fd_ : ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // An open failure is taken as a write error, so the loop never runs.
    int readError = 0, writeError = out < 0 ? errno : 0;
    std::vector<char> buffer(kCopyStep);
    while (writeError == 0 && !(stop && stop->load())) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) writeError = errno;
    }
    // fsync only after a complete, error-free copy.
    if (writeError == 0 && synced && ::fsync(out) != 0) writeError = errno;
    ::close(in);
    // fd_ stays open: closing it would drop the lock.
    if (out >= 0 && out != fd_) ::close(out);
    if (readError != 0) throw StoreError("não foi possível ler " + source.string() + ": " + reasonOf(readError));
    if (writeError != 0) fail("não foi possível gravar " + what_, writeError);
    // A stop seen after the last chunk still throws, so the caller never uses a copy during which
    // a stop was asked.
    if (stop && stop->load()) throw StoreError("interrompida");
}

void ScratchFile::giveName(const fs::path& name) {
    if (!tryGiveName(name))
        throw StoreError(name.string() + " já existe na pasta " + folder_.string() +
                         ": nada foi substituído");
}

int ScratchFile::setOwnerAndMode(uid_t owner, gid_t group, mode_t mode) {
    if (::fchown(fd_, owner, group) != 0) return errno;
    return ::fchmod(fd_, mode) == 0 ? 0 : errno;
}

bool ScratchFile::tryGiveName(const fs::path& name) {
    // The data reaches the disk before the rename, so after a crash the name never points at
    // unwritten bytes.
    if (::fsync(fd_) != 0) fail("não foi possível gravar " + what_, errno);
    const int error = renameWithoutReplacing(path_, name);
    // The file keeps its scratch name and named_ stays false, so the destructor still removes it.
    if (error == EEXIST) return false;
    if (error != 0) fail("não foi possível renomear " + what_ + " para " + name.filename().string(), error);
    // Set before the folder sync, so a failure there throws without the destructor touching the
    // renamed file.
    named_ = true;
    const int folderFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failing open or fsync both leave errno as the reason.
    const int synced = folderFd < 0 || ::fsync(folderFd) != 0 ? errno : 0;
    if (folderFd >= 0) ::close(folderFd);
    if (synced != 0) fail("não foi possível gravar no disco o nome " + name.filename().string(), synced);
    return true;
}

bool isScratchName(const std::string& name) {
    return std::regex_match(name, scratchName);
}

bool heldByALiveRun(const fs::path& path) {
    // Opened read-only, without following a symlink; opening takes no lock, and a file that cannot
    // be opened counts as not held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = lockHeldElsewhere(fd);
    ::close(fd);
    return held;
}

std::vector<LeftFile> removeLeftScratchFiles(const fs::path& folder) {
    // Group 1 is the main file's name, group 2 the suffix.
    static const std::regex besideScratch("(zalt-incompleta-[A-Za-z0-9]{6})(" + sideFilePattern() + ")");
    std::vector<LeftFile> removed;
    auto take = [&](const fs::path& path) {
        const std::uintmax_t size = sizeOf(path);
        if (::unlink(path.c_str()) == 0) removed.push_back({path, size});
    };
    std::vector<fs::path> mains, besides;
    std::error_code ec;
    // With `ec`, a folder that cannot be read yields no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (isScratchName(name))
            mains.push_back(entry.path());
        else if (std::regex_match(name, besideScratch)) besides.push_back(entry.path());
    }
    for (const fs::path& path : mains) {
        // Read-write, because a write lock needs a descriptor open for writing.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Held by a live run, or not a file of ours: left.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockFirstByte(fd) == 0 && stillNamed(path, fd)) {
            take(path);
            for (const std::string_view suffix : kSideFiles)
                if (fs::exists(fs::symlink_status(besideDatabase(path, suffix), ec))) take(besideDatabase(path, suffix));
        }
        ::close(fd);
    }
    // What SQLite made beside a file already gone (a run stopped while it removed its own).
    for (const fs::path& path : besides) {
        std::smatch m;
        const std::string name = path.filename().string();
        // This always matches: the entry was chosen by the same pattern.
        std::regex_match(name, m, besideScratch);
        struct stat st {};
        // A side file goes only when its main file is gone and it is a regular file.
        if (!fs::exists(fs::symlink_status(folder / m[1].str(), ec)) && ::lstat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            take(path);
    }
    return removed;
}

std::string removeLeftScratchFilesSaying(const fs::path& folder) {
    const std::vector<LeftFile> removed = removeLeftScratchFiles(folder);
    if (removed.empty()) return {};
    std::string names;
    for (const LeftFile& f : removed)
        names += (names.empty() ? "" : ", ") + f.path.filename().string() + " (" + sizeText(f.size) + ")";
    return "removidos da pasta " + folder.string() +
           " os arquivos temporários que execuções interrompidas deixaram: " + names;
}

int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL means the file system lacks RENAME_NOREPLACE; then the target is checked with lstat
    // first, and a plain rename follows.
    if (errno != EINVAL) return errno;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string sizeText(std::uintmax_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const char* units[] = {"kB", "MB", "GB", "TB"};
    // 24 600 000 bytes gives 24 600 kB, divided once more gives 24.6 in MB, which prints as "24,6
    // MB". TB is the last unit.
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    // Turns the decimal point printed by "%.1f" into a comma.
    for (char* c = text; *c; ++c)
        if (*c == '.') *c = ',';
    return text;
}

} // namespace zalt::backend
