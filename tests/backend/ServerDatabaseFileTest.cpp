// The real zalt-server started on the database paths an operator may give it: it opens only its own
// database, creates one only with --create or --demo, and leaves every file it refuses exactly as
// it was (same bytes, no "-wal", "-shm" or folder beside it).

#include "BackendServerFixture.h"
#include "DatabaseFiles.h"
#include "ServerProcess.h"

#include "store/DatabaseFile.h"
#include "store/FileOwner.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace zalt::backend {
namespace {

namespace fs = std::filesystem;
using test::asAUserTheModesBind;
using test::contentOf;
using test::otherProgramsDatabase;
using test::ServerProcess;
using test::snapshot;
using test::TempDir;
using test::writeFile;
using namespace std::chrono_literals;

std::string randomBytes(std::size_t n) {
    std::mt19937 random(37);
    std::string bytes(n, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

// The server on `db` ends by itself, before it listens, with the status of a refused start (1); its
// message, or a failure.
std::string refusalOf(ServerProcess& server) {
    const std::optional<int> status = server.waitForExit();
    EXPECT_TRUE(status) << "the server started:\n" << server.errors();
    if (status) {
        EXPECT_EQ(*status, 1) << server.errors();
    }
    return server.errors();
}

struct Refused {
    const char* name;
    // Makes what the folder holds and gives the path the server is started on (empty: no --db, the
    // default path under XDG_DATA_HOME = the folder).
    std::function<fs::path(const fs::path& dir)> make;
    std::vector<std::string> options;
    // The path named in the message, under the folder, and what the message says besides it.
    const char* named;
    std::vector<std::string> says;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

const std::string kHowToCreate =
    "Use --create para criar um banco vazio ou --demo para criar um com os dados de demonstração.";

// A database upgraded by a newer server: the demo database with one migration more in its record.
const int kNewestKnown = migrations().back().version;
const std::string kNewerMigration = "INSERT INTO schema_version (version, name, applied_at) VALUES (" +
                                    std::to_string(kNewestKnown + 1) + ", 'migração futura', CURRENT_TIMESTAMP)";
const std::string kNewerSchema = " foi atualizado por uma versão mais nova do zalt-server: está na versão " +
                                 std::to_string(kNewestKnown + 1) + " do esquema, e esta conhece até a " +
                                 std::to_string(kNewestKnown) + ".";

const Refused kRefused[] = {
    {"MissingFile",
     [](const fs::path& dir) { return dir / "zalt.db"; },
     {},
     "zalt.db",
     {"o banco de dados ", " não existe.", kHowToCreate}},
    {"MissingFolder",
     [](const fs::path& dir) { return dir / "dados" / "zalt" / "zalt.db"; },
     {},
     "dados/zalt/zalt.db",
     {" não existe.", kHowToCreate}},
    {"MissingDefaultPath",
     [](const fs::path&) { return fs::path(); },
     {},
     "zalt-server/zalt.db",
     {" não existe.", kHowToCreate}},
    {"EmptyFile",
     [](const fs::path& dir) {
         writeFile(dir / "zalt.db", "");
         return dir / "zalt.db";
     },
     {},
     "zalt.db",
     {" está vazio.", kHowToCreate}},
    {"OtherProgramsDatabase",
     [](const fs::path& dir) {
         otherProgramsDatabase(dir / "notas.db", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                                                 "CREATE TABLE settings (k TEXT, v TEXT);"
                                                 "INSERT INTO notes (body) VALUES ('comprar papel');");
         return dir / "notas.db";
     },
     {},
     "notas.db",
     {"o arquivo ", " não é um banco do zalt-server: tabelas notes, settings"}},
    // In WAL mode, closed: reading it as SQLite usually does would leave a "-wal" and a "-shm".
    // Its own schema_version is not the server's record of migrations.
    {"OtherProgramsDatabaseInWalModeWithCreate",
     [](const fs::path& dir) {
         otherProgramsDatabase(dir / "outro.db", "PRAGMA journal_mode = WAL;"
                                                 "CREATE TABLE schema_version (version INTEGER);"
                                                 "INSERT INTO schema_version VALUES (1);"
                                                 "CREATE TABLE users (login TEXT);");
         return dir / "outro.db";
     },
     {"--create"},
     "outro.db",
     {" não é um banco do zalt-server: tabelas schema_version, users"}},
    {"RandomBytesWithDemo",
     [](const fs::path& dir) {
         writeFile(dir / "zalt.db", randomBytes(8192));
         return dir / "zalt.db";
     },
     {"--demo"},
     "zalt.db",
     {" não é um banco do zalt-server: não é um arquivo SQLite"}},
    {"NewerSchema",
     [](const fs::path& dir) {
         fs::copy_file(test::demoDatabaseTemplate(), dir / "zalt.db");
         otherProgramsDatabase(dir / "zalt.db", kNewerMigration.c_str());
         return dir / "zalt.db";
     },
     {"--demo"},
     "zalt.db",
     {"o banco de dados ", kNewerSchema, "restaure a cópia de segurança feita antes da atualização"}},
    // As a newer server killed after its migration leaves it: the migration's record only in the
    // "-wal", read through it.
    {"NewerSchemaInTheWalOfAKilledServer",
     [](const fs::path& dir) {
         const TempDir running;
         const fs::path db = running.path() / "zalt.db";
         fs::copy_file(test::demoDatabaseTemplate(), db);
         sqlite3* server = nullptr;
         EXPECT_EQ(sqlite3_open(db.c_str(), &server), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(server, kNewerMigration.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
         for (const std::string_view suffix : {std::string_view(), kWal, kShm})
             fs::copy_file(besideDatabase(db, suffix), besideDatabase(dir / "zalt.db", suffix));
         sqlite3_close(server);
         return dir / "zalt.db";
     },
     {},
     "zalt.db",
     {kNewerSchema}},
    // The same with its "-shm" gone: the "-wal" is read all the same (a private copy), not skipped.
    {"NewerSchemaInAWalWithoutItsShm",
     [](const fs::path& dir) {
         fs::copy_file(test::demoDatabaseTemplate(), dir / "zalt.db");
         test::commitsInAWalWithoutItsShm(dir / "zalt.db", kNewerMigration.c_str());
         return dir / "zalt.db";
     },
     {},
     "zalt.db",
     {kNewerSchema}},
    {"TruncatedDatabase",
     [](const fs::path& dir) {
         const std::string whole = contentOf(test::demoDatabaseTemplate());
         writeFile(dir / "zalt.db", whole.substr(0, whole.size() / 2));
         return dir / "zalt.db";
     },
     {},
     "zalt.db",
     {"não foi possível ler o banco de dados ", ": database disk image is malformed"}},
};

class BackendRefusedDatabase : public ::testing::TestWithParam<Refused> {};

TEST_P(BackendRefusedDatabase, ExitsNamingThePathAndLeavesEverythingAsItWas) {
    const Refused& c = GetParam();
    TempDir dir;
    const fs::path db = c.make(dir.path());
    const auto before = snapshot(dir.path());

    ServerProcess server(db, c.options, {"env", "XDG_DATA_HOME=" + dir.path().string()});
    const std::string message = refusalOf(server);
    EXPECT_NE(message.find((dir.path() / c.named).string()), std::string::npos) << message;
    for (const std::string& text : c.says)
        EXPECT_NE(message.find(text), std::string::npos) << text << "\n" << message;
    // The same files with the same bytes (the journal mode is in the header), nothing made beside them.
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, BackendRefusedDatabase, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& info) {
                             return std::string(info.param.name);
                         });

// A copy of the demo database that the server could not read or write, refused before anything is
// written, naming who owns the file or folder and whom the server runs as.
struct Unwritable {
    const char* name;
    fs::perms file, folder;
    // With the path named ({db}, {folder}), the owner and group of the files ({owner}, {group}) and
    // the server's user ({user}).
    const char* says;
};

const Unwritable kUnwritable[] = {
    {"ReadOnlyFile", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perms::all,
     "não é possível gravar no banco de dados {db}: Permission denied (o arquivo é do usuário {owner}, grupo "
     "{group}, modo 0444, e o zalt-server roda como o usuário {user})"},
    {"ReadOnlyFolder",
     fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
     fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
     "não é possível gravar na pasta {folder} do banco de dados {db}: Permission denied (a pasta é "
     "do usuário {owner}, grupo {group}, modo 0555, e o zalt-server roda como o usuário {user})"},
    {"UnreadableFile", fs::perms::none, fs::perms::all,
     "não foi possível ler o banco de dados {db}: Permission denied (o arquivo é do usuário {owner}, grupo "
     "{group}, modo 0000, e o zalt-server roda como o usuário {user})"},
};

void PrintTo(const Unwritable& c, std::ostream* os) {
    *os << c.name;
}

class BackendUnwritableDatabase : public ::testing::TestWithParam<Unwritable> {};

TEST_P(BackendUnwritableDatabase, IsRefusedAtStartNamingThePathAndTheReason) {
    const Unwritable& c = GetParam();
    const std::vector<std::string> launcher = asAUserTheModesBind();
    if (!launcher.empty()) {
        ServerProcess help({}, {"--help"}, launcher);
        if (help.waitForExit() != 0)
            GTEST_SKIP()
                << "running as root, and zalt-server cannot be run as the user nobody to make the file "
                   "modes count: "
                << help.errors();
    }
    TempDir dir;
    const fs::path folder = dir.path() / "dados";
    const fs::path db = folder / "zalt.db";
    fs::create_directory(folder);
    fs::copy_file(test::demoDatabaseTemplate(), db);
    fs::permissions(db, c.file);
    fs::permissions(folder, c.folder);
    const auto before = snapshot(dir.path());

    ServerProcess server(db, {}, launcher);
    const std::string message = refusalOf(server);
    std::string says = c.says;
    const std::string user = launcher.empty() ? userName(::geteuid()) : "nobody";
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{db}", db.string()},
                                      {"{folder}", folder.string()},
                                      {"{owner}", userName(::geteuid())},
                                      {"{group}", groupName(::getegid())},
                                      {"{user}", user}})
        if (const auto at = says.find(name); at != std::string::npos) says.replace(at, name.size(), value);
    EXPECT_NE(message.find(says), std::string::npos) << says << "\n" << message;
    EXPECT_EQ(snapshot(dir.path()), before);
    fs::permissions(folder, fs::perms::all);
}

INSTANTIATE_TEST_SUITE_P(Modes, BackendUnwritableDatabase, ::testing::ValuesIn(kUnwritable),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                             return std::string(info.param.name);
                         });

// Started on `db` with `options`, the server listens; stopped, it leaves the database at the newest
// schema with `companies` companies. What it wrote.
std::string startsAndKeeps(const fs::path& db, const std::vector<std::string>& options, std::int64_t companies) {
    std::string said;
    {
        ServerProcess server(db, options);
        EXPECT_GT(server.waitForPort(), 0) << server.errors();
        server.stop();
        said = server.errors();
    }
    Store store(db);
    EXPECT_EQ(schemaVersion(store.connection()), migrations().back().version);
    EXPECT_EQ(test::scalar(store.connection(), "SELECT COUNT(*) FROM companies"), companies);
    return said;
}

TEST(BackendServerDatabase, CreateMakesTheDatabaseAndItsFolderThenItOpensWithoutFlags) {
    TempDir dir;
    const fs::path db = dir.path() / "dados" / "zalt.db";
    startsAndKeeps(db, {"--create"}, 0);
    startsAndKeeps(db, {}, 0);
}

TEST(BackendServerDatabase, CreateOnAnEmptyFileMakesTheSchema) {
    TempDir dir;
    const fs::path db = dir.path() / "zalt.db";
    writeFile(db, "");
    startsAndKeeps(db, {"--create"}, 0);
}

TEST(BackendServerDatabase, ItsOwnDatabaseOpensWithCreateAndDemoAsItIs) {
    TempDir dir;
    const fs::path db = dir.path() / "zalt.db";
    fs::copy_file(test::demoDatabaseTemplate(), db);
    std::int64_t companies = 0;
    {
        Store store(db);
        companies = test::scalar(store.connection(), "SELECT COUNT(*) FROM companies");
    }
    ASSERT_GT(companies, 0);
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--create"}, {"--demo"}})
        startsAndKeeps(db, options, companies);
}

// A server killed right after creating its database leaves the schema in the "-wal" alone (no
// checkpoint yet): the next start reads it there.
TEST(BackendServerDatabase, ADatabaseWhoseServerWasKilledOpensWithItsCommitsInTheWal) {
    TempDir dir;
    const fs::path db = dir.path() / "zalt.db";
    {
        ServerProcess server(db, {"--create"});
        ASSERT_GT(server.waitForPort(), 0) << server.errors();
        server.killHard();
    }
    ASSERT_TRUE(fs::exists(besideDatabase(db, kWal)));
    ASSERT_TRUE(fs::exists(besideDatabase(db, kShm)));
    startsAndKeeps(db, {}, 0);
}

// A database of an older schema, as an earlier server left it: recognised by its record of
// migrations, and upgraded, which the log says, from the version found to the one reached; the
// start-up line names the schema. The next start upgrades nothing, and says nothing of it.
TEST(BackendServerDatabase, ADatabaseOfAnOlderSchemaIsUpgradedAndTheLogSaysSo) {
    TempDir dir;
    const fs::path db = dir.path() / "zalt.db";
    test::databaseAtVersion(db, 1).reset();
    const std::string newest = std::to_string(migrations().back().version);
    const std::string upgraded = startsAndKeeps(db, {}, 0);
    EXPECT_NE(upgraded.find("zalt-server: banco de dados " + db.string() + " atualizado: esquema 1 -> " + newest + "\n"),
              std::string::npos)
        << upgraded;
    EXPECT_NE(upgraded.find(", esquema " + newest + ", banco " + db.string() + ")"), std::string::npos) << upgraded;
    const std::string again = startsAndKeeps(db, {}, 0);
    EXPECT_EQ(again.find("atualizado: esquema"), std::string::npos) << again;
    EXPECT_NE(again.find(", esquema " + newest + ", banco "), std::string::npos) << again;
}

} // namespace
} // namespace zalt::backend
