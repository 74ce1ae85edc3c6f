// zalt-server --backup-to on the live databases and folders an operator may come to have: a copy is
// made only of the server's own database, checked before it takes its dated name, and the daily
// copies are pruned only after it, never below the number kept. Every failure exits with status 1 and
// a line naming the live database or the folder and the reason, creates nothing at the live path and
// leaves the folder of copies as it was.

#include "BackendServerFixture.h"
#include "DatabaseFiles.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zalt::backend {
namespace {

namespace fs = std::filesystem;
using test::ServerProcess;
using test::snapshot;
using test::TempDir;

// The folders of a server and of its copies: the copies' folder holds two good daily copies and one
// taken before an upgrade, and the copy is asked to keep two daily ones.
struct Backup {
    TempDir dir;
    fs::path live = dir.path() / "servidor" / "zalt.db";
    fs::path copies = dir.path() / "copias";

    Backup() {
        fs::create_directories(live.parent_path());
        fs::create_directories(copies);
        for (const char* name : {"zalt-20200101-023000.db", "zalt-20200102-023000.db",
                                 "zalt-antes-da-atualizacao-20191231-120000.db"})
            fs::copy_file(test::demoDatabaseTemplate(), copies / name);
    }
    // zalt-server --backup-to the folder (the copies' by default) keeping two daily copies, then
    // `more` options, ended: its exit status, and its standard error in `said`.
    std::optional<int> run(std::string& said, const std::vector<std::string>& launcher = {},
                           std::optional<fs::path> folder = std::nullopt,
                           const std::vector<std::string>& more = {}) {
        std::vector<std::string> options{"--backup-to", folder.value_or(copies).string(), "--copies", "2"};
        options.insert(options.end(), more.begin(), more.end());
        ServerProcess server(live, options, launcher);
        const std::optional<int> status = server.waitForExit();
        said = server.errors();
        return status;
    }
    std::set<std::string> copyNames() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(copies))
            names.insert(e.path().filename().string());
        return names;
    }
    // The copies' names now that `before` did not hold.
    std::vector<std::string> namesAddedTo(const std::set<std::string>& before) const {
        const std::set<std::string> now = copyNames();
        std::vector<std::string> added;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
    }
};

struct Failure {
    const char* name;
    // Makes the live database (or not) and gives the folder the copy is asked into (none: the
    // copies' folder).
    std::function<std::optional<fs::path>(Backup&)> make;
    std::vector<std::string> launcher;
    std::vector<std::string> says; // "{db}" the live database, "{folder}" the folder
};

void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNotMade = "zalt-server: cópia de segurança não feita: ";

const Failure kFailures[] = {
    {"MissingDatabase",
     [](Backup&) { return std::nullopt; },
     {},
     {kNotMade + "o banco de dados {db} não existe."}},
    {"EmptyFile",
     [](Backup& b) {
         test::writeFile(b.live, "");
         return std::nullopt;
     },
     {},
     {kNotMade + "o banco de dados {db} está vazio."}},
    {"OtherProgramsDatabase",
     [](Backup& b) {
         test::otherProgramsDatabase(b.live, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                                             "INSERT INTO notes (body) VALUES ('comprar papel');");
         return std::nullopt;
     },
     {},
     {kNotMade + "o arquivo {db} não é um banco do zalt-server: tabela notes"}},
    // Recognised by its record of migrations, but not whole: the copy's check refuses it.
    {"OurDatabaseWithoutATable",
     [](Backup& b) {
         fs::copy_file(test::demoDatabaseTemplate(), b.live);
         test::otherProgramsDatabase(b.live, "DROP TABLE issued_cheques");
         return std::nullopt;
     },
     {},
     {kNotMade + "a cópia de {db} feita na pasta {folder} não passou na verificação: falta a tabela "
                 "issued_cheques"}},
    {"MissingFolder",
     [](Backup& b) {
         fs::copy_file(test::demoDatabaseTemplate(), b.live);
         return b.dir.path() / "sem-pasta";
     },
     {},
     {kNotMade + "não foi possível criar a cópia na pasta {folder}: No such file or directory"}},
    // Files limited to 64 KiB: the copy cannot be written whole, as on a full disk.
    {"CopyCannotBeWritten",
     [](Backup& b) {
         fs::copy_file(test::demoDatabaseTemplate(), b.live);
         return std::nullopt;
     },
     {"sh", "-c", "trap '' XFSZ; ulimit -f 64 && exec \"$@\"", "sh"},
     {kNotMade + "não foi possível copiar o banco de dados {db} para a pasta {folder}: ", "File too large"}},
};

class BackendBackupFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(BackendBackupFailure, ExitsNamingWhereAndWhyAndKeepsTheCopies) {
    const Failure& c = GetParam();
    Backup backup;
    const std::optional<fs::path> folder = c.make(backup);
    const auto before = snapshot(backup.dir.path());

    std::string said;
    EXPECT_EQ(backup.run(said, c.launcher, folder), 1) << said;
    for (std::string text : c.says) {
        if (const auto at = text.find("{db}"); at != std::string::npos)
            text.replace(at, 4, backup.live.string());
        if (const auto at = text.find("{folder}"); at != std::string::npos)
            text.replace(at, 8, folder.value_or(backup.copies).string());
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    }
    // Nothing made at the live path or beside it, no copy removed, nothing left half written.
    EXPECT_EQ(snapshot(backup.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackendBackupFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             return std::string(info.param.name);
                         });

TEST(BackendBackup, AFolderTheServersUserCannotWriteIsNamed) {
    const std::vector<std::string> launcher = test::asAUserTheModesBind();
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    if (!launcher.empty()) {
        std::string said;
        if (backup.run(said, launcher, backup.dir.path() / "sem-pasta") != 1 ||
            said.find("No such file or directory") == std::string::npos)
            GTEST_SKIP()
                << "running as root, and zalt-server cannot be run as the user nobody to make the file "
                   "modes count: "
                << said;
    }
    fs::permissions(backup.copies, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = snapshot(backup.dir.path());
    std::string said;
    EXPECT_EQ(backup.run(said, launcher), 1) << said;
    EXPECT_NE(said.find(kNotMade + "não foi possível criar a cópia na pasta " + backup.copies.string() +
                        ": Permission denied"),
              std::string::npos)
        << said;
    EXPECT_EQ(snapshot(backup.dir.path()), before);
    fs::permissions(backup.copies, fs::perms::owner_write, fs::perm_options::add);
}

// A copy made: dated, checked, and the older daily copies removed only where two newer ones are the
// server's own. A daily name on a file that is not (an empty copy an earlier copy program made of a
// missing database) does not count, and the copy taken before an upgrade is never removed.
TEST(BackendBackup, PrunesOnlyBehindTheCopiesKeptThatAreTheServers) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    test::writeFile(backup.copies / "zalt-20200103-023000.db", "");
    test::otherProgramsDatabase(backup.copies / "zalt-20200104-023000.db", "CREATE TABLE notes (body TEXT)");

    const std::set<std::string> before = backup.copyNames();
    std::string said;
    ASSERT_EQ(backup.run(said), 0) << said;
    const std::vector<std::string> made = backup.namesAddedTo(before);
    ASSERT_EQ(made.size(), 1u) << said;
    EXPECT_TRUE(std::regex_match(made.front(), std::regex(R"(zalt-\d{8}-\d{6}\.db)"))) << made.front();
    const fs::path copy = backup.copies / made.front();
    EXPECT_NE(
        said.find("cópia de segurança de " + backup.live.string() + " feita e verificada: " + copy.string()),
        std::string::npos)
        << said;
    EXPECT_EQ(test::outputOf("sqlite3 '" + copy.string() + "' 'PRAGMA integrity_check'"), "ok\n");
    EXPECT_EQ(backup.copyNames(), (std::set<std::string>{made.front(), "zalt-20200104-023000.db",
                                                         "zalt-20200103-023000.db", "zalt-20200102-023000.db",
                                                         "zalt-antes-da-atualizacao-20191231-120000.db"}))
        << said;

    // The next copy has two good ones before it: the good one left behind goes, and so do the two
    // that are not the server's.
    ASSERT_EQ(backup.run(said, {"sh", "-c", "sleep 1 && exec \"$@\"", "sh"}), 0) << said;
    const std::set<std::string> names = backup.copyNames();
    EXPECT_EQ(names.size(), 3u) << said;
    EXPECT_EQ(names.count(made.front()), 1u);
    EXPECT_EQ(names.count("zalt-antes-da-atualizacao-20191231-120000.db"), 1u);
}

// The copy before an upgrade has a name of its own; taking it removes no daily copy.
TEST(BackendBackup, TheCopyBeforeAnUpgradeHasItsOwnNameAndRemovesNothing) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    test::writeFile(backup.copies / "zalt-20200103-023000.db", "");
    const std::set<std::string> before = backup.copyNames();

    std::string said;
    ASSERT_EQ(backup.run(said, {}, std::nullopt, {"--copies", "1", "--before-upgrade"}), 0) << said;
    const std::vector<std::string> added = backup.namesAddedTo(before);
    ASSERT_EQ(added.size(), 1u) << said;
    EXPECT_TRUE(std::regex_match(added.front(), std::regex(R"(zalt-antes-da-atualizacao-\d{8}-\d{6}\.db)")))
        << added.front();
    EXPECT_EQ(backup.copyNames().size(), before.size() + 1);
}

} // namespace
} // namespace zalt::backend
