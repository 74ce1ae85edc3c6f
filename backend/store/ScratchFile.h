#pragma once
// The files a copy or a restore writes before they take their names: zalt-incompleta-XXXXXX in the
// folder that receives them, each locked by its run for as long as the run holds it (an OFD lock on
// its first byte, which SQLite never locks). A run stopped before its end (killed, a power cut) leaves
// its file behind; the next run in that folder removes it, with what SQLite made beside it, and never
// a file that a live run holds: its lock says so, whatever its age.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zalt::backend {

class ScratchFile {
public:
    // A new empty file of `folder`, locked. `what` names it in the failure ("a cópia"); `whenMissing`
    // follows the reason when the folder does not exist. Throws StoreError naming the folder.
    ScratchFile(const std::filesystem::path& folder, std::string what, std::string_view whenMissing = {});
    // Removes the file and what SQLite made beside it ("-journal", "-wal", "-shm"), unless it was named.
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The bytes of `source` into the file (or, with `suffix`, into a file beside it, "-wal"), on the disk
    // unless not `synced` (a private copy, read and removed, needs not be); a stop asked meanwhile ends
    // it. Throws StoreError naming the source or the folder.
    void copyFrom(const std::filesystem::path& source, const std::atomic<bool>* stop = nullptr,
                  std::string_view suffix = {}, bool synced = true);
    // On the disk, then under `name` (in the same folder), which must not be taken, and that name on
    // the disk too. Throws StoreError naming the folder; the file is then still removed when it goes.
    void giveName(const std::filesystem::path& name);
    // The same, but false (nothing done) when `name` is taken.
    bool tryGiveName(const std::filesystem::path& name);
    // Gives the file that owner, group and mode: 0, or the system's error (EPERM when this process may
    // not).
    int setOwnerAndMode(uid_t owner, gid_t group, mode_t mode);

private:
    [[noreturn]] void fail(const std::string& what, int error) const;
    // Run as root in another user's folder (a restore into the server's, a copy into its copies'),
    // the file is that user's from the start: left by a run killed there, it is one that user's next
    // run (or the server's start) may lock and remove.
    void giveToTheFoldersOwner();

    std::filesystem::path folder_;
    std::string what_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool named_ = false;
};

struct LeftFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
};

// Removes from `folder` the scratch files (and what SQLite made beside them) that no live run holds;
// what it removed. A file held, or that it cannot look at or remove, is left, unsaid.
std::vector<LeftFile> removeLeftScratchFiles(const std::filesystem::path& folder);
// The same, said in a line for the operator, with the sizes; empty when nothing was removed.
std::string removeLeftScratchFilesSaying(const std::filesystem::path& folder);

// Whether `name` is a scratch file's (zalt-incompleta-XXXXXX), and whether a live run holds the
// scratch file at `path` (a run still writing it) rather than one stopped.
bool isScratchName(const std::string& name);
bool heldByALiveRun(const std::filesystem::path& path);

// Renames `from` to `to` unless `to` is taken (RENAME_NOREPLACE where the file system has it, a look
// before otherwise): 0, or the system's error (EEXIST when taken).
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// "24,6 MB", "512 bytes": a size for an operator's line.
std::string sizeText(std::uintmax_t bytes);

} // namespace zalt::backend
