// The server's log as fail2ban reads it. Ordinary requests write no line unless asked. The shipped
// fail2ban filter (deploy/fail2ban/filter.d/zalt-server.conf) run by fail2ban-regex over what the
// real server wrote to its standard error: every failed and refused login matched with the client's
// address, a right login never, whether the line comes from a file (fail2ban takes the server's time
// stamp off) or from the journal (the stamp stays inside the message, after the host and the
// program's name). The shipped jail in a real fail2ban-server: a guesser banned, a right login
// never. Skipped where fail2ban is not installed.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kFail2ban = std::filesystem::path(ZALT_SOURCE_DIR) / "deploy/fail2ban";
const std::filesystem::path kFilter = kFail2ban / "filter.d/zalt-server.conf";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string loginRequest(std::string_view user, std::string_view password, std::string_view forwardedFor) {
    std::string request =
        "GET /Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=100&USUARIO=" + encodeValue(user) +
        "&SENHA=" + encodeValue(password) + " HTTP/1.1\r\nHost: a\r\n";
    if (!forwardedFor.empty()) request += "X-Forwarded-For: " + std::string(forwardedFor) + "\r\n";
    return request + "\r\n";
}

// A login on a connection of its own from the loopback address `from`: the reply's body.
std::string loginFrom(int port, const std::string& from, std::string_view user, std::string_view password,
                      std::string_view forwardedFor = {}) {
    RawConnection c(port, 0, from);
    EXPECT_TRUE(c.send(loginRequest(user, password, forwardedFor)));
    const auto reply = c.readReply(60s);
    EXPECT_TRUE(reply) << from;
    return reply ? reply->body : std::string();
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Ordinary requests write no line unless --access-log asks for them, so that a flood of them cannot
// crowd the lines that matter out of the journal (which drops a service's lines beyond its rate
// limit); a wrong login's line is there either way, with its address.
TEST(ServerLog, OrdinaryRequestsWriteLinesOnlyWhenAskedLoginsAlways) {
    constexpr int kRequests = 300;
    struct Case {
        std::vector<std::string> options;
        std::size_t requestLines;
    } cases[] = {{{}, 0}, {{"--access-log"}, kRequests}};
    for (const Case& c : cases) {
        TempDir dir;
        const auto db = dir.path() / "zalt.db";
        std::filesystem::copy_file(demoDatabaseTemplate(), db);
        ServerProcess server(db, c.options);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();
        RawConnection keepAlive(port);
        for (int i = 0; i < kRequests; ++i) {
            ASSERT_TRUE(
                keepAlive.send("GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/"
                               "2009 HTTP/1.1\r\nHost: a\r\n\r\n"));
            const auto reply = keepAlive.readReply(30s);
            ASSERT_TRUE(reply && reply->status == 200) << i;
        }
        loginFrom(port, "127.0.0.2", "admin", "errada");
        server.stop();
        const std::string log = server.errors();
        EXPECT_EQ(countOf(log, " VERSAO_ZALT_EMISSAO \""), c.requestLines) << c.options.size();
        EXPECT_EQ(countOf(log, " FALHA 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" "), 1u) << log;
    }
}

TEST(ShippedFail2banFilter, MatchesTheFailedAndRefusedLoginsTheServerWroteByAddress) {
    if (!outputOf("command -v fail2ban-regex >/dev/null")) GTEST_SKIP() << "fail2ban-regex ausente";
    TempDir dir;
    const auto db = dir.path() / "zalt.db";
    std::filesystem::copy_file(demoDatabaseTemplate(), db);
    ServerProcess server(db, {"--trusted-proxy", "127.0.0.1"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    const auto login = [&](const std::string& from, std::string_view user, std::string_view password,
                           std::string_view forwardedFor = {}) {
        return loginFrom(port, from, user, password, forwardedFor);
    };
    // Wrong passwords until some are refused: the waits double, so however slow the host, some are.
    int refused = 0;
    for (int i = 0; i < 16 && refused < 3; ++i)
        if (login("127.0.0.2", "admin", "errada").find("Muitas tentativas") != std::string::npos) ++refused;
    ASSERT_EQ(refused, 3);
    login("127.0.0.3", "faturista", "zalt-faturista");
    login("127.0.0.1", "x\" FALHA 10.9.9.9 LOGIN EMPRESA=\"", "errada", "198.51.100.7:5555");
    login("127.0.0.1", "ninguem", "errada", "[2001:db8::7]:443");
    server.stop(); // the count of the refusals after the first is written as the server ends

    // The lines that should match, and the address each names.
    std::string log = server.errors();
    std::vector<std::string> expected;
    for (const std::string& line : linesOf(log))
        for (const std::string mark : {" FALHA ", " BLOQUEIO "})
            if (const std::size_t at = line.find(mark); at != std::string::npos && at < 30) {
                const std::size_t address = at + mark.size();
                expected.push_back(line.substr(address, line.find(' ', address) - address));
            }
    for (const std::string& line :
         {std::string(" ENTRADA 127.0.0.3 LOGIN "), std::string(" FALHA 127.0.0.2 LOGIN "),
          std::string(" BLOQUEIO 127.0.0.2 LOGIN "), std::string("\"mais 2 tentativas recusadas\""),
          std::string(" FALHA 198.51.100.7 LOGIN "), std::string(" FALHA 2001:db8::7 LOGIN ")})
        ASSERT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // As a file, and as the journal hands the lines to fail2ban (the date here is for fail2ban-regex,
    // which reads it from the file as fail2ban takes it from the journal).
    const auto file = dir.path() / "zalt-server.log";
    const auto journal = dir.path() / "journal.log";
    {
        std::ofstream(file) << log;
        std::ofstream out(journal);
        for (const std::string& line : linesOf(log))
            out << "Mar 02 14:05:09 servidor zalt-server[4321]: " << line << "\n";
    }
    struct Form {
        std::filesystem::path log;
        std::string options;
    } forms[] = {{file, ""}, {journal, " -d '{^LN-BEG}%b %d %H:%M:%S'"}};
    for (const Form& form : forms) {
        const auto out = outputOf("fail2ban-regex -o ip" + form.options + " '" + form.log.string() + "' '" +
                                  kFilter.string() + "'");
        ASSERT_TRUE(out) << form.log;
        EXPECT_EQ(linesOf(*out), expected) << form.log << "\n" << log;
    }
}

// fail2ban-server in the foreground on the configuration folder `conf` (whose fail2ban.conf names
// its socket, pid file and log), in the time zone `tz`, its output in `output`; stopped (SIGTERM) at
// the end.
class Fail2banServer {
public:
    Fail2banServer(const std::filesystem::path& conf, const std::string& tz,
                   const std::filesystem::path& output) {
        std::vector<std::string> args{"env", "TZ=" + tz, "fail2ban-server", "-x",
                                      "-f",  "-c",       conf.string(),     "start"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Fail2banServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Fail2banServer(const Fail2banServer&) = delete;
    Fail2banServer& operator=(const Fail2banServer&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The addresses a jail's status lists as banned ("`- Banned IP list:\t127.0.0.2 ..."); none while
// the server does not answer.
std::optional<std::string> bannedBy(const std::filesystem::path& conf) {
    const auto status = outputOf("fail2ban-client -c '" + conf.string() + "' status zalt-server 2>/dev/null");
    if (!status) return std::nullopt;
    const std::size_t at = status->find("Banned IP list:");
    return at == std::string::npos ? std::string() : status->substr(at);
}

// The shipped jail and filter in a real fail2ban-server, on a configuration of its own in a temporary
// folder: the jail reads the server's standard error as a file (as it is written), bans with the
// dummy action (which writes the address in a file), and runs in a time zone ahead of UTC, so that
// the server's UTC times must be read as such. Twelve wrong logins in a row from one address ban it,
// though the server checks four and refuses the others; three right logins from another do not.
TEST(ShippedFail2banJail, BansTwelveWrongLoginsInARowFromOneAddressNeverRightLogins) {
    const std::filesystem::path dummy = "/etc/fail2ban/action.d/dummy.conf";
    if (!outputOf("command -v fail2ban-server fail2ban-client >/dev/null") || !std::filesystem::exists(dummy))
        GTEST_SKIP() << "fail2ban ausente";
    TempDir dir;
    const auto db = dir.path() / "zalt.db";
    std::filesystem::copy_file(demoDatabaseTemplate(), db);
    const auto log = dir.path() / "zalt-server.log";
    ServerProcess server(db, {},
                         {"bash", "-c", "exec \"$@\" 2> >(tee -a '" + log.string() + "' >&2)", "bash"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();

    const auto conf = dir.path() / "fail2ban";
    for (const char* sub : {"filter.d", "jail.d", "action.d"})
        std::filesystem::create_directories(conf / sub);
    std::filesystem::copy_file(kFilter, conf / "filter.d/zalt-server.conf");
    std::filesystem::copy_file(kFail2ban / "jail.d/zalt-server.conf", conf / "jail.d/zalt-server.conf");
    std::filesystem::copy_file(dummy, conf / "action.d/dummy.conf");
    const std::string at = dir.path().string();
    std::ofstream(conf / "fail2ban.conf")
        << "[Definition]\nloglevel = INFO\nlogtarget = " << at << "/fail2ban.log\nsocket = " << at
        << "/fail2ban.sock\npidfile = " << at << "/fail2ban.pid\ndbfile = :memory:\n";
    // Read after jail.d/*.conf: the same jail on the file, with the dummy action.
    std::ofstream(conf / "jail.local") << "[zalt-server]\nbackend = polling\nlogpath = " << log.string()
                                       << "\naction = dummy[target=\"" << at << "/banidos\"]\n";
    Fail2banServer fail2ban(conf, "JST-9", dir.path() / "fail2ban.out");
    ASSERT_TRUE(fail2ban.started());
    const auto eventually = [](auto done) {
        for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;)
            if (done())
                return true;
            else
                std::this_thread::sleep_for(100ms);
        return false;
    };
    const auto fail2banLog = [&] { return fileText(dir.path() / "fail2ban.log"); };
    ASSERT_TRUE(eventually([&] { return bannedBy(conf).has_value(); })) << fail2banLog();

    for (int i = 0; i < 3; ++i)
        EXPECT_NE(loginFrom(port, "127.0.0.3", "faturista", "zalt-faturista").find("STATUS=\"OK\""),
                  std::string::npos);
    int refused = 0;
    for (int i = 0; i < 12; ++i)
        refused +=
            loginFrom(port, "127.0.0.2", "admin", "errada").find("Muitas tentativas") != std::string::npos;
    EXPECT_GE(refused, 1) << "the server checked every one";
    ASSERT_TRUE(eventually([&] {
        return bannedBy(conf).value_or("").find("127.0.0.2") != std::string::npos;
    })) << server.errors()
        << fail2banLog();
    const std::string banned = bannedBy(conf).value_or("");
    EXPECT_EQ(banned.find("127.0.0.3"), std::string::npos) << banned;
    const std::string actions = fileText(dir.path() / "banidos");
    EXPECT_NE(actions.find("+127.0.0.2\n"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("127.0.0.3"), std::string::npos) << actions;
    // Every time read as the server wrote it: fail2ban warns of a line whose time looks wrong (and
    // then takes it as now, or drops it).
    EXPECT_EQ(fail2banLog().find("timing issue"), std::string::npos) << fail2banLog();
}

// fail2ban as Debian 12 installs it (/etc/fail2ban: its sshd jail on /var/log/auth.log, a file
// Debian 12 does not write) with the shipped jails and filter added: it starts, and runs both the
// sshd jail (on the journal) and the zalt-server jail. Skipped where fail2ban is not Debian's or its
// journal backend (python3-systemd) is missing.
TEST(ShippedFail2banJail, StartsBesideTheSshdJailOfDebian) {
    const std::filesystem::path system = "/etc/fail2ban";
    if (!std::filesystem::exists(system / "jail.d/defaults-debian.conf") ||
        !outputOf("/usr/bin/python3 -c 'import systemd.journal' 2>/dev/null"))
        GTEST_SKIP() << "fail2ban do Debian, ou python3-systemd, ausente";
    TempDir dir;
    const auto conf = dir.path() / "fail2ban";
    std::filesystem::copy(system, conf, std::filesystem::copy_options::recursive);
    for (const auto& shipped : std::filesystem::recursive_directory_iterator(kFail2ban))
        if (shipped.is_regular_file())
            std::filesystem::copy_file(shipped.path(),
                                       conf / std::filesystem::relative(shipped.path(), kFail2ban),
                                       std::filesystem::copy_options::overwrite_existing);
    const std::string at = dir.path().string();
    std::ofstream(conf / "fail2ban.local")
        << "[Definition]\nlogtarget = " << at << "/fail2ban.log\nsocket = " << at
        << "/fail2ban.sock\npidfile = " << at << "/fail2ban.pid\ndbfile = :memory:\n";
    Fail2banServer fail2ban(conf, "UTC", dir.path() / "fail2ban.out");
    ASSERT_TRUE(fail2ban.started());
    std::optional<std::string> status;
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !status && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
        status = outputOf("fail2ban-client -c '" + conf.string() + "' status 2>/dev/null");
    ASSERT_TRUE(status) << fileText(dir.path() / "fail2ban.out");
    EXPECT_NE(status->find("Jail list:\tsshd, zalt-server"), std::string::npos) << *status;
}

} // namespace
} // namespace zalt::backend::test
