// Sessions with the real server program: a workstation's session goes on across a clean stop, a SIGKILL
// and the next start on the same database, a login killed right after its reply included; a start on a
// copy made before the login (a restore) refuses it, and so do a restore of a copy holding it and a copy
// taken elsewhere; another program ending a session ends it at the next request; the database and a
// backup copy hold the session, never its token.

#include "BackendServerFixture.h"
#include "ServerProcess.h"

#include "commands/Registry.h"
#include "store/Database.h"
#include "store/DatabaseFile.h"
#include "store/Passwords.h"
#include "store/ShellStore.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace zalt::backend::test {
namespace {

namespace fs = std::filesystem;

// What the server answers the workstation's access check: "OK", or why not.
std::string accessCheck(TestClient& workstation) {
    auto r = workstation.get({{"Comando", "verifica_direito_acesso"},
                              {"nId_Pes_Usu", workstation.userCode()},
                              {"sTransacao", "EMI001"},
                              {"ServerName", workstation.serverName()}});
    return statusOf(*r);
}

// The server's answer to `session`'s access check, the workstation coming back on a new connection.
std::string accessCheckOn(ServerProcess& server, const TestClient& session) {
    const int port = server.waitForPort();
    EXPECT_GT(port, 0) << server.errors();
    TestClient workstation(port);
    workstation.continueSessionOf(session);
    return accessCheck(workstation);
}

// A demo database of a test in `dir`, and an empty folder for its copies beside it.
struct Folders {
    fs::path db, copies;
};
Folders databaseWithCopies(const TempDir& dir) {
    const Folders folders{dir.path() / "zalt.db", dir.path() / "copias"};
    fs::copy_file(demoDatabaseTemplate(), folders.db);
    fs::create_directory(folders.copies);
    return folders;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerSessions, ASessionGoesOnAcrossAStopAndAKillButNotOnACopyFromBeforeIt) {
    TempDir dir;
    const fs::path db = dir.path() / "zalt.db";
    const fs::path before = dir.path() / "antes-do-login.db";
    fs::copy_file(demoDatabaseTemplate(), db);
    fs::copy_file(db, before); // as a backup taken before the login would be restored

    ServerProcess first(db);
    const int port = first.waitForPort();
    ASSERT_GT(port, 0) << first.errors();
    TestClient workstation(port);
    ASSERT_TRUE(workstation.loginAs(100, "admin", "zalt-admin"));
    ASSERT_EQ(accessCheck(workstation), "OK");
    first.stop();

    ServerProcess second(db);
    EXPECT_EQ(accessCheckOn(second, workstation), "OK") << "after a clean stop";
    // Another workstation logs in, and the server is killed as soon as it has answered.
    TestClient other(second.waitForPort());
    ASSERT_TRUE(other.loginAs(100, "filial6001", "zalt-filial"));
    second.killHard();

    ServerProcess third(db);
    EXPECT_EQ(accessCheckOn(third, workstation), "OK") << "after SIGKILL";
    EXPECT_EQ(accessCheckOn(third, other), "OK") << "a login answered right before SIGKILL";
    third.stop();

    ServerProcess restored(before);
    EXPECT_EQ(accessCheckOn(restored, workstation), kNoSessionText) << "a database that never saw the login";
}

// A restore, or a copy of the database taken elsewhere, holds the sessions of its day but ends them:
// the workstation's cookie of the day is refused there, while the database it was opened on keeps it.
TEST(ServerSessions, ARestoreAndAMovedCopyRefuseTheCookieOfTheirDay) {
    TempDir dir;
    const auto [db, copies] = databaseWithCopies(dir);
    const fs::path elsewhere = dir.path() / "outra-maquina";
    fs::create_directory(elsewhere);

    ServerProcess first(db);
    const int port = first.waitForPort();
    ASSERT_GT(port, 0) << first.errors();
    TestClient workstation(port);
    ASSERT_TRUE(workstation.loginAs(100, "admin", "zalt-admin"));
    ASSERT_EQ(accessCheck(workstation), "OK");
    ServerProcess backup(db, {"--backup-to", copies.string()});
    ASSERT_EQ(backup.waitForExit(), 0) << backup.errors();
    first.stop();
    fs::copy_file(db, elsewhere / "zalt.db"); // closed cleanly: the file holds every commit

    {
        ServerProcess moved(elsewhere / "zalt.db");
        EXPECT_EQ(accessCheckOn(moved, workstation), kNoSessionText) << "a copy taken elsewhere";
        moved.stop();
        EXPECT_NE(moved.errors().find("1 sessão encerrada"), std::string::npos) << moved.errors();
    }
    {
        ServerProcess same(db);
        EXPECT_EQ(accessCheckOn(same, workstation), "OK") << "the database it was opened on";
        same.stop();
    }
    const fs::path copy = fs::directory_iterator(copies)->path();
    ServerProcess restore(db, {"--restore-from", copy.string()});
    ASSERT_EQ(restore.waitForExit(), 0) << restore.errors();
    ServerProcess restored(db);
    EXPECT_EQ(accessCheckOn(restored, workstation), kNoSessionText) << "restored from a copy holding it";
    TestClient again(restored.waitForPort());
    EXPECT_TRUE(again.loginAs(100, "admin", "zalt-admin")) << "a new login on the restored database";
    EXPECT_EQ(accessCheck(again), "OK");
}

// Another program ends a workstation's session: it deletes the session's row, the user, or changes
// the user's password hash. The very next request is refused with the session text, a kept reply's
// too; a login with the new password works at once.
class ServerSessionsEndedOutside : public BackendServerTest {
protected:
    // The company's data served to `workstation` ("OK"), or the refusal's text.
    std::string companyData(TestClient& workstation) {
        auto r = workstation.get({{"comando", "sel_dados_empresa"},
                                  {"Id_Etb_Zalt", workstation.etb()},
                                  {"ServerName", workstation.serverName()}});
        return rowCount(*r) == 1 ? "OK" : statusOf(*r);
    }
};

TEST_F(ServerSessionsEndedOutside, TheNextRequestIsRefusedWhenAnotherProgramEndsTheSession) {
    struct Case {
        const char* what;
        const char* sql;
        const char* newPassword; // set by the SQL (?1 its hash), or the same; none: no login after
    };
    const Case cases[] = {
        {"its row deleted", "DELETE FROM sessions WHERE user_code = 9001", "senha-1"},
        {"every session deleted", "DELETE FROM sessions", "senha-1"},
        {"its user deleted", "DELETE FROM users WHERE user_code = 9001", nullptr},
        {"its password changed", "UPDATE users SET password_hash = ?1 WHERE user_code = 9001", "senha-2"},
    };
    Connection outside(databasePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outside.executeScript("DELETE FROM users WHERE user_code = 9001");
        insertUser(outside, UserRow{9001, 100, 100, "demitido", "Demitido",
                                    hashPassword("senha-1", kMinimalHashCost)});
        TestClient workstation(server().boundPort());
        ASSERT_TRUE(workstation.loginAs(100, "demitido", "senha-1"));
        ASSERT_EQ(companyData(workstation), "OK");
        ASSERT_EQ(companyData(workstation), "OK"); // a kept reply

        auto change = outside.prepare(c.sql);
        if (std::string_view(c.sql).find("?1") != std::string_view::npos)
            change.bind(1, hashPassword(c.newPassword, kMinimalHashCost));
        change.execute();
        EXPECT_EQ(companyData(workstation), kNoSessionText);
        EXPECT_EQ(accessCheck(workstation), kNoSessionText);
        if (!c.newPassword) continue;
        if (std::string_view(c.newPassword) != "senha-1") {
            TestClient old(server().boundPort());
            EXPECT_FALSE(old.loginAs(100, "demitido", "senha-1")) << "the old password";
        }
        EXPECT_TRUE(workstation.loginAs(100, "demitido", c.newPassword));
        EXPECT_EQ(companyData(workstation), "OK");
    }
}

// The live database (with its log) and a copy of --backup-to hold the session, known by a value that is
// not its token; the token is nowhere in their bytes, as text or as the 32 bytes it spells.
TEST(ServerSessions, TheDatabaseAndABackupHoldTheSessionButNotItsToken) {
    TempDir dir;
    const auto [db, copies] = databaseWithCopies(dir);

    ServerProcess server(db);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    TestClient workstation(port);
    ASSERT_TRUE(workstation.loginAs(100, "admin", "zalt-admin"));
    const std::string token = workstation.cookie();
    ASSERT_EQ(token.size(), 64u);
    std::string raw(32, '\0');
    ASSERT_EQ(sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), token.c_str(),
                             token.size(), nullptr, nullptr, nullptr),
              0);
    std::string upper = token;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    ServerProcess backup(db, {"--backup-to", copies.string()});
    ASSERT_EQ(backup.waitForExit(), 0) << backup.errors();
    ASSERT_EQ(std::distance(fs::directory_iterator(copies), fs::directory_iterator()), 1);
    const fs::path copy = fs::directory_iterator(copies)->path();

    for (const fs::path& file : {db, besideDatabase(db, kWal), copy}) {
        SCOPED_TRACE(file.string());
        const std::string bytes = bytesOf(file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(token), std::string::npos);
        EXPECT_EQ(bytes.find(upper), std::string::npos);
        EXPECT_EQ(bytes.find(raw), std::string::npos);
    }
    Connection c(copy);
    auto st = c.prepare("SELECT token_hash, user_code FROM sessions");
    ASSERT_TRUE(st.step()) << "the copy holds the session";
    EXPECT_NE(st.text(0), token);
    EXPECT_EQ(std::to_string(st.integer(1)), workstation.userCode());
    EXPECT_FALSE(st.step()) << "one login, one session";
}

// While the server runs, the last use of a session reaches the database (what a SIGKILL leaves of it):
// here every 20 ms instead of every minute.
class ServerSessionRefresh : public BackendLoggedInTest {
protected:
    void configure(ServerConfig& config) override { config.sessionRefresh = std::chrono::milliseconds(20); }
};

TEST_F(ServerSessionRefresh, TheLastUseReachesTheDatabaseWhileTheServerRuns) {
    Connection outside(databasePath());
    const std::int64_t atLogin = scalar(outside, "SELECT last_used FROM sessions");
    // Last uses are kept to the second: the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(accessCheck(client()), "OK");
    std::int64_t stored = atLogin;
    for (int i = 0; i < 500 && stored == atLogin; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stored = scalar(outside, "SELECT last_used FROM sessions");
    }
    EXPECT_GT(stored, atLogin);
}

} // namespace
} // namespace zalt::backend::test
