#include "DatabaseFiles.h"

#include "store/DatabaseFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace zalt::backend::test {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::map<fs::path, std::string> snapshot(const fs::path& dir) {
    std::map<fs::path, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_directory()) {
            entries[fs::relative(e.path(), dir)] = "folder";
            continue;
        }
        const std::string bytes = contentOf(e.path());
        entries[fs::relative(e.path(), dir)] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return entries;
}

namespace {

// Runs `sql` on the database at `path` with SQLite alone; with `keepTheWal`, closed without the
// checkpoint that would move its "-wal" into the file.
void runSql(const fs::path& path, const char* sql, bool keepTheWal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (keepTheWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

} // namespace

void otherProgramsDatabase(const fs::path& path, const char* sql) {
    runSql(path, sql, false);
}

void commitsInAWalWithoutItsShm(const fs::path& path, const char* sql) {
    runSql(path, sql, true);
    fs::remove(besideDatabase(path, kShm));
    ASSERT_GT(fs::file_size(besideDatabase(path, kWal)), 0u);
}

std::vector<std::string> asAUserTheModesBind() {
    if (geteuid() != 0) return {};
    return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

} // namespace zalt::backend::test
