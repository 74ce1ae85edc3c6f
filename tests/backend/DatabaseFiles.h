#pragma once
// What the tests of database paths share: what a folder holds, byte for byte, another program's
// database, and a launcher under which file modes bind the server even when the tests run as root.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zalt::backend::test {

std::string contentOf(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Every file and folder under `dir`, each file with its size and a hash of its bytes.
std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& dir);

// A database of another program, made with SQLite alone (the server's Connection would switch it to
// WAL): `sql` runs on it, then it is closed.
void otherProgramsDatabase(const std::filesystem::path& path, const char* sql);

// Runs `sql` on the database at `path` (in WAL mode) and leaves its commits in the "-wal" alone, as a
// crash does and then a "-shm" removed: no checkpoint, no "-shm".
void commitsInAWalWithoutItsShm(const std::filesystem::path& path, const char* sql);

// Root may write whatever the modes say: as root, a launcher that runs the server as the user nobody
// (empty otherwise).
std::vector<std::string> asAUserTheModesBind();

} // namespace zalt::backend::test
