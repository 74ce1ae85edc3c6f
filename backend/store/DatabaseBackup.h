#pragma once
// A copy of the server's database, taken while the server serves, that never stands for a copy it did
// not make. The live database is only read (store/DatabaseFile: never created, nothing made beside
// it) and must be one the server would open at start; the copy is written under a temporary name,
// checked, and only then takes its dated name. Old daily copies are removed only after a checked copy,
// and never while fewer newer ones would be left.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zalt::backend {

enum class BackupKind {
    Daily,         // zalt-AAAAMMDD-HHMMSS.db, the newest `keep` of them kept
    BeforeUpgrade, // zalt-antes-da-atualizacao-AAAAMMDD-HHMMSS.db, never removed here
};

struct BackupResult {
    std::filesystem::path copy;
    int schemaVersion = 0;
    std::vector<std::filesystem::path> removed; // old daily copies
    std::string pruneFailure;                   // why an old daily copy could not be removed, if one
};

// The copy's name for `kind` at `when`, in local time.
std::string backupName(BackupKind kind, std::chrono::system_clock::time_point when);

// Copies the database at `live` into `folder` (which must exist) with VACUUM INTO, checks the copy
// (PRAGMA integrity_check; this server's database, with every table its schema version has), and
// names it backupName(kind, when). A daily copy then removes each older daily copy that has `keep`
// newer ones this server recognises as its own. Throws StoreError naming the live database or the
// folder and the reason: then no copy was named or removed, and nothing was left in the folder. An old
// copy that could not be removed is said in the result, the new copy made.
BackupResult backUpDatabase(const std::filesystem::path& live, const std::filesystem::path& folder,
                            BackupKind kind, std::size_t keep,
                            std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

} // namespace zalt::backend
