#pragma once
// The restore of a copy in the place of the server's database (--restore-from): refused while any
// process has the database open (store/SoleAccess), and for a copy the backup's own checks refuse, one
// not finished, or one holding no company. The copy's bytes are checked in a scratch file of the
// database's folder; what the database replaced holds that the copy lacks is written into that file
// (store/RestoreReconciliation), which takes the replaced file's owner, group and mode; then the
// database and the files SQLite made beside it are set aside under a dated name (never removed), and
// the file takes the database's name, alone.

#include "store/DatabaseBackup.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

namespace zalt::backend {

struct RestoreResult {
    int schemaVersion = 0;
    // The database replaced and its "-wal", "-shm" and "-journal", under their dated names.
    std::vector<std::filesystem::path> setAside;
};

// The name the database at `live` and the files beside it are set aside under at `when`:
// zalt.db -> zalt-substituido-AAAAMMDD-HHMMSS.db, in the same folder (SQLite finds its "-wal" there),
// with "-2", "-3"... after the stamp when that name is taken.
std::filesystem::path setAsideName(const std::filesystem::path& live,
                                   std::chrono::system_clock::time_point when);

// Puts the copy at `copy` in the place of the database at `live`. Refused (StoreError, nothing
// changed) while any process has the database open; for a copy the checks of backUpDatabase refuse,
// that has a "-wal" or "-journal" of its own, that a copy still writes (or left when stopped), or that
// holds no company; and for a database of another user than this process's, unless run as root. The
// copy's bytes go into a temporary file of the database's folder and are checked there; the numbers
// the replaced database issued that the copy lacks are written into it and said (`notice`, before the
// function returns); it takes the replaced file's owner, group and mode (with no file there, as root,
// the folder's owner and group); the database and the files SQLite made beside it are renamed
// setAsideName(live, when) (never removed); the checked file, synced, takes the database's name, with
// nothing beside it, and the folder is synced. `stop` as for backUpDatabase, until the setting aside
// begins.
RestoreResult restoreDatabase(const std::filesystem::path& live, const std::filesystem::path& copy,
                              const BackupNotice& notice = {}, const std::atomic<bool>* stop = nullptr,
                              std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

} // namespace zalt::backend
