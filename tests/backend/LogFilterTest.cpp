// The shipped fail2ban filter (deploy/fail2ban/filter.d/zalt-server.conf) run by fail2ban-regex over
// what the real server wrote to its standard error: every failed and refused login matched with the
// client's address, a right login never, whether the line comes from a file (fail2ban takes the
// server's time stamp off) or from the journal (the stamp stays inside the message, after the
// host and the program's name). Skipped where fail2ban-regex is not installed.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kFilter =
    std::filesystem::path(ZALT_SOURCE_DIR) / "deploy/fail2ban/filter.d/zalt-server.conf";

// What a shell command wrote to its standard output; none when it could not run or failed.
std::optional<std::string> outputOf(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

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
            ASSERT_TRUE(keepAlive.send("GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/"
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

} // namespace
} // namespace zalt::backend::test
