#pragma once
// A copy of the server's database, taken while the server serves, that never stands for a copy it did
// not make, and the restore of such a copy in the database's place. The live database is only read
// (store/DatabaseFile: never created, nothing made beside it, every commit read) and must be one the
// server would open at start; the copy is written under a temporary name (store/ScratchFile), checked,
// and only then takes its dated name. Old daily copies are removed only after a checked copy, never
// the copy just made nor one named later than it, and never while fewer newer ones would be left.
// A restore passes the copy through the same checks, sets the database it replaces aside, and is
// refused while any process has that database open.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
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

// The copy's name for `kind` at `when`, in local time.
std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when);

// Copies the database at `live` into `folder` (which must exist) with VACUUM INTO, checks the copy
// (PRAGMA integrity_check; this server's database, with every table its schema version has), and
// names it backupName(kind, when). A daily copy then removes each older daily copy (a regular file
// under a daily name) that has `keep` newer ones this server recognises as its own, unless a daily
// copy is named later than this one. First, the temporary files that stopped runs left in `folder`
// are removed. Throws StoreError naming the live database or the folder and the reason: then no copy
// was named or removed, and nothing was left in the folder. An old copy that could not be removed is
// said in the result, the new copy made. `stop`, once true, ends the run at its next step with
// StoreError, its files removed.
BackupResult backUpDatabase(const std::filesystem::path& live, const std::filesystem::path& folder,
                            BackupKind kind, std::size_t keep, const BackupNotice& notice = {},
                            const std::atomic<bool>* stop = nullptr,
                            std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

struct RestoreResult {
    int schemaVersion = 0;
    // The database replaced and its "-wal", "-shm" and "-journal", under their dated names.
    std::vector<std::filesystem::path> setAside;
};

// The name the database at `live` and the files beside it are set aside under at `when`:
// zalt.db -> zalt-substituido-AAAAMMDD-HHMMSS.db, in the same folder (SQLite finds its "-wal" there),
// with "-2", "-3"... after the stamp when that name is taken.
std::filesystem::path setAsideName(const std::filesystem::path& live, std::chrono::system_clock::time_point when);

// Puts the copy at `copy` in the place of the database at `live`. Refused (StoreError, nothing
// changed) while any process has the database open, and for a copy the checks of backUpDatabase
// refuse, or that has a "-wal" or "-journal" of its own. The copy's bytes go into a temporary file of
// the database's folder and are checked there; the database and the files SQLite made beside it are
// renamed setAsideName(live, when) (never removed); the checked file, synced, takes the database's
// name, with nothing beside it, and the folder is synced. `stop` as for backUpDatabase, until the
// setting aside begins.
RestoreResult restoreDatabase(const std::filesystem::path& live, const std::filesystem::path& copy,
                              const BackupNotice& notice = {}, const std::atomic<bool>* stop = nullptr,
                              std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

} // namespace zalt::backend
