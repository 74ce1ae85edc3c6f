// zalt-server --backup-to on the live databases and folders an operator may come to have: a copy is
// made only of the server's own database, with every commit it holds, checked before it takes its
// dated name, and the daily copies are pruned only after it, never below the number kept, never the
// copy just made; only regular files under a daily name count. Every failure exits with status 1 and
// a line naming the live database or the folder and the reason, creates nothing at the live path and
// leaves the folder of copies as it was; a run stopped midway leaves nothing, and one killed leaves
// what the next run removes. zalt-server --restore-from refuses a database in use and a copy the
// backup's checks refuse, changing nothing.

#include "BackendServerFixture.h"
#include "DatabaseFiles.h"
#include "ServerProcess.h"

#include "store/DatabaseBackup.h"
#include "store/DatabaseFile.h"
#include "store/ScratchFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
    // The names of the copies' folder that begin with `prefix`.
    std::set<std::string> namesStartingWith(const std::string& prefix) const {
        std::set<std::string> names;
        for (const std::string& name : copyNames())
            if (name.starts_with(prefix)) names.insert(name);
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

// Copies named later than now (a clock that ran ahead, or one behind now): the copy just made stays,
// nothing is removed, and the line names them, with exit status 1 for the monitoring; each run alike.
// It says to set the clock and keep the copies (with the clock behind, the later ones are the newest
// good copies), naming the copy just made as the misdated one then.
TEST(BackendBackup, CopiesNamedLaterThanNowKeepTheNewCopyAndStopThePruning) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    for (const char* name : {"zalt-20991230-023000.db", "zalt-20991231-023000.db"})
        fs::copy_file(test::demoDatabaseTemplate(), backup.copies / name);

    for (int run = 0; run < 2; ++run) {
        const std::set<std::string> before = backup.copyNames();
        std::string said;
        EXPECT_EQ(backup.run(said, run ? std::vector<std::string>{"sh", "-c", "sleep 1 && exec \"$@\"", "sh"}
                                       : std::vector<std::string>{}),
                  1)
            << said;
        const std::vector<std::string> made = backup.namesAddedTo(before);
        ASSERT_EQ(made.size(), 1u) << said;
        EXPECT_EQ(backup.copyNames().size(), before.size() + 1) << said;
        EXPECT_NE(said.find("feita e verificada: " + (backup.copies / made.front()).string() +
                            " (esquema na versão "),
                  std::string::npos)
            << said;
        for (const std::string& text :
             {std::string(
                  "; nenhuma cópia antiga removida: 2 cópias têm data posterior à desta "
                  "(zalt-20991231-023000.db, zalt-20991230-023000.db). O relógio do sistema está atrasado"),
              std::string("Acerte o relógio (timedatectl) e mantenha as cópias, que são boas. Se o relógio "
                          "estava atrasado, a de data errada é esta, ") +
                  made.front() + ", a mais nova de fato"})
            EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
        EXPECT_EQ(said.find("tire da pasta"), std::string::npos) << said;
    }
}

// A folder or a symbolic link under a daily copy's name is no copy: said, left as it is, and not
// counted among the copies kept (a link to the live database would have stood for one).
TEST(BackendBackup, FoldersAndLinksUnderDailyNamesAreLeftAndNotCounted) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const fs::path folder = backup.copies / "zalt-20200105-023000.db";
    const fs::path link = backup.copies / "zalt-20200106-023000.db";
    fs::create_directory(folder);
    test::writeFile(folder / "nota.txt", "guardado pelo operador");
    fs::create_symlink(backup.live, link);
    const std::set<std::string> before = backup.copyNames();

    std::string said;
    ASSERT_EQ(backup.run(said), 0) << said;
    const std::vector<std::string> made = backup.namesAddedTo(before);
    ASSERT_EQ(made.size(), 1u) << said;
    // Two copies kept: the new one and the newest good one before it.
    EXPECT_EQ(backup.copyNames(),
              (std::set<std::string>{made.front(), "zalt-20200106-023000.db", "zalt-20200105-023000.db",
                                     "zalt-20200102-023000.db", "zalt-antes-da-atualizacao-20191231-120000.db"}))
        << said;
    EXPECT_EQ(test::contentOf(folder / "nota.txt"), "guardado pelo operador");
    EXPECT_EQ(fs::read_symlink(link), backup.live);
    EXPECT_NE(said.find("AVISO: " + folder.string() + " é uma pasta com o nome de uma cópia diária: fica como está"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("AVISO: " + link.string() + " é um link simbólico com o nome de uma cópia diária"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; cópias antigas removidas: 1"), std::string::npos) << said;
}

// Commits left in a "-wal" without its "-shm" (a crash, then the "-shm" removed): read into the copy
// through a private copy, not skipped; the live files stay as they were, and no private copy remains.
TEST(BackendBackup, AWalWithoutItsShmIsCopiedWithItsCommits) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    test::commitsInAWalWithoutItsShm(backup.live,
                                     "CREATE TABLE depois_do_checkpoint (n INTEGER);"
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                                     " INSERT INTO depois_do_checkpoint SELECT i FROM n;");
    const auto liveBefore = snapshot(backup.live.parent_path());
    const std::set<std::string> before = backup.copyNames();

    std::string said;
    ASSERT_EQ(backup.run(said), 0) << said;
    const std::vector<std::string> made = backup.namesAddedTo(before);
    ASSERT_EQ(made.size(), 1u) << said;
    EXPECT_EQ(test::outputOf("sqlite3 '" + (backup.copies / made.front()).string() +
                             "' 'SELECT COUNT(*) FROM depois_do_checkpoint'"),
              "50\n");
    EXPECT_EQ(snapshot(backup.live.parent_path()), liveBefore);
    EXPECT_EQ(backup.namesStartingWith("zalt-incompleta-"), std::set<std::string>{}) << said;
}

// Two copies within one second (two runs at once, a timer's beside one by hand): the later one takes
// the next second's name, and both are made.
TEST(BackendBackup, TwoCopiesWithinOneSecondAreBothMade) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    // A second gone by: the later copy need not wait for the next one to come.
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(1);
    const BackupResult first =
        backUpDatabase(backup.live, backup.copies, BackupKind::Daily, 30, {}, nullptr, when);
    const BackupResult second =
        backUpDatabase(backup.live, backup.copies, BackupKind::Daily, 30, {}, nullptr, when);
    EXPECT_EQ(first.copy.filename(), backupName(BackupKind::Daily, when));
    EXPECT_EQ(second.copy.filename(), backupName(BackupKind::Daily, when + std::chrono::seconds(1)));
    EXPECT_TRUE(fs::is_regular_file(first.copy));
    EXPECT_TRUE(fs::is_regular_file(second.copy));
}

// The scratch files (zalt-incompleta-XXXXXX, without what is beside them) in `folder`.
std::set<std::string> scratchFilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (isScratchName(e.path().filename().string())) names.insert(e.path().filename().string());
    return names;
}

// A file of `folder` held by a live run: its lock, as ScratchFile takes it. Closed at the end.
struct HeldScratchFile {
    explicit HeldScratchFile(const fs::path& folder) : path(folder / "zalt-incompleta-Viva01") {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_len = 1;
        locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldScratchFile() { ::close(fd); }
    fs::path path;
    int fd = -1;
    bool locked = false;
};

// A live database big enough for a copy to be caught midway.
void bigLiveDatabase(const fs::path& live) {
    fs::copy_file(test::demoDatabaseTemplate(), live);
    test::otherProgramsDatabase(live, "CREATE TABLE lastro (b BLOB);"
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64)"
                                      " INSERT INTO lastro SELECT randomblob(1000000) FROM n;");
}

// Starts a copy and, once its temporary file is in the folder, sends it `signal`: its exit status.
std::optional<int> copyStoppedMidway(Backup& backup, int signal, std::string& said) {
    ServerProcess copy(backup.live, {"--backup-to", backup.copies.string(), "--copies", "2"});
    while (backup.namesStartingWith("zalt-incompleta-").empty() && !copy.ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    copy.signal(signal);
    const std::optional<int> status = copy.waitForExit();
    said = copy.errors();
    return status;
}

// Stopped by SIGTERM (systemctl stop, a shutdown), a copy removes its temporary file and journal
// before it ends; killed, it leaves them, and the next run removes them and says so, but never the
// file a live run holds (its lock, whatever its age).
TEST(BackendBackup, ACopyStoppedMidwayLeavesNothingAndTheNextRunClearsAKilledOne) {
    Backup backup;
    bigLiveDatabase(backup.live);
    const std::set<std::string> before = backup.copyNames();

    std::string said;
    EXPECT_EQ(copyStoppedMidway(backup, SIGTERM, said), 128 + SIGTERM) << said;
    EXPECT_NE(said.find("zalt-server: cópia de segurança não feita: interrompida pelo sinal 15 (SIGTERM)"),
              std::string::npos)
        << said;
    EXPECT_EQ(backup.copyNames(), before) << said;

    EXPECT_EQ(copyStoppedMidway(backup, SIGKILL, said), 128 + SIGKILL) << said;
    const std::set<std::string> left = backup.namesStartingWith("zalt-incompleta-");
    ASSERT_FALSE(left.empty()) << "a killed copy left nothing to clear";
    const HeldScratchFile held(backup.copies);
    ASSERT_TRUE(held.locked);

    ASSERT_EQ(backup.run(said), 0) << said;
    EXPECT_EQ(backup.namesStartingWith("zalt-incompleta-"), std::set<std::string>{"zalt-incompleta-Viva01"}) << said;
    for (const std::string& name : left)
        EXPECT_NE(said.find(name + " ("), std::string::npos) << name << "\n" << said;
    EXPECT_NE(said.find("zalt-server: removidos da pasta " + backup.copies.string() +
                        " os arquivos temporários que execuções interrompidas deixaram: "),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Viva01"), std::string::npos) << said;
}

// A copies folder too small for one copy more (here a file system of its own of 256 kB, in a mount
// namespace of the copy's, holding a copy named later than now): the failure says how much room the
// copy needs and to free it (old copies go only after a copy is made: keeping fewer frees nothing),
// and names the later copy that stopped their removal.
TEST(BackendBackup, AFullFolderSaysHowMuchRoomItNeedsAndWhatStoppedThePruning) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const std::vector<std::string> launcher{
        "unshare",
        "--user",
        "--map-root-user",
        "--mount",
        "sh",
        "-c",
        "mount -t tmpfs -o size=256k tmpfs \"$0\" && : >\"$0/zalt-20991231-023000.db\" && exec \"$@\"",
        backup.copies.string()};
    if (test::outputOf("unshare --user --map-root-user --mount true") == std::nullopt)
        GTEST_SKIP() << "no user and mount namespaces here (unshare) to make a small file system";

    std::string said;
    EXPECT_EQ(backup.run(said, launcher), 1) << said;
    const std::string size = sizeText(fs::file_size(backup.live));
    EXPECT_NE(
        said.find(kNotMade + "não foi possível copiar o banco de dados " + backup.live.string() +
                  " para a pasta " + backup.copies.string() +
                  ": database or disk is full. A pasta precisa de espaço para uma cópia a mais que as 2 "
                  "mantidas (--copies), cerca de " +
                  size +
                  " (o tamanho do banco) para esta: libere espaço nela, removendo à mão as cópias "
                  "mais antigas"),
        std::string::npos)
        << said;
    EXPECT_NE(
        said.find("A remoção das cópias antigas está parada desde que apareceram na pasta cópias com data "
                  "posterior a agora: zalt-20991231-023000.db"),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("COPIAS"), std::string::npos) << said;
}

// zalt-server --restore-from on what it must refuse: each exits 1 with a line naming the copy or the
// database and the reason, and the database's folder stays as it was.
struct RestoreRefusal {
    const char* name;
    // Makes the copy (from a good one at `copy`) and gives what to restore.
    std::function<fs::path(const fs::path& copy)> make;
    std::vector<std::string> says; // "{copy}" the copy restored
};

void PrintTo(const RestoreRefusal& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNotRestored = "zalt-server: restauração não feita: ";
const std::string kCopyRefused = kNotRestored + "a cópia {copy} não passou na verificação: ";

const RestoreRefusal kRestoreRefusals[] = {
    {"MissingCopy",
     [](const fs::path& copy) { return copy.parent_path() / "zalt-20200101-000000.db"; },
     {kNotRestored + "a cópia {copy} não existe"}},
    {"EmptyFile",
     [](const fs::path& copy) {
         test::writeFile(copy, "");
         return copy;
     },
     {kCopyRefused + "está vazia"}},
    {"OtherProgramsDatabase",
     [](const fs::path& copy) {
         fs::remove(copy);
         test::otherProgramsDatabase(copy, "CREATE TABLE notes (body TEXT)");
         return copy;
     },
     {kCopyRefused + "o arquivo {copy} não é um banco do zalt-server: tabela notes"}},
    {"OursWithoutATable",
     [](const fs::path& copy) {
         test::otherProgramsDatabase(copy, "DROP TABLE issued_cheques");
         return copy;
     },
     {kCopyRefused + "falta a tabela issued_cheques"}},
    {"CutShort",
     [](const fs::path& copy) {
         const std::string whole = test::contentOf(copy);
         test::writeFile(copy, whole.substr(0, whole.size() / 2));
         return copy;
     },
     {kCopyRefused, "database disk image is malformed"}},
    // A new database (--create), or one without its data: every login would be refused.
    {"HoldsNoCompany",
     [](const fs::path& copy) {
         fs::remove(copy);
         Store{copy};
         return copy;
     },
     {kNotRestored + "a cópia {copy} não tem nenhuma empresa (", "Nada foi substituído."}},
    // Part of it in a "-wal" of its own: the file alone would lose it.
    {"WithAWalOfItsOwn",
     [](const fs::path& copy) {
         test::commitsInAWalWithoutItsShm(copy, "CREATE TABLE depois (n INTEGER)");
         return copy;
     },
     {kNotRestored + "a cópia {copy} tem ao lado o arquivo {copy}-wal (", "Faça dela uma cópia fechada"}},
};

class BackendRestoreRefusal : public ::testing::TestWithParam<RestoreRefusal> {};

TEST_P(BackendRestoreRefusal, ExitsNamingTheCopyAndChangesNothing) {
    const RestoreRefusal& c = GetParam();
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    // A stale "-wal" beside the database, that a refused restore must leave there too.
    test::writeFile(besideDatabase(backup.live, kWal), "");
    const fs::path copy = c.make(backup.copies / "zalt-20200102-023000.db");
    const auto before = snapshot(backup.dir.path());

    ServerProcess restore(backup.live, {"--restore-from", copy.string()});
    EXPECT_EQ(restore.waitForExit(), 1) << restore.errors();
    for (std::string text : c.says) {
        for (auto at = text.find("{copy}"); at != std::string::npos; at = text.find("{copy}"))
            text.replace(at, 6, copy.string());
        EXPECT_NE(restore.errors().find(text), std::string::npos) << text << "\n" << restore.errors();
    }
    EXPECT_EQ(snapshot(backup.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Copies, BackendRestoreRefusal, ::testing::ValuesIn(kRestoreRefusals),
                         [](const ::testing::TestParamInfo<RestoreRefusal>& info) {
                             return std::string(info.param.name);
                         });

// A database in use is never replaced: by a server, by any process with it open (seen in /proc), and
// by a SQLite connection that the restore cannot see in /proc (run in a PID namespace of its own, whose
// /proc shows no other process): its locks say so.
TEST(BackendRestore, ADatabaseInUseIsNotReplaced) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const fs::path copy = backup.copies / "zalt-20200102-023000.db";
    auto refusal = [&](const std::vector<std::string>& launcher = {}) {
        const std::set<fs::path> files{fs::directory_iterator(backup.live.parent_path()), fs::directory_iterator()};
        ServerProcess restore(backup.live, {"--restore-from", copy.string()}, launcher);
        EXPECT_EQ(restore.waitForExit(), 1) << restore.errors();
        EXPECT_EQ((std::set<fs::path>{fs::directory_iterator(backup.live.parent_path()), fs::directory_iterator()}),
                  files);
        return restore.errors();
    };
    const std::string inUse = kNotRestored + "o banco de dados " + backup.live.string();

    {
        ServerProcess server(backup.live);
        ASSERT_GT(server.waitForPort(), 0) << server.errors();
        const std::string said = refusal();
        EXPECT_NE(said.find(inUse + " está aberto pelo processo " + std::to_string(server.pid()) +
                            " (zalt-server). Pare o servidor antes (systemctl stop zalt-server)."),
                  std::string::npos)
            << said;
    }
    {
        // Open without any lock, as by cp or a connection that has not read yet.
        const int open = ::open(backup.live.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(open, 0);
        const std::string said = refusal();
        EXPECT_NE(said.find(inUse + " está aberto pelo processo " + std::to_string(::getpid()) + " ("),
                  std::string::npos)
            << said;
        ::close(open);
    }
    const std::vector<std::string> unseen{"unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"};
    if (test::outputOf("unshare --user --map-root-user --pid --fork --mount-proc true") == std::nullopt)
        GTEST_SKIP() << "no PID namespaces here (unshare) to hide a connection from /proc";
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(backup.live.c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection, "SELECT COUNT(*) FROM companies", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string said = refusal(unseen);
    EXPECT_NE(said.find(inUse +
                        " está em uso: outro processo o mantém travado pelo SQLite, um servidor ou uma "
                        "cópia de segurança. Pare o servidor antes (systemctl stop zalt-server); uma cópia "
                        "em andamento, espere que termine"),
              std::string::npos)
        << said;
    sqlite3_close(connection);
}

// The users and group the ownership tests give files to, as root only; none otherwise (or where the
// system lacks them).
struct OtherUsers {
    uid_t nobody = 0, daemon = 0;
    gid_t nogroup = 0;
};

std::optional<OtherUsers> otherUsers() {
    if (::geteuid() != 0) return std::nullopt;
    OtherUsers users;
    // getpwnam's answer lasts until its next call.
    for (auto [name, uid] : {std::pair{"nobody", &users.nobody}, std::pair{"daemon", &users.daemon}}) {
        const passwd* user = ::getpwnam(name);
        if (!user) return std::nullopt;
        *uid = user->pw_uid;
    }
    const group* nogroup = ::getgrnam("nogroup");
    if (!nogroup) return std::nullopt;
    users.nogroup = nogroup->gr_gid;
    return users;
}

// A copy stopped (SIGSTOP) while it writes its temporary file: meanwhile a restore is refused for the
// copy under way, to be waited for (the server is not what holds the database), and the copy's
// temporary file is no copy to restore: it says so and names the newest finished copy of its folder.
TEST(BackendRestore, ACopyUnderWayIsWaitedForAndItsFileIsNoCopy) {
    Backup backup;
    bigLiveDatabase(backup.live);
    ServerProcess copy(backup.live, {"--backup-to", backup.copies.string(), "--copies", "2"});
    // Its file written into: the live database is open, being copied.
    auto writing = [&] {
        std::error_code ec;
        for (const std::string& name : scratchFilesIn(backup.copies))
            if (fs::file_size(backup.copies / name, ec) > 0) return true;
        return false;
    };
    while (!writing() && !copy.ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    copy.signal(SIGSTOP);
    const std::set<std::string> scratch = scratchFilesIn(backup.copies);
    ASSERT_EQ(scratch.size(), 1u) << copy.errors();
    const fs::path partial = backup.copies / *scratch.begin();
    const auto before = snapshot(backup.live.parent_path());

    auto refusal = [&](const fs::path& from) {
        ServerProcess restore(backup.live, {"--restore-from", from.string()});
        EXPECT_EQ(restore.waitForExit(), 1) << restore.errors();
        return restore.errors();
    };
    std::string said = refusal(backup.copies / "zalt-20200102-023000.db");
    EXPECT_NE(said.find(kNotRestored + "o banco de dados " + backup.live.string() +
                        " está sendo copiado por uma cópia de segurança em andamento, o processo " +
                        std::to_string(copy.pid()) +
                        " (zalt-server). Espere que ela termine e restaure depois (ou pare-a: systemctl stop "
                        "zalt-server-backup)."),
              std::string::npos)
        << said;
    said = refusal(partial);
    EXPECT_NE(said.find(kNotRestored + "a cópia " + partial.string() +
                        " ainda está sendo escrita por uma cópia de segurança em andamento: não é uma cópia "
                        "terminada. A cópia terminada mais nova desta pasta é " +
                        (backup.copies / "zalt-20200102-023000.db").string() + "."),
              std::string::npos)
        << said;
    EXPECT_EQ(snapshot(backup.live.parent_path()), before);
    copy.signal(SIGCONT);
    EXPECT_EQ(copy.waitForExit(), 0) << copy.errors();
}

// A restore killed while it writes the database's new file leaves it in the database's folder; the
// next start of the server removes it (and what is beside it) and says so with its size, but never a
// file that a live run holds. As root, the restore is root's and the server runs as the database's
// user, nobody: the file root left in that user's folder is that user's, to lock and remove.
TEST(BackendRestore, WhatAKilledRestoreLeftIsRemovedAtTheNextStart) {
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const fs::path copy = backup.copies / "zalt-20200103-023000.db";
    bigLiveDatabase(copy);
    const fs::path folder = backup.live.parent_path();
    const std::vector<std::string> asTheDatabasesUser = test::asAUserTheModesBind();
    if (const std::optional<OtherUsers> users = otherUsers(); users && !asTheDatabasesUser.empty()) {
        for (const fs::path& path : {folder, backup.live})
            ASSERT_EQ(::chown(path.c_str(), users->nobody, users->nogroup), 0);
    }
    {
        ServerProcess restore(backup.live, {"--restore-from", copy.string()});
        while (scratchFilesIn(folder).empty() && !restore.ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        restore.killHard();
    }
    const std::set<std::string> left = scratchFilesIn(folder);
    ASSERT_FALSE(left.empty()) << "the killed restore left nothing to clear";
    const HeldScratchFile held(folder);
    ASSERT_TRUE(held.locked);

    ServerProcess server(backup.live, {}, asTheDatabasesUser);
    ASSERT_GT(server.waitForPort(), 0) << server.errors();
    server.stop();
    const std::string said = server.errors();
    EXPECT_NE(said.find("zalt-server: removidos da pasta " + folder.string() +
                        " os arquivos temporários que execuções interrompidas deixaram: "),
              std::string::npos)
        << said;
    for (const std::string& name : left)
        EXPECT_NE(said.find(name + " ("), std::string::npos) << name << "\n" << said;
    EXPECT_EQ(scratchFilesIn(folder), std::set<std::string>{"zalt-incompleta-Viva01"}) << said;
}

// Run as root over the database of the server's user, the restore leaves the new file that user's,
// with the replaced file's group and mode, and the server run as that user opens it.
TEST(BackendRestore, AsRootTheRestoredFileTakesTheReplacedOnesOwnerGroupAndMode) {
    const std::optional<OtherUsers> users = otherUsers();
    if (!users) GTEST_SKIP() << "not root, or no users nobody and daemon and group nogroup here";
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const fs::path folder = backup.live.parent_path();
    ASSERT_EQ(::chown(folder.c_str(), users->nobody, users->nogroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(backup.live.c_str(), users->nobody, users->nogroup), 0);
    ASSERT_EQ(::chmod(backup.live.c_str(), 0640), 0);

    ServerProcess restore(backup.live,
                          {"--restore-from", (backup.copies / "zalt-20200102-023000.db").string()});
    ASSERT_EQ(restore.waitForExit(), 0) << restore.errors();
    struct stat st {};
    ASSERT_EQ(::stat(backup.live.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, users->nobody);
    EXPECT_EQ(st.st_gid, users->nogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ServerProcess server(backup.live, {}, test::asAUserTheModesBind());
    EXPECT_GT(server.waitForPort(), 0) << server.errors();
}

// Run as a user that is neither root nor the database's owner, the restore is refused before anything
// is done, naming the user to run it as: the new file would be its own, and the server could not open it.
TEST(BackendRestore, RunAsAnotherUserThanTheDatabasesItIsRefusedNamingWhomToRunItAs) {
    const std::optional<OtherUsers> users = otherUsers();
    if (!users) GTEST_SKIP() << "not root, or no users nobody and daemon and group nogroup here";
    Backup backup;
    fs::copy_file(test::demoDatabaseTemplate(), backup.live);
    const fs::path folder = backup.live.parent_path();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(backup.live.c_str(), users->daemon, users->nogroup), 0);
    const fs::path copy = backup.copies / "zalt-20200102-023000.db";
    const auto before = snapshot(backup.dir.path());

    ServerProcess restore(backup.live, {"--restore-from", copy.string()}, test::asAUserTheModesBind());
    EXPECT_EQ(restore.waitForExit(), 1) << restore.errors();
    EXPECT_NE(
        restore.errors().find(kNotRestored + "o banco de dados " + backup.live.string() +
                              " é do usuário daemon, e esta restauração roda como o usuário nobody: o banco "
                              "restaurado seria deste, e o servidor não o abriria. Rode-a como daemon "
                              "(runuser -u daemon -- zalt-server --db " +
                              backup.live.string() + " --restore-from " + copy.string() +
                              ") ou como root. Nada foi substituído."),
        std::string::npos)
        << restore.errors();
    EXPECT_EQ(snapshot(backup.dir.path()), before);
}

} // namespace
} // namespace zalt::backend
