// Repeated wrong logins through the real server, on a clock the test drives, from several loopback
// addresses (Linux routes all of 127.0.0.0/8 on lo): one account, an unknown one, one address over
// many accounts, X-Forwarded-For from the trusted proxy only, the cap on entries, and a refusal that
// costs no password hash (answered while the login queue is held, and after a queue of attempts).
// Logins sent together, decided as if one came after the other. The login queue: a login first only
// from where its account succeeded, the accounts taking turns, a login that would wait too long
// turned away as busy (no failure of its account), a login whose client has gone never hashed.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"
#include "ServerProcess.h"

#include "commands/ShellCommands.h"
#include "login/LoginThrottle.h"
#include "store/Database.h"
#include "store/Passwords.h"
#include "store/ShellStore.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;

// The refusal of a login that waits, as the client shows it.
std::string waitText(int seconds) {
    return "Muitas tentativas de login sem sucesso. Tente novamente em " + std::to_string(seconds) +
           (seconds == 1 ? " segundo." : " segundos.");
}

std::string loginRequest(std::string_view company, std::string_view user, std::string_view password,
                         std::string_view forwardedFor = {}) {
    std::string request = "GET /Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=" + encodeValue(company) +
                          "&USUARIO=" + encodeValue(user) + "&SENHA=" + encodeValue(password) +
                          " HTTP/1.1\r\nHost: a\r\n";
    if (!forwardedFor.empty()) request += "X-Forwarded-For: " + std::string(forwardedFor) + "\r\n";
    return request + "\r\n";
}

// The status text of a reply read by hand.
std::string statusOfRaw(const std::optional<RawReply>& raw) {
    if (!raw) return "<no reply>";
    HttpReply reply;
    reply.doc.load_buffer(raw->body.data(), raw->body.size(), pugi::parse_default | pugi::parse_declaration);
    return statusOf(reply);
}

class BackendLoginThrottle : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.loginLimits.clock = [this] {
            return LoginLimits::Clock::time_point(std::chrono::nanoseconds(now_));
        };
    }
    void advance(std::chrono::nanoseconds by) { now_ += by.count(); }

    // A LOGIN on a connection of its own from `from`; the status text of its reply.
    std::string loginFrom(const std::string& from, std::string_view company, std::string_view user,
                          std::string_view password, std::string_view forwardedFor = {}) {
        RawConnection c(server().boundPort(), 0, from);
        if (!c.connected() || !c.send(loginRequest(company, user, password, forwardedFor)))
            return "<not sent>";
        return statusOfRaw(c.readReply(30s));
    }
    void failFourTimes(const std::string& from, std::string_view user, std::string_view forwardedFor = {}) {
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(loginFrom(from, "100", user, "errada", forwardedFor), kLoginFailedText)
                << "failure " << i + 1;
    }
    // The first log line holding `text`, waited for (the counts of refusals are written by a thread
    // of their own, within a second or so of being due); empty when none comes.
    std::string lineWith(std::string_view text) {
        for (int i = 0; i < 3000; ++i) {
            for (std::string& line : logLines())
                if (line.find(text) != std::string::npos) return line;
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }
    // A user of company 100 whose password (s3nha-lenta) takes that many passes to hash: about a
    // second at 16, here.
    void addSlowUser(unsigned long long passes) {
        const std::string hash = hashPassword("s3nha-lenta", HashCost{passes, 64u << 20});
        store().write([&](Connection& c) {
            insertUser(c, UserRow{10096, 100, 100, "lento", "Teste", hash});
        });
    }
    std::size_t linesWith(std::string_view text) {
        std::size_t n = 0;
        for (const std::string& line : logLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> blockedLines() {
        std::vector<std::string> out;
        for (std::string& line : logLines())
            if (line.find(" BLOQUEIO ") != std::string::npos) out.push_back(std::move(line));
        return out;
    }

    std::atomic<std::int64_t> now_{std::chrono::nanoseconds(24h).count()};
};

TEST_F(BackendLoginThrottle, AnAccountWaitsFromItsFifthAttemptFromEveryAddressButItsWorkstations) {
    // Where the account logged in lately: its workstations.
    ASSERT_EQ(loginFrom("127.0.0.3", "100", "admin", "zalt-admin"), "OK");
    ASSERT_EQ(loginFrom("127.0.0.5", "100", "admin", "zalt-admin"), "OK");
    failFourTimes("127.0.0.2", "admin");
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), waitText(1));
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), waitText(1));
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(1)) << "the right password";
    // Every other address waits with the account, a new place with the right password too; a
    // workstation that has not failed is checked, and its failure joins the wait.
    EXPECT_EQ(loginFrom("127.0.0.4", "100", "admin", "zalt-admin"), waitText(1)) << "never seen";
    EXPECT_EQ(loginFrom("127.0.0.3", "100", "admin", "errada"), kLoginFailedText);
    EXPECT_EQ(loginFrom("127.0.0.3", "100", "admin", "zalt-admin"), waitText(2));
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(2));
    EXPECT_EQ(loginFrom("127.0.0.5", "100", "admin", "zalt-admin"), "OK");

    // The success forgot the count: four failures are checked again, the wait starts at one second.
    failFourTimes("127.0.0.2", "admin");
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(1));
    advance(999ms);
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(1));
    advance(1ms);
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), "OK") << "after the wait";
    failFourTimes("127.0.0.2", "admin");
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), waitText(1));

    // The first refusal of each address's wait is logged, marked, with the client's address and the
    // account as typed; the others are counted, and their number logged once the wait has ended.
    // Never the password.
    const auto lines = blockedLines();
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string address = i == 0 ? "127.0.0.2" : i == 1 ? "127.0.0.4" : "127.0.0.3";
        EXPECT_NE(
            lines[i].find(" BLOQUEIO " + address + " LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"Muitas "),
            std::string::npos)
            << lines[i];
    }
    advance(1h);
    EXPECT_NE(
        lineWith(
            " BLOQUEIO 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"mais 6 tentativas recusadas\""),
        "");
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find("zalt-admin"), std::string::npos) << line;
        EXPECT_EQ(line.find("errada"), std::string::npos) << line;
    }
}

// Guesses at one account from 50 addresses at once, 10 each, while its workstation logs in: four are
// checked before the workstation's login and four after it (which forgets the account's failures), as
// from one address; every other guess waits with the account, and the workstation gets in.
TEST_F(BackendLoginThrottle, FiftyAddressesGuessingAtOneAccountWaitWithItWhileItsWorkstationLogsIn) {
    ASSERT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), "OK");
    std::atomic<int> checked{0}, waited{0}, other{0}, started{0};
    std::vector<std::thread> guessers;
    for (int a = 1; a <= 50; ++a)
        guessers.emplace_back([&, a] {
            ++started;
            for (int i = 0; i < 10; ++i) {
                const std::string status =
                    loginFrom("127.0.1." + std::to_string(a), "100", "admin", "errada");
                if (status == kLoginFailedText)
                    ++checked;
                else if (status.rfind("Muitas tentativas", 0) == 0)
                    ++waited;
                else
                    ++other;
            }
        });
    while (started < 50)
        std::this_thread::yield();
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), "OK");
    for (std::thread& t : guessers)
        t.join();
    EXPECT_LE(checked.load(), 8);
    EXPECT_GE(checked.load(), 4);
    EXPECT_EQ(checked + waited, 500);
    EXPECT_EQ(other.load(), 0);
}

TEST_F(BackendLoginThrottle, AnUnknownAccountWaitsWithTheSameText) {
    struct Case {
        const char* company;
        const char* user;
    } cases[] = {{"100", "admin"}, {"100", "ninguem"}, {"999999", "admin"}, {"abc", "admin"}};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(loginFrom("127.0.0.2", c.company, c.user, "errada"), kLoginFailedText) << c.user;
        EXPECT_EQ(loginFrom("127.0.0.2", c.company, c.user, "errada"), waitText(1))
            << c.company << " " << c.user;
        advance(1h); // the address's failures forgotten before the next account
    }
}

TEST_F(BackendLoginThrottle, AnAddressWaitsFromItsTwentiethAttemptOverAnyAccountsAnotherDoesNot) {
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(loginFrom("127.0.0.2", "100", "inventado" + std::to_string(i), "errada"), kLoginFailedText)
            << i;
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "outro", "errada"), waitText(1));
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(1))
        << "an account it never tried";
    EXPECT_EQ(loginFrom("127.0.0.3", "100", "outro", "errada"), kLoginFailedText);
    EXPECT_EQ(loginFrom("127.0.0.3", "100", "admin", "zalt-admin"), "OK");
}

class BackendLoginThrottleCapped : public BackendLoginThrottle {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottle::configure(config);
        config.loginLimits.maxEntries = 30;
        config.loginLimits.addressAttempts = 1000;
    }
};

TEST_F(BackendLoginThrottleCapped, AFloodOfMadeUpNamesDropsTheOldestCountsAndGrowsNoFurther) {
    failFourTimes("127.0.0.2", "admin");
    ASSERT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), waitText(1));
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(loginFrom("127.0.0.3", "100", "inventado" + std::to_string(i), "errada"), kLoginFailedText)
            << i;
        EXPECT_LE(server().loginThrottle().entries(), 30u) << i;
    }
    EXPECT_EQ(server().loginThrottle().entries(), 30u);
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), kLoginFailedText)
        << "the oldest count was kept";
}

// A flood of refused attempts adds a line when it begins and one with its count when the wait ends,
// however many attempts: by address and account while the account waits, by address alone while the
// address waits (every attempt a new made-up name).
TEST_F(BackendLoginThrottle, AFloodOfRefusedAttemptsIsLoggedAsOneLineAndItsCount) {
    struct Case {
        const char* from;
        bool newNameEachTime;
        int failuresBefore; // until it waits
        std::string counted;
    } cases[] = {
        {"127.0.0.2", false, 4,
         " BLOQUEIO 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"mais 299 tentativas recusadas\""},
        {"127.0.0.3", true, 19,
         " BLOQUEIO 127.0.0.3 LOGIN EMPRESA=\"100\" USUARIO=\"nome0\" \"mais 299 tentativas recusadas deste "
         "endereço, em qualquer conta\""},
    };
    for (const Case& c : cases) {
        const auto user = [&](int i) {
            return c.newNameEachTime ? "nome" + std::to_string(i) : std::string("admin");
        };
        for (int i = 0; i < c.failuresBefore; ++i)
            ASSERT_EQ(
                loginFrom(c.from, "100", c.newNameEachTime ? "falha" + std::to_string(i) : "admin", "errada"),
                kLoginFailedText)
                << c.from << " " << i;
        const std::size_t before = logLines().size();
        RawConnection flood(server().boundPort(), 0, c.from); // one keep-alive connection
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(flood.send(loginRequest("100", user(i), "errada"))) << i;
            ASSERT_EQ(statusOfRaw(flood.readReply(30s)), waitText(1)) << c.from << " " << i;
        }
        auto lines = logLines();
        ASSERT_EQ(lines.size(), before + 1) << c.from;
        EXPECT_NE(lines.back().find(std::string(" BLOQUEIO ") + c.from + " LOGIN EMPRESA=\"100\" USUARIO=\"" +
                                    user(0) + "\" \"Muitas tentativas"),
                  std::string::npos)
            << lines.back();
        advance(1s); // the wait ends: its count is written
        EXPECT_NE(lineWith(c.counted), "") << c.from;
        EXPECT_EQ(logLines().size(), before + 2) << c.from;
        advance(1h);
    }
}

// While a long wait lasts, its count is written once a minute; refused again after the wait's end,
// an address gets a first line again.
class BackendLoginThrottleLongWait : public BackendLoginThrottle {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottle::configure(config);
        config.loginLimits.firstWait = 5min;
    }
};

TEST_F(BackendLoginThrottleLongWait, ALongWaitsCountIsWrittenEveryMinute) {
    failFourTimes("127.0.0.2", "admin");
    const auto refuse = [&](int times) {
        for (int i = 0; i < times; ++i)
            ASSERT_NE(loginFrom("127.0.0.2", "100", "admin", "errada"), kLoginFailedText) << i;
    };
    const std::string account = " BLOQUEIO 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" ";
    refuse(3);
    advance(61s);
    EXPECT_NE(lineWith(account + "\"mais 2 tentativas recusadas\""), "");
    refuse(5);
    advance(61s);
    EXPECT_NE(lineWith(account + "\"mais 5 tentativas recusadas\""), "");
    advance(5min);
    ASSERT_EQ(loginFrom("127.0.0.2", "100", "admin", "errada"), kLoginFailedText) << "after the wait";
    refuse(2);
    std::vector<std::string> lines = blockedLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(account +
                            "\"Muitas tentativas de login sem sucesso. Tente novamente em 300 segundos.\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[3].find(account +
                            "\"Muitas tentativas de login sem sucesso. Tente novamente em 600 segundos.\""),
              std::string::npos)
        << lines[3];
}

// Behind the proxy named as trusted (the test's own 127.0.0.1), the client is the last address of its
// X-Forwarded-For header; the header of any other connection is ignored.
class BackendLoginThrottleBehindProxy : public BackendLoginThrottle {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottle::configure(config);
        config.trustedProxy = "127.0.0.1";
    }
};

TEST_F(BackendLoginThrottleBehindProxy, TheForwardedAddressCountsOnlyFromTheTrustedProxy) {
    // Workstations behind the proxy where the accounts logged in before.
    ASSERT_EQ(loginFrom("127.0.0.1", "100", "admin", "zalt-admin", "198.51.100.8"), "OK");
    ASSERT_EQ(loginFrom("127.0.0.1", "100", "faturista", "zalt-faturista", "198.51.100.9"), "OK");
    failFourTimes("127.0.0.1", "admin", "203.0.113.5, 198.51.100.7");
    EXPECT_EQ(loginFrom("127.0.0.1", "100", "admin", "zalt-admin", "198.51.100.7"), waitText(1));
    EXPECT_EQ(loginFrom("127.0.0.1", "100", "admin", "zalt-admin", "::ffff:198.51.100.7"), waitText(1));
    // The workstation behind the proxy has not failed: checked, and its failure joins the wait.
    EXPECT_EQ(loginFrom("127.0.0.1", "100", "admin", "errada", "198.51.100.8"), kLoginFailedText);
    EXPECT_EQ(loginFrom("127.0.0.1", "100", "admin", "errada", "198.51.100.7"), waitText(2));

    // From another address the header is ignored: its failures are its own, whatever it names.
    failFourTimes("127.0.0.2", "faturista", "198.51.100.9");
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "faturista", "zalt-faturista", "198.51.100.10"), waitText(1));
    EXPECT_EQ(loginFrom("127.0.0.1", "100", "faturista", "zalt-faturista", "198.51.100.9"), "OK");

    const auto lines = blockedLines();
    const char* const addresses[] = {"198.51.100.7", "127.0.0.2"}; // the others of .7 are counted
    ASSERT_EQ(lines.size(), std::size(addresses));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(std::string(" BLOQUEIO ") + addresses[i] + " LOGIN "), std::string::npos)
            << lines[i];
}

// Every login that fails writes a line with the client's address (behind the proxy, the forwarded
// one, with a port or without) and the account as typed, escaped; a right one is marked apart.
TEST_F(BackendLoginThrottleBehindProxy, EveryLoginIsLoggedWithItsAddressAndAccount) {
    struct Case {
        const char* from;
        const char* forwardedFor;
        const char* company;
        const char* user;
        const char* password;
        std::string line; // after the time stamp, up to the duration
    } cases[] = {
        {"127.0.0.2", "", "100", "admin", "errada",
         "FALHA 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"Usuário ou senha inválidos.\""},
        {"127.0.0.3", "", "100", "ninguem", "errada",
         "FALHA 127.0.0.3 LOGIN EMPRESA=\"100\" USUARIO=\"ninguem\" \"Usuário ou senha inválidos.\""},
        {"127.0.0.4", "", "0999999", "admin", "errada",
         "FALHA 127.0.0.4 LOGIN EMPRESA=\"0999999\" USUARIO=\"admin\" \"Usuário ou senha inválidos.\""},
        {"127.0.0.1", "203.0.113.5, 198.51.100.7:5555", "100", "faturista", "errada",
         "FALHA 198.51.100.7 LOGIN EMPRESA=\"100\" USUARIO=\"faturista\" \"Usuário ou senha inválidos.\""},
        {"127.0.0.1", "[2001:db8::7]:443", "100", "faturista", "errada",
         "FALHA 2001:db8::7 LOGIN EMPRESA=\"100\" USUARIO=\"faturista\" \"Usuário ou senha inválidos.\""},
        {"127.0.0.2", "198.51.100.9", "100", "x\" USUARIO=\"admin", "errada",
         "FALHA 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"x\\\" USUARIO=\\\"admin\" \"Usuário ou senha "
         "inválidos.\""},
        {"127.0.0.5", "", "100", "admin", "zalt-admin",
         "ENTRADA 127.0.0.5 LOGIN EMPRESA=\"100\" USUARIO=\"admin\" \"OK\""},
    };
    for (const Case& c : cases) {
        const std::size_t before = logLines().size();
        loginFrom(c.from, c.company, c.user, c.password, c.forwardedFor);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), before + 1) << c.line;
        const std::string& line = lines.back();
        EXPECT_EQ(line.substr(line.find(' ') + 1, c.line.size() + 1), c.line + " ") << line;
        EXPECT_EQ(line.find(c.password), std::string::npos) << line;
    }
}

// The session cookie is Secure when the trusted proxy says the request came over HTTPS; the header
// of anyone else is ignored.
TEST_F(BackendLoginThrottleBehindProxy, ForwardedHttpsMakesTheCookieSecureOnlyFromTheTrustedProxy) {
    struct Case {
        const char* from;
        const char* headers;
        bool secure;
    } cases[] = {
        {"127.0.0.1", "X-Forwarded-Proto: https\r\n", true},
        {"127.0.0.1", "X-Forwarded-Proto: http\r\nX-Forwarded-Proto: https\r\n", true},
        {"127.0.0.1", "X-Forwarded-Proto: http\r\n", false},
        {"127.0.0.1", "", false},
        {"127.0.0.2", "X-Forwarded-Proto: https\r\n", false},
    };
    for (const Case& c : cases) {
        RawConnection connection(server().boundPort(), 0, c.from);
        std::string request = loginRequest("100", "admin", "zalt-admin");
        request.insert(request.size() - 2, c.headers);
        ASSERT_TRUE(connection.send(request));
        const auto reply = connection.readReply(30s);
        ASSERT_TRUE(reply) << c.from << " " << c.headers;
        const std::size_t cookie = reply->head.find("Set-Cookie: ZALTSESSAO=");
        ASSERT_NE(cookie, std::string::npos) << reply->head;
        const std::string line = reply->head.substr(cookie, reply->head.find("\r\n", cookie) - cookie);
        EXPECT_EQ(line.ends_with("; Secure"), c.secure) << c.from << " " << c.headers << ": " << line;
    }
}

// One thread in the login queue, held by a login whose password hash takes about a second (here);
// however slow the host, no login queued behind it is turned away as busy.
class BackendLoginThrottleOneWorker : public BackendLoginThrottle {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottle::configure(config);
        config.workers = 1;
        config.limits.loginWait = 1h;
    }
    void waitUntilQueued(std::size_t logins) {
        for (int i = 0; i < 3000 && server().queuedLogins() < logins; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server().queuedLogins(), logins);
    }
    // Sends a login on a connection of its own (kept in queued_) and returns once it waits in the login
    // queue, behind those sent before.
    void queueBehind(const char* from, std::string_view user, std::string_view password) {
        queued_.push_back(std::make_unique<RawConnection>(server().boundPort(), 0, from));
        ASSERT_TRUE(queued_.back()->send(loginRequest("100", user, password)));
        waitUntilQueued(queued_.size());
    }
    // The index of the first log line holding `text`, or of the nth (the lines' count when there is
    // none).
    std::size_t firstLineWith(std::string_view text, int nth = 1) {
        const auto lines = logLines();
        std::size_t i = 0;
        for (; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos && --nth == 0) break;
        return i;
    }
    // Sends that login on `held` and returns once the server has let it through: the pool's thread is
    // hashing it (for about a second at 16 passes, here).
    void holdTheLoginPool(RawConnection& held, unsigned long long passes = 16) {
        addSlowUser(passes);
        const std::size_t before = server().loginThrottle().entries();
        ASSERT_TRUE(held.send(loginRequest("100", "lento", "s3nha-lenta")));
        for (int i = 0; i < 1000 && server().loginThrottle().entries() == before; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_GT(server().loginThrottle().entries(), before) << "the held login never started";
    }

    std::vector<std::unique_ptr<RawConnection>> queued_;
};

// A login that waits is answered while the login queue's only thread hashes another password: it
// needs neither that thread nor a hash of its own.
TEST_F(BackendLoginThrottleOneWorker, AWaitingLoginIsRefusedWhileTheLoginPoolIsHeld) {
    failFourTimes("127.0.0.2", "admin");
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), waitText(1)) << i;
    const auto early = held.readReply(0ms);
    EXPECT_FALSE(early) << "the refusals waited for the login queue";
    EXPECT_EQ(statusOfRaw(early ? early : held.readReply(30s)), "OK");
}

// Attempts queued behind the held login, none of them waiting when it arrived: once they run, four
// are checked and the others, which began to wait meanwhile, are refused without a hash.
TEST_F(BackendLoginThrottleOneWorker, AttemptsThatBeganToWaitWhileQueuedAreRefusedUnchecked) {
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    std::vector<std::unique_ptr<RawConnection>> queued;
    for (int i = 0; i < 6; ++i) {
        queued.push_back(std::make_unique<RawConnection>(server().boundPort(), 0, "127.0.0.2"));
        ASSERT_TRUE(queued.back()->send(loginRequest("100", "faturista", "errada"))) << i;
    }
    std::map<std::string, int> statuses;
    for (auto& c : queued)
        ++statuses[statusOfRaw(c->readReply(30s))];
    EXPECT_EQ(statuses, (std::map<std::string, int>{{std::string(kLoginFailedText), 4}, {waitText(1), 2}}));
    EXPECT_EQ(statusOfRaw(held.readReply(30s)), "OK");
}

// The clock jumps two seconds right after its next reading: a login whose wait has a few milliseconds
// left when its loop looks is not refused there but sent to the login queue, where the wait is over.
class BackendLoginThrottleWaitEndsAfterPlacement : public BackendLoginThrottleOneWorker {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottleOneWorker::configure(config);
        config.loginLimits.clock = [this] {
            const std::int64_t read = now_;
            if (jumpAfterNextRead_.exchange(false)) advance(2s);
            return LoginLimits::Clock::time_point(std::chrono::nanoseconds(read));
        };
    }
    std::atomic<bool> jumpAfterNextRead_{false};
};

// Such a login waits in the login queue, whose only thread hashes another password: it is answered
// after that one, never hashed on the loop.
TEST_F(BackendLoginThrottleWaitEndsAfterPlacement,
       ALoginWhoseWaitIsEndingGoesToTheQueueNeverHashedOnItsLoop) {
    failFourTimes("127.0.0.2", "admin");
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    advance(995ms);
    jumpAfterNextRead_ = true;
    EXPECT_EQ(loginFrom("127.0.0.2", "100", "admin", "zalt-admin"), "OK");
    EXPECT_FALSE(jumpAfterNextRead_) << "the clock was not read";
    const auto heldReply = held.readReply(0ms);
    EXPECT_TRUE(heldReply) << "answered before the login the pool was hashing: hashed on its loop";
    EXPECT_EQ(statusOfRaw(heldReply ? heldReply : held.readReply(30s)), "OK");
}

// Logins of one account from two addresses queued behind the held one, then one of another account
// from a third address: the accounts take turns, so that one is hashed second, not after a login of
// each address.
TEST_F(BackendLoginThrottleOneWorker, TheAccountsTakeTurnsInTheLoginQueue) {
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.7", "127.0.0.7"})
        queueBehind(from, "inventado", "errada");
    queueBehind("127.0.0.4", "faturista", "zalt-faturista");
    for (auto& c : queued_)
        EXPECT_NE(statusOfRaw(c->readReply(30s)), "<no reply>");
    EXPECT_EQ(statusOfRaw(held.readReply(30s)), "OK");
    const std::size_t other = firstLineWith(" ENTRADA 127.0.0.4 ");
    EXPECT_LT(firstLineWith(" FALHA 127.0.0.2 LOGIN EMPRESA=\"100\" USUARIO=\"inventado\""), other);
    EXPECT_LT(other, firstLineWith(" FALHA 127.0.0.7 LOGIN EMPRESA=\"100\" USUARIO=\"inventado\""));
    EXPECT_LT(firstLineWith(" FALHA 127.0.0.7 ", 2), logLines().size());
}

// A workstation logged in before as faturista; logins queued behind the held one from an address never
// seen to succeed; then three from the workstation: of an account that does not exist, of admin (who
// never logged in there, right password) and of faturista. Only faturista's goes first: the others
// wait their turns behind the queued ones, the unknown account and the existing one alike, so the
// order tells nothing of which accounts exist.
TEST_F(BackendLoginThrottleOneWorker,
       ALoginGoesFirstOnlyFromWhereItsAccountSucceededWhateverTheAccountsThatExist) {
    ASSERT_EQ(loginFrom("127.0.0.5", "100", "faturista", "zalt-faturista"), "OK");
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    for (int i = 0; i < 3; ++i)
        queueBehind("127.0.0.2", "inventado" + std::to_string(i), "errada");
    queueBehind("127.0.0.5", "ninguem", "errada");
    queueBehind("127.0.0.5", "admin", "zalt-admin");
    queueBehind("127.0.0.5", "faturista", "zalt-faturista");
    std::vector<std::string> statuses;
    for (auto& c : queued_)
        statuses.push_back(statusOfRaw(c->readReply(30s)));
    const std::string failed(kLoginFailedText);
    EXPECT_EQ(statuses, (std::vector<std::string>{failed, failed, failed, failed, "OK", "OK"}));
    EXPECT_EQ(statusOfRaw(held.readReply(30s)), "OK");
    const std::size_t others = firstLineWith(" FALHA 127.0.0.2 ");
    EXPECT_LT(firstLineWith(" ENTRADA 127.0.0.5 LOGIN EMPRESA=\"100\" USUARIO=\"faturista\"", 2), others);
    const std::size_t lastOther = firstLineWith(" FALHA 127.0.0.2 ", 3);
    EXPECT_LT(lastOther, firstLineWith(" FALHA 127.0.0.5 LOGIN EMPRESA=\"100\" USUARIO=\"ninguem\""));
    EXPECT_LT(lastOther, firstLineWith(" ENTRADA 127.0.0.5 LOGIN EMPRESA=\"100\" USUARIO=\"admin\""));
    EXPECT_LT(firstLineWith(" ENTRADA 127.0.0.5 LOGIN EMPRESA=\"100\" USUARIO=\"admin\""), logLines().size());
}

// A login queued behind the held one whose client closes its connection meanwhile: dropped in its
// turn, unhashed (no line, no failure counted), and the next login is answered.
TEST_F(BackendLoginThrottleOneWorker, AQueuedLoginWhoseClientHasGoneIsNeverHashed) {
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    {
        RawConnection leaving(server().boundPort(), 0, "127.0.0.2");
        ASSERT_TRUE(leaving.send(loginRequest("100", "inventado-saiu", "errada")));
        waitUntilQueued(1);
    }
    RawConnection next(server().boundPort(), 0, "127.0.0.4");
    ASSERT_TRUE(next.send(loginRequest("100", "faturista", "zalt-faturista")));
    EXPECT_EQ(statusOfRaw(next.readReply(30s)), "OK");
    EXPECT_EQ(statusOfRaw(held.readReply(30s)), "OK");
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("inventado-saiu"), std::string::npos) << line;
    EXPECT_EQ(firstLineWith(" 127.0.0.2 "), logLines().size());
}

// A flood from 200 addresses (127.0.2.x), three wrong logins each for made-up users, queued behind
// the held login; then a workstation never seen and one that logged in before. The flood's client
// gives up and closes its connections: the known workstation is answered first, the never-seen one
// next, and none of the flood's logins is hashed (scripts/bench-login.sh times the same with 19
// each and the real hash cost).
TEST_F(BackendLoginThrottleOneWorker, AFloodThatGivesUpLeavesNothingToHashAndTheWorkstationsAreAnswered) {
    ASSERT_EQ(loginFrom("127.0.0.5", "100", "faturista", "zalt-faturista"), "OK");
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held, 96); // held for several seconds, while the flood comes and goes
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int a = 1; a <= 200; ++a)
        for (int i = 0; i < 3; ++i) {
            flood.push_back(
                std::make_unique<RawConnection>(server().boundPort(), 0, "127.0.2." + std::to_string(a)));
            ASSERT_TRUE(flood.back()->send(loginRequest("100", "inventado" + std::to_string(i), "errada")));
        }
    waitUntilQueued(flood.size());
    RawConnection neverSeen(server().boundPort(), 0, "127.0.0.6");
    ASSERT_TRUE(neverSeen.send(loginRequest("100", "faturista", "zalt-faturista")));
    waitUntilQueued(flood.size() + 1);
    RawConnection known(server().boundPort(), 0, "127.0.0.5");
    ASSERT_TRUE(known.send(loginRequest("100", "faturista", "zalt-faturista")));
    waitUntilQueued(flood.size() + 2);
    flood.clear();
    ASSERT_FALSE(held.readReply(0ms)) << "the held login ended before the flood gave up";
    EXPECT_EQ(statusOfRaw(known.readReply(30s)), "OK");
    EXPECT_EQ(statusOfRaw(neverSeen.readReply(30s)), "OK");
    EXPECT_EQ(statusOfRaw(held.readReply(30s)), "OK");
    EXPECT_LT(firstLineWith(" ENTRADA 127.0.0.5 ", 2), firstLineWith(" ENTRADA 127.0.0.6 "));
    EXPECT_LT(firstLineWith(" ENTRADA 127.0.0.6 "), logLines().size());
    EXPECT_EQ(firstLineWith(" FALHA 127.0.2."), logLines().size()) << "a login of the flood was hashed";
}

// No login may wait longer than 200 ms for the login queue's thread, less than one login takes by the
// first estimate: while it is held, every other is turned away at once, whatever the account, with
// the server's own text; nothing is checked or counted, and the operator reads one line of it (no
// more for a minute), naming no client.
class BackendLoginQueueBusy : public BackendLoginThrottleOneWorker {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottleOneWorker::configure(config);
        config.limits.loginWait = 200ms;
    }
};

TEST_F(BackendLoginQueueBusy, ALoginThatWouldWaitIsAnsweredBusyAtOnceAndCountsAsNoFailure) {
    RawConnection held(server().boundPort(), 0, "127.0.0.3");
    holdTheLoginPool(held);
    for (const char* user : {"admin", "ninguem"})
        for (int i = 0; i < 6; ++i) {
            RawConnection c(server().boundPort(), 0, "127.0.0.2");
            ASSERT_TRUE(c.send(loginRequest("100", user, i == 0 ? "zalt-admin" : "errada")));
            const auto reply = c.readReply(30s);
            ASSERT_EQ(statusOfRaw(reply), kServerBusyText) << user << " " << i;
            EXPECT_NE(reply->body.find("<PRINCIPAL COMANDO=\"LOGIN\" STATUS="), std::string::npos) << reply->body;
        }
    const auto early = held.readReply(0ms);
    EXPECT_FALSE(early) << "the busy answers waited for the login queue";
    EXPECT_EQ(statusOfRaw(early ? early : held.readReply(30s)), "OK");
    EXPECT_EQ(firstLineWith(" 127.0.0.2 "), logLines().size());
    EXPECT_EQ(server().loginThrottle().entries(), 1u) << "counted beside the held login's address";
    std::vector<std::string> busy;
    for (std::string& line : logLines())
        if (line.find("ocupado") != std::string::npos) busy.push_back(std::move(line));
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_NE(busy[0].find(" AVISO servidor ocupado: login recusado sem verificar a senha, pois esperaria "
                           "mais de 200 ms na fila de logins ou o endereço já ocupa sua parte dela"),
              std::string::npos)
        << busy[0];
}

// The same with eight threads in the login queue: with the password of "lento" slow to hash, logins
// sent together are in flight together.
class BackendLoginThrottleManyWorkers : public BackendLoginThrottleOneWorker {
protected:
    void configure(ServerConfig& config) override {
        BackendLoginThrottleOneWorker::configure(config);
        config.workers = 8;
    }
};

// Eight logins of one account from one address at once (a shared account behind one NAT address): with
// the right password every one gets a session and nothing is logged for fail2ban; with a wrong one,
// four are checked and the others are refused for those failures, as one after the other would be.
TEST_F(BackendLoginThrottleManyWorkers, LoginsSentTogetherAreDecidedAsIfOneCameAfterTheOther) {
    addSlowUser(4);
    struct Case {
        const char* from;
        const char* password;
        std::map<std::string, int> statuses;
        std::size_t failed, refused; // FALHA and BLOQUEIO lines of the address
    } cases[] = {
        {"127.0.0.2", "s3nha-lenta", {{"OK", 8}}, 0, 0},
        {"127.0.0.3", "errada", {{std::string(kLoginFailedText), 4}, {waitText(1), 4}}, 4, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<RawConnection>> together;
        for (int i = 0; i < 8; ++i) {
            together.push_back(std::make_unique<RawConnection>(server().boundPort(), 0, c.from));
            ASSERT_TRUE(together.back()->send(loginRequest("100", "lento", c.password)))
                << c.from << " " << i;
        }
        std::map<std::string, int> statuses;
        for (auto& connection : together)
            ++statuses[statusOfRaw(connection->readReply(60s))];
        EXPECT_EQ(statuses, c.statuses) << c.from;
        EXPECT_EQ(linesWith(std::string(" FALHA ") + c.from + " "), c.failed) << c.from;
        EXPECT_EQ(linesWith(std::string(" BLOQUEIO ") + c.from + " "), c.refused) << c.from;
    }
}

// The real program: --trusted-proxy names the proxy whose header counts; an option that is not an
// address stops the start.
TEST(BackendLoginThrottleProgram, TrustedProxyNamesTheOnlyAddressWhoseForwardedHeaderCounts) {
    TempDir dir;
    const auto db = dir.path() / "zalt.db";
    std::filesystem::copy_file(demoDatabaseTemplate(), db);
    {
        ServerProcess refused(db, {"--trusted-proxy", "proxy.local"});
        EXPECT_EQ(refused.waitForExit(), 1);
        EXPECT_NE(refused.errors().find("proxy confiável: proxy.local"), std::string::npos)
            << refused.errors();
    }
    ServerProcess server(db, {"--trusted-proxy", "127.0.0.1"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    // Wrong passwords until one is refused: the waits double, so however slow the host, one is.
    const auto refusedFrom = [&](const std::string& from, std::string_view forwardedFor) {
        for (int i = 0; i < 16; ++i) {
            RawConnection c(port, 0, from);
            c.send(loginRequest("100", "admin", "errada", forwardedFor));
            if (statusOfRaw(c.readReply(30s)) != kLoginFailedText) return true;
        }
        return false;
    };
    ASSERT_TRUE(refusedFrom("127.0.0.1", "198.51.100.7"));
    ASSERT_TRUE(refusedFrom("127.0.0.2", "198.51.100.8"));
    std::string log;
    for (int i = 0; i < 500 && log.find(" BLOQUEIO 127.0.0.2 ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
        log = server.errors();
    }
    EXPECT_NE(log.find(" BLOQUEIO 198.51.100.7 LOGIN "), std::string::npos) << log;
    EXPECT_NE(log.find(" BLOQUEIO 127.0.0.2 LOGIN "), std::string::npos) << log;
    EXPECT_EQ(log.find(" BLOQUEIO 127.0.0.1 "), std::string::npos) << log;
    EXPECT_EQ(log.find(" BLOQUEIO 198.51.100.8 "), std::string::npos) << log;
}

} // namespace
} // namespace zalt::backend::test
