#pragma once
// A copy of the server's database, taken while the server serves, that never stands for a copy it did
// not make. The live database is only read (store/DatabaseFile: never created, nothing made beside it,
// every commit read) and must be one the server would open at start; the copy is written under a
// temporary name (store/ScratchFile), checked, and only then takes its dated name. Old daily copies
// are removed only after a checked copy, never the copy just made nor one named later than it, and
// never while fewer newer ones would be left. A restore (store/DatabaseRestore) passes a copy through
// the same checks.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zalt::backend {

enum class BackupKind {
    Daily,         // zalt-AAAAMMDD-HHMMSS.db, the newest `keep` of them kept
    BeforeUpgrade, // zalt-antes-da-atualizacao-AAAAMMDD-HHMMSS.db, never removed here
};

// What a copy or a restore says on its way besides its result, one line each: a file under a daily
// copy's name that is no copy, the temporary files a stopped run had left and that were removed.
using BackupNotice = std::function<void(const std::string& line)>;

struct BackupResult {
    std::filesystem::path copy;
    int schemaVersion = 0;
    std::vector<std::filesystem::path> removed; // old daily copies
    // Daily copies named later than this one (a clock that ran ahead, or runs behind now): while there
    // are any, no copy is removed.
    std::vector<std::filesystem::path> later;
    std::string pruneFailure; // why an old daily copy could not be removed, if one
};

// AAAAMMDD-HHMMSS: `when` in local time, as the copies' names hold it.
std::string stampAt(std::chrono::system_clock::time_point when);

// Throws StoreError once `stop` (when given) is true: a run asked to stop ends at its next step.
void throwIfStopped(const std::atomic<bool>* stop);

// The copy's name for `kind` at `when`, in local time.
std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when);

// Copies the database at `live` into `folder` (which must exist) with VACUUM INTO, checks the copy
// (PRAGMA integrity_check; this server's database, with every table its schema version has), and
// names it backupName(kind, when) (or the name of a later second, once it has come, when another run
// took that one). A daily copy then removes each older daily copy (a regular file under a daily name)
// that has `keep` newer ones this server recognises as its own, unless a daily copy is named later
// than this one. First, the temporary files that stopped runs left in `folder` are removed. Throws
// StoreError naming the live database or the folder and the reason: then no copy was named or
// removed, and nothing was left in the folder. An old copy that could not be removed is said in the
// result, the new copy made. `stop`, once true, ends the run at its next step with StoreError, its
// files removed.
BackupResult backUpDatabase(const std::filesystem::path& live, const std::filesystem::path& folder,
                            BackupKind kind, std::size_t keep, const BackupNotice& notice = {},
                            const std::atomic<bool>* stop = nullptr,
                            std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The end of the copy's line when daily copies are named later than it (result.later): why nothing was
// removed, what the clock may have done, and what to do; empty when there are none.
std::string laterCopiesText(const BackupResult& result);

// The newest copy in `folder` (daily or before an upgrade, by the time in its name), if any.
std::optional<std::filesystem::path> newestFinishedCopy(const std::filesystem::path& folder);

// The file at `copy` is whole (PRAGMA integrity_check), this server's database, and holds every
// table of its schema version: its version. Throws StoreError beginning with `failed`, naming the copy
// `shownAs`; a stop asked meanwhile ends it.
int checkCopy(const std::filesystem::path& copy, const std::filesystem::path& shownAs,
              const std::string& failed, const std::atomic<bool>* stop);

} // namespace zalt::backend
