// The HTTP layer from outside, on 127.0.0.1: many idle and slow connections beside a working client,
// the read and idle timeouts, the header limit, bodies refused from their headers, raw "?" and "="
// in values, and logins that take as long for an unknown user as for a wrong password.

#include "BackendServerFixture.h"
#include "FinanceDocumentSeed.h"
#include "RawHttpClient.h"
#include "support/ResidentMemory.h"
#include "support/UnderSanitizer.h"

#include "commands/ShellCommands.h"
#include "http/HttpService.h"
#include "store/Database.h"
#include "store/Passwords.h"
#include "store/ShellStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;
using zalt::test::residentKiB;
using Clock = std::chrono::steady_clock;

const std::string kVersionRequest =
    "GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009 "
    "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Polls a condition of the server's own progress (not a speed): false after a minute without it.
template <class F> bool eventually(F condition) {
    for (const auto end = Clock::now() + 60s; Clock::now() < end; std::this_thread::sleep_for(20ms))
        if (condition()) return true;
    return condition();
}

// ---- many connections -------------------------------------------------------------------------

class BackendManyConnections : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.threads = 2; // far fewer loops and workers than open connections
        config.workers = 2;
        config.limits.idleTimeout = 60s;
        config.limits.requestTimeout = 60s;
    }
};

// A server that tied a worker to each connection would keep the new client waiting for the
// connections' timeouts (60 s here); the 5 s given to it are far above a normal answer.
TEST_F(BackendManyConnections, IdleKeepAliveAndSlowClientsLeaveRoomForANormalClient) {
    const int port = server().boundPort();
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 200; ++i) {
        auto c = std::make_unique<RawConnection>(port);
        ASSERT_TRUE(c->connected());
        ASSERT_TRUE(c->send(kVersionRequest));
        const auto r = c->readReply(10s);
        ASSERT_TRUE(r) << "idle connection " << i;
        ASSERT_EQ(r->status, 200);
        idle.push_back(std::move(c)); // stays open, keep-alive, sending nothing
    }
    const std::string slowStart =
        "GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009 "
        "HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Devagar: ";
    for (int i = 0; i < 50; ++i) {
        auto c = std::make_unique<RawConnection>(port);
        ASSERT_TRUE(c->connected());
        ASSERT_TRUE(c->send(slowStart));
        slow.push_back(std::move(c));
    }
    // The slow clients keep trickling their header, one byte each every 200 ms.
    std::atomic<bool> trickle{true};
    std::thread trickler([&] {
        while (trickle) {
            for (auto& c : slow)
                c->send("a");
            std::this_thread::sleep_for(200ms);
        }
    });

    RawConnection fresh(port);
    ASSERT_TRUE(fresh.connected());
    ASSERT_TRUE(fresh.send(kVersionRequest));
    const auto answered = fresh.readReply(5s);
    ASSERT_TRUE(answered) << "a new client was not answered while 250 connections were open";
    EXPECT_EQ(answered->status, 200);
    EXPECT_NE(answered->body.find("STATUS=\"OK\""), std::string::npos) << answered->body;

    // A whole conversation of a desktop client meanwhile: login and a recordset.
    auto client = newClient();
    ASSERT_TRUE(client->loginAs(100, "admin", "zalt-admin"));
    EXPECT_EQ(rowCount(*client->get({{"comando", "sel_dados_empresa"},
                                     {"Id_Etb_Zalt", client->etb()},
                                     {"ServerName", client->serverName()}})),
              1u);

    trickle = false;
    trickler.join();
    // Nobody was dropped: the slow clients finish their requests, the idle ones send another.
    for (std::size_t i = 0; i < slow.size(); ++i) {
        ASSERT_TRUE(slow[i]->send("\r\n\r\n")) << "slow client " << i;
        const auto r = slow[i]->readReply(10s);
        ASSERT_TRUE(r) << "slow client " << i;
        EXPECT_EQ(r->status, 200);
    }
    for (std::size_t i = 0; i < idle.size(); ++i) {
        ASSERT_TRUE(idle[i]->send(kVersionRequest)) << "idle client " << i;
        const auto r = idle[i]->readReply(10s);
        ASSERT_TRUE(r) << "idle client " << i;
        EXPECT_EQ(r->status, 200);
    }
}

// ---- the connection cap ------------------------------------------------------------------------

// One loop serves every connection: a request answered on one connection means the loop has read
// what the others had sent before it was asked.
class BackendConnectionCap : public BackendServerTest {
protected:
    static constexpr std::size_t kCap = 3;
    void configure(ServerConfig& config) override {
        config.threads = 1;
        config.maxConnections = kCap;
        config.limits.idleTimeout = 60s;
        config.limits.requestTimeout = 60s;
    }
    static bool answered(RawConnection& c, std::string_view more = {}) {
        if (!c.send(kVersionRequest + std::string(more))) return false;
        const auto r = c.readReply(10s);
        return r && r->status == 200;
    }
    // A request whose head has not all arrived.
    const std::string kHalfRequest = kVersionRequest.substr(0, kVersionRequest.size() - 2);
};

TEST_F(BackendConnectionCap, ANewClientTakesThePlaceOfTheLongestIdleAndNoRequestIsCut) {
    const int port = server().boundPort();
    RawConnection inRequest(port);
    ASSERT_TRUE(inRequest.send(kHalfRequest));
    // Inside its request: not idle.
    ASSERT_TRUE(
        eventually([&] { return server().openConnections() == 1 && server().idleConnections() == 0; }));
    // A reply reaches its client before the server counts the connection idle (once the write has
    // completed on its loop): each falls idle before the next client comes.
    std::vector<std::unique_ptr<RawConnection>> idle; // the longest idle first
    for (std::size_t i = 0; i + 1 < kCap; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(answered(*idle.back())) << "idle " << i;
        ASSERT_TRUE(eventually([&] { return server().idleConnections() == i + 1; })) << "idle " << i;
    }

    // At the cap: each new client is served in the place of the connection idle the longest.
    std::vector<std::unique_ptr<RawConnection>> fresh;
    for (std::size_t i = 0; i < idle.size(); ++i) {
        fresh.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(answered(*fresh.back())) << "new client " << i;
        EXPECT_TRUE(idle[i]->endsWithin(10s)) << "idle " << i << " was not closed";
    }
    EXPECT_FALSE(inRequest.ended()) << "a connection inside its request was cut";

    // None idle: each of the others is inside its next request too. A new client waits until one
    // falls idle, and takes its place.
    for (auto& c : fresh)
        ASSERT_TRUE(answered(*c, kHalfRequest));
    RawConnection waiting(port);
    ASSERT_TRUE(waiting.send(kVersionRequest));
    EXPECT_FALSE(waiting.readReply(500ms)) << "served beyond the cap";
    ASSERT_TRUE(inRequest.send("\r\n"));
    const auto finished = inRequest.readReply(10s);
    ASSERT_TRUE(finished) << "a connection inside its request was cut";
    EXPECT_EQ(finished->status, 200);
    const auto served = waiting.readReply(10s);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_TRUE(inRequest.endsWithin(10s)) << "the connection fallen idle was not closed";
    for (auto& c : fresh)
        EXPECT_FALSE(c->ended()) << "a connection inside its request was cut";
}

// One loop serves every connection and one worker runs the commands; a login hashing a password for
// most of a second runs beside them, so a request on another connection is answered while the login
// is still hashing.
class BackendOneThread : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.threads = 1;
        config.workers = 1;
    }
};

TEST_F(BackendOneThread, ALoginHashingAPasswordDoesNotHoldUpTheOtherConnections) {
    const std::string hash = hashPassword("s3nha-lenta", HashCost{8, 64u << 20});
    store().write(
        [&](Connection& c) { c.prepare("UPDATE users SET password_hash = ?").bindAll(hash).execute(); });

    // However the client spells or encodes the command key and name, a login hashes beside the loop.
    const char* const spellings[] = {"comando=LOGIN", "COMANDO=login", "comando=LOGI%4E",
                                     "%63omando=%4cOGIN"};
    for (const char* command : spellings) {
        RawConnection login(server().boundPort()), other(server().boundPort());
        ASSERT_TRUE(login.connected() && other.connected());
        ASSERT_TRUE(login.send(std::string("GET /Zuvurazev/ZaltEmissao.asp?") + command +
                               "&EMPRESA=100&USUARIO=admin&SENHA=s3nha-lenta HTTP/1.1\r\nHost: a\r\n\r\n"));
        std::this_thread::sleep_for(50ms); // the login is hashing now
        ASSERT_TRUE(other.send(kVersionRequest));
        const auto answered = other.readReply(10s);
        ASSERT_TRUE(answered) << command;
        EXPECT_EQ(answered->status, 200) << command;
        if (login.readReply(0ms)) {
            ADD_FAILURE() << command << ": the login was answered first: it held up the other connection";
            continue;
        }
        const auto loggedIn = login.readReply(30s);
        ASSERT_TRUE(loggedIn) << command;
        EXPECT_NE(loggedIn->body.find("STATUS=\"OK\""), std::string::npos) << command << "\n"
                                                                           << loggedIn->body;
    }
}

// ---- timeouts ---------------------------------------------------------------------------------

class BackendTimeouts : public BackendServerTest {
protected:
    static constexpr std::chrono::milliseconds kRequest{1500}, kIdle{3000};
    void configure(ServerConfig& config) override {
        config.limits.requestTimeout = kRequest;
        config.limits.idleTimeout = kIdle;
    }
};

// Bytes arriving every second would keep a per-read timer alive for ever: the request limit runs
// from the first byte of the request to its last header byte.
TEST_F(BackendTimeouts, HeadersArrivingOneByteASecondAreCutAtTheReadTimeout) {
    SKIP_WHEN_SANITIZED("measures when the connection is cut");
    RawConnection c(server().boundPort());
    ASSERT_TRUE(c.connected());
    std::atomic<bool> ended{false};
    std::atomic<int> sent{0};
    const auto started = Clock::now();
    std::thread sender([&] {
        for (char ch : kVersionRequest) {
            if (ended || !c.send(std::string_view(&ch, 1))) return;
            ++sent;
            for (int i = 0; i < 10 && !ended; ++i)
                std::this_thread::sleep_for(100ms);
        }
    });
    const bool closed = c.endsWithin(kRequest + 3s);
    const auto elapsed = Clock::now() - started;
    ended = true;
    sender.join();
    EXPECT_TRUE(closed);
    EXPECT_GE(elapsed, kRequest - 100ms);
    EXPECT_LT(sent.load(), static_cast<int>(kVersionRequest.size()));
}

TEST_F(BackendTimeouts, AKeepAliveConnectionIsClosedAfterTheIdleTimeout) {
    SKIP_WHEN_SANITIZED("measures when the connection is closed");
    RawConnection c(server().boundPort());
    ASSERT_TRUE(c.connected());
    // Taken before the request goes out, so before the server's idle wait starts: the connection
    // cannot end sooner than the idle limit after this, however late this thread reads the reply.
    const auto asked = Clock::now();
    ASSERT_TRUE(c.send(kVersionRequest));
    ASSERT_TRUE(c.readReply(5s));
    EXPECT_TRUE(c.endsWithin(kIdle + 3s));
    EXPECT_GE(Clock::now() - asked, kIdle); // the idle limit, not the shorter request limit
}

// ---- header and body limits -------------------------------------------------------------------

class BackendRequestLimits : public BackendServerTest {};

TEST_F(BackendRequestLimits, RequestLinesAndHeadersAbove8KiBAreRefusedWith431) {
    const std::string target = "/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    std::string manyHeaders;
    for (int i = 0; i < 200; ++i)
        manyHeaders += "X-Campo-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"long request line",
         "GET " + target + "&X=" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 431},
        {"long header line",
         "GET " + target + " HTTP/1.1\r\nHost: a\r\nX-Longo: " + std::string(9000, 'b') + "\r\n\r\n", 431},
        {"many headers", "GET " + target + " HTTP/1.1\r\nHost: a\r\n" + manyHeaders + "\r\n", 431},
        // No line end ever comes: refused once the limit is passed, not buffered further.
        {"header line without end",
         "GET " + target + " HTTP/1.1\r\nHost: a\r\nX-Sem-Fim: " + std::string(9000, 'c'), 431},
        {"request line without end", "GET " + target + "&X=" + std::string(9000, 'd'), 431},
        // Just within the limit everything is answered.
        {"7 KiB of headers",
         "GET " + target + " HTTP/1.1\r\nHost: a\r\nX-Grande: " + std::string(7000, 'e') + "\r\n\r\n", 200},
    };
    for (const Case& c : cases) {
        RawConnection conn(server().boundPort());
        ASSERT_TRUE(conn.connected());
        ASSERT_TRUE(conn.send(c.request)) << c.what;
        const auto r = conn.readReply(5s);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        if (c.status != 200) {
            EXPECT_TRUE(conn.endsWithin(5s)) << c.what;
        }
    }
}

// A malformed head longer than one read (4 KiB) is refused with 400 as soon as the line that makes it
// malformed has ended, well before the request limit (10 s), whichever of its pieces holds the fault.
TEST_F(BackendRequestLimits, AMalformedHeadIsRefusedWith400AsSoonAsItsBadLineEndsWhateverItsLength) {
    const std::string target = "/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    const std::string start = "GET " + target + " HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"a 5,000-byte line with a bare line feed", std::string(5000, 'A') + "\n"},
        {"a 4,097-byte line, then an empty one", std::string(4096, 'A') + "\n\n"},
        {"an 8,000-byte line with a bare line feed", std::string(8000, 'A') + "\n"},
        {"a header without a colon in the second piece", start + std::string(5000, 'x') + "\r\n"},
        {"a good header, then a bare line feed in the second piece",
         start + "X-Longo: " + std::string(5000, 'y') + "\r\nX-Outro: z\n"},
    };
    for (const Case& c : cases) {
        RawConnection conn(server().boundPort());
        ASSERT_TRUE(conn.connected());
        ASSERT_TRUE(conn.send(c.head)) << c.what;
        const auto r = conn.readReply(5s);
        ASSERT_TRUE(r) << c.what << ": no reply";
        EXPECT_EQ(r->status, 400) << c.what;
        EXPECT_TRUE(conn.endsWithin(5s)) << c.what;
    }
}

// Nothing announces a body in this protocol: the refusal comes from the headers alone, while the
// client has not sent a byte of its body, and no "100 Continue" invites it.
TEST_F(BackendRequestLimits, ARequestAnnouncingABodyIsRefusedWith413BeforeTheBodyIsSent) {
    const std::string target = "/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    struct Case {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"GET with 50 MB", "GET " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 52428800\r\n\r\n"},
        {"GET with 1 GB and Expect: 100-continue",
         "GET " + target +
             " HTTP/1.1\r\nHost: a\r\nContent-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n"},
        {"GET chunked", "GET " + target + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"POST of one byte elsewhere", "POST /qualquer HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        RawConnection conn(server().boundPort());
        ASSERT_TRUE(conn.connected());
        ASSERT_TRUE(conn.send(c.head)) << c.what;
        const auto r = conn.readReply(5s);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, 413) << c.what << "\n" << r->head;
        EXPECT_TRUE(conn.endsWithin(5s)) << c.what;
    }
}

// A Transfer-Encoding whose last coding is not chunked leaves the body's end unknown: 400, and the
// connection closes, so the bytes after the head are never read as a request of their own. One that
// ends in chunked announces a body: 413, as above.
TEST_F(BackendRequestLimits, ATransferEncodingNotEndingInChunkedIsRefusedWith400AndCloses) {
    const std::string head = "GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009 "
                             "HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* what;
        std::string fields;
        int status;
    };
    const Case cases[] = {
        {"gzip", "Transfer-Encoding: gzip\r\n", 400},
        {"identity", "Transfer-Encoding: identity\r\n", 400},
        {"chunked, gzip", "Transfer-Encoding: chunked, gzip\r\n", 400},
        {"chunked, then gzip in a second field", "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n",
         400},
        {"empty", "Transfer-Encoding: \r\n", 400},
        {"gzip, chunked", "Transfer-Encoding: gzip, chunked\r\n", 413},
    };
    for (const Case& c : cases) {
        RawConnection conn(server().boundPort());
        ASSERT_TRUE(conn.connected());
        // What a client would send as the body, here a whole request.
        ASSERT_TRUE(conn.send(head + c.fields + "\r\n" + kVersionRequest)) << c.what;
        const auto r = conn.readReply(5s);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << "\n" << r->head;
        EXPECT_FALSE(conn.readReply(2s)) << c.what << ": the bytes after the head were answered";
        EXPECT_TRUE(conn.endsWithin(5s)) << c.what;
    }
}

// What the server keeps of a request is bounded by the header limit, whatever the client pushes.
TEST_F(BackendRequestLimits, MemoryStaysFlatUnderEndlessHeadersAndAnnouncedBodies) {
    SKIP_WHEN_SANITIZED("measures resident memory");
    const std::string target = "/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009";
    const std::string chunk(64 * 1024, 'x');
    auto push = [&](const std::string& head, std::size_t total) {
        RawConnection conn(server().boundPort());
        ASSERT_TRUE(conn.connected());
        if (!conn.send(head)) return;
        for (std::size_t sent = 0; sent < total && conn.send(chunk); sent += chunk.size()) {
        }
    };
    push("GET " + target + " HTTP/1.1\r\nHost: a\r\n\r\n", 0); // warm-up
    const std::size_t before = residentKiB();
    for (int i = 0; i < 16; ++i) {
        push("GET " + target + " HTTP/1.1\r\nHost: a\r\nX-Sem-Fim: ", 4u << 20); // 4 MiB, no line end
        push("GET " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 52428800\r\n\r\n",
             4u << 20); // a body pushed anyway
    }
    const std::size_t after = residentKiB();
    EXPECT_LT(after, before + 16 * 1024) << "RSS grew from " << before << " KiB to " << after << " KiB";
    // The server still answers.
    EXPECT_EQ(statusOf(*get({{"comando", "VERSAO_ZALT_EMISSAO"}, {"Versao", "07/01/2009"}})), "OK");
}

// ---- clients that do not read their replies ---------------------------------------------------

constexpr std::size_t kMarginKiB = 64 * 1024;

// HttpService alone, replies of 12 MiB: far more than the kernel takes into a socket (4 MiB here
// at most), so a client that reads nothing leaves most of its reply in the server. Each stalled
// connection pipelines two requests: its second one is not run while the first reply is unread,
// the server holds about a reply per connection, and once the clients are gone its memory is back
// near where it was.
TEST(BackendReplyMemory, AStalledConnectionHoldsOneReplyAndItsMemoryReturnsWhenItCloses) {
    SKIP_WHEN_SANITIZED("measures resident memory");
    constexpr std::size_t kReplyBytes = 12u << 20;
    constexpr std::size_t kStalled = 24;
    std::atomic<std::size_t> large{0};
    HttpService service(HttpLimits{}, {2, 4}, [&](HttpExchange& ex) {
        ex.contentType = "text/plain";
        if (ex.target != "/grande") return;
        ex.body.assign(kReplyBytes, 'x');
        ++large; // counted once the reply exists
    });
    const int port = service.bind("127.0.0.1", 0);
    service.start();
    const std::string request = "GET /grande HTTP/1.1\r\nHost: a\r\n\r\n";
    for (int i = 0; i < 4; ++i) { // warm-up: the workers' first replies
        RawConnection c(port);
        ASSERT_TRUE(c.send(request));
        const auto r = c.readReply(30s);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->body.size(), kReplyBytes);
    }
    ASSERT_TRUE(eventually([&] { return service.openConnections() == 0; }));
    const std::size_t before = residentKiB();
    const std::size_t answeredBefore = large;

    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (std::size_t i = 0; i < kStalled; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(port, 4096));
        ASSERT_TRUE(stalled.back()->connected()) << i;
        ASSERT_TRUE(stalled.back()->send(request + request)) << i;
    }
    ASSERT_TRUE(eventually([&] { return large >= answeredBefore + kStalled; }));
    const std::size_t peak = residentKiB();
    // The unread replies really are in the server: without this the check after they close would
    // show nothing.
    ASSERT_GT(peak, before + kMarginKiB) << "RSS " << before << " KiB, with the stalled readers " << peak;
    // A whole exchange on another connection, then: no stalled connection has run its second request.
    RawConnection other(port);
    ASSERT_TRUE(other.send("GET /outra HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(other.readReply(30s));
    EXPECT_EQ(large, answeredBefore + kStalled);
    EXPECT_LT(peak, before + kStalled * kReplyBytes / 1024 + kMarginKiB)
        << "more than a reply per stalled connection: " << before << " KiB, then " << peak;

    stalled.clear(); // closed with their replies unread
    ASSERT_TRUE(eventually([&] { return service.openConnections() <= 1; })); // `other` stays
    const std::size_t after = residentKiB();
    EXPECT_LT(after, before + kMarginKiB) << "RSS " << before << " KiB, with the stalled readers " << peak
                                          << " KiB, after they closed " << after << " KiB";
}

// A body shared by the replies of many requests (a kept reply) is held once, however many clients
// leave it unread: 24 stalled readers of one 12 MiB body, far more than the kernel takes into a
// socket, would hold most of a copy each.
TEST(BackendReplyMemory, StalledReadersOfOneSharedBodyHoldItOnce) {
    SKIP_WHEN_SANITIZED("measures resident memory");
    constexpr std::size_t kReplyBytes = 12u << 20;
    constexpr std::size_t kStalled = 24;
    const auto shared = std::make_shared<const std::string>(kReplyBytes, 'x');
    std::atomic<std::size_t> served{0};
    HttpService service(HttpLimits{}, {2, 4}, [&](HttpExchange& ex) {
        ex.contentType = "text/plain";
        ex.sharedBody = shared;
        ++served;
    });
    const int port = service.bind("127.0.0.1", 0);
    service.start();
    const std::string request = "GET /grande HTTP/1.1\r\nHost: a\r\n\r\n";
    for (int i = 0; i < 4; ++i) { // warm-up, and the body goes out whole
        RawConnection c(port);
        ASSERT_TRUE(c.send(request));
        const auto r = c.readReply(30s);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->body, *shared);
    }
    ASSERT_TRUE(eventually([&] { return service.openConnections() == 0; }));
    const std::size_t before = residentKiB();
    const std::size_t servedBefore = served;

    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (std::size_t i = 0; i < kStalled; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(port, 4096));
        ASSERT_TRUE(stalled.back()->connected()) << i;
        ASSERT_TRUE(stalled.back()->send(request)) << i;
    }
    ASSERT_TRUE(eventually([&] { return served >= servedBefore + kStalled; }));
    const std::size_t held = residentKiB();
    EXPECT_LT(held, before + kMarginKiB)
        << "RSS " << before << " KiB, with " << kStalled << " stalled readers of one body " << held << " KiB";
}

// The real server with 2,000 duplicatas at the login's establishment: a sel_duplicata reply of about
// a megabyte.
class BackendStalledReaders : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.threads = 2;
        config.workers = 4;
    }
    void SetUp() override {
        BackendServerTest::SetUp();
        store().write([](Connection& c) {
            const std::int64_t establishment[] = {100};
            addDuplicatas(c, 100, establishment, 2000);
        });
        ASSERT_TRUE(loginAs(100, "admin", "zalt-admin"));
    }
    // `extra` is appended to the query: a key the command ignores makes a request whose reply is not
    // kept yet, so that it is computed anew.
    std::string largeRequest(const std::string& extra = "") {
        return "GET /Zuvurazev/ZaltEmissao.asp?comando=sel_duplicata&ID_EMP_ZALT=100&ID_TIP_DOC=1&ID_PES_CLI="
               "&ID_ETB_ZALT=&DT_VNC_DE=&DT_VNC_ATE=&DT_EMS_DE=&DT_EMS_ATE=&ID_PES_USU=" +
               userCode() + "&ServerName=" + encodeValue(serverName()) + extra +
               " HTTP/1.1\r\nHost: a\r\nCookie: ZALTSESSAO=" + cookie() + "\r\n\r\n";
    }
    std::size_t answered() {
        const auto lines = logLines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find(" sel_duplicata \"") != std::string::npos;
        }));
    }

    // A few whole replies first (every worker's database connection, statements and buffers); then
    // the resident size the test compares with. Returns the size of the reply.
    std::size_t warmUp() {
        std::size_t bytes = 0;
        std::vector<std::unique_ptr<RawConnection>> warm;
        for (int i = 0; i < 8; ++i) {
            warm.push_back(std::make_unique<RawConnection>(server().boundPort()));
            EXPECT_TRUE(warm.back()->send(largeRequest()));
        }
        for (auto& c : warm) {
            const auto r = c->readReply(30s);
            EXPECT_TRUE(r && r->status == 200);
            if (r) bytes = r->body.size();
        }
        warm.clear();
        EXPECT_TRUE(eventually([&] { return server().openConnections() <= 1; })); // the fixture's client
        answeredBefore_ = answered();
        residentBefore_ = residentKiB();
        return bytes;
    }

    static constexpr std::size_t kClients = 300;
    std::size_t answeredBefore_ = 0;
    std::size_t residentBefore_ = 0;
};

// Logged-in clients that ask for a large reply computed for each of them and read nothing, then
// close: the server's memory comes back near where it was.
TEST_F(BackendStalledReaders, MemoryReturnsAfterClientsThatNeverReadHaveGone) {
    SKIP_WHEN_SANITIZED("measures resident memory");
    ASSERT_GT(warmUp(), 512u * 1024) << "the reply is too small to show anything";
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (std::size_t i = 0; i < kClients; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server().boundPort()));
        ASSERT_TRUE(stalled.back()->connected()) << i;
        ASSERT_TRUE(stalled.back()->send(largeRequest("&Cliente=" + std::to_string(i)))) << i;
    }
    ASSERT_TRUE(eventually([&] { return answered() >= answeredBefore_ + kClients; }));
    const std::size_t peak = residentKiB();

    stalled.clear(); // closed with their replies unread
    ASSERT_TRUE(eventually([&] { return server().openConnections() <= 1; }));
    const std::size_t after = residentKiB();
    EXPECT_LT(after, residentBefore_ + kMarginKiB)
        << "RSS " << residentBefore_ << " KiB, with the stalled readers " << peak
        << " KiB, after they closed " << after << " KiB";
}

// Clients that read their large reply and keep the connection open for the next request: an idle
// connection holds nothing of the reply it has written.
TEST_F(BackendStalledReaders, AConnectionKeptOpenHoldsNothingOfTheReplyItWrote) {
    SKIP_WHEN_SANITIZED("measures resident memory");
    ASSERT_GT(warmUp(), 512u * 1024) << "the reply is too small to show anything";
    std::vector<std::unique_ptr<RawConnection>> open;
    for (std::size_t i = 0; i < kClients; ++i) { // a reply of its own for each, not one kept reply
        open.push_back(std::make_unique<RawConnection>(server().boundPort()));
        ASSERT_TRUE(open.back()->send(largeRequest("&Cliente=" + std::to_string(i)))) << i;
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        const auto r = open[i]->readReply(30s);
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->status, 200) << i;
    }
    const std::size_t after = residentKiB();
    EXPECT_LT(after, residentBefore_ + kMarginKiB)
        << "RSS " << residentBefore_ << " KiB, with " << kClients << " idle connections " << after << " KiB";
    EXPECT_EQ(server().openConnections(), kClients + 1); // still open: the fixture's client too
}

// ---- values in the URL ------------------------------------------------------------------------

class BackendRawValues : public BackendServerTest {};

TEST_F(BackendRawValues, RawQuestionMarksAndEqualsSignsArriveWholeInsideValues) {
    store().write([](Connection& c) {
        insertUser(c, UserRow{10098, 100, 100, "sinais", "Teste", hashPassword("a?b=c", kMinimalHashCost)});
    });
    struct Case {
        const char* query; // sent as it stands, not encoded
        bool accepted;
    };
    const Case cases[] = {
        {"comando=LOGIN&EMPRESA=100&USUARIO=sinais&SENHA=a?b=c", true},
        {"comando=LOGIN&EMPRESA=100&USUARIO=sinais&SENHA=a%3Fb%3Dc", true},
        {"comando=LOGIN&EMPRESA=100&USUARIO=sinais&SENHA=a?b", false},
        {"comando=LOGIN&EMPRESA=100&USUARIO=sinais&SENHA=a", false},
        {"comando=LOGIN&EMPRESA=100&USUARIO=sinais&SENHA=a?b=c?", false},
        {"comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin", true},
        {"comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin?", false},
        {"comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin=", false},
    };
    for (const Case& c : cases) {
        forgetCookie();
        const auto r = getQuery(c.query);
        EXPECT_EQ(r->status, 200) << c.query;
        EXPECT_EQ(statusOf(*r), c.accepted ? std::string("OK") : std::string(kLoginFailedText)) << c.query;
    }
}

// ---- login timing -----------------------------------------------------------------------------

double quantileMs(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Every wrong login checked, however many: what is measured is the check.
class BackendLoginTiming : public BackendServerTest {
protected:
    void configure(ServerConfig& config) override {
        config.loginLimits.accountAttempts = 1000;
        config.loginLimits.addressAttempts = 1000;
    }
};

// Every stored hash gets a cost whose work clearly outweighs the rest of a login; then an unknown
// user or company must take as long as a wrong password, within a quarter of that work plus the
// spread that the wrong-password logins and its own logins show in this run (a busy host spreads
// both: the two middle values differ by about as much).
TEST_F(BackendLoginTiming, UnknownUsersAndCompaniesTakeAsLongAsAWrongPassword) {
    SKIP_WHEN_SANITIZED("measures how long logins take");
    const std::string hash = hashPassword("s3nha-certa", HashCost{3, 32u << 20});
    store().write(
        [&](Connection& c) { c.prepare("UPDATE users SET password_hash = ?").bindAll(hash).execute(); });

    struct Kind {
        const char* what;
        const char* company;
        const char* user;
        std::vector<double> ms;
    };
    std::vector<Kind> kinds = {{"wrong password", "100", "admin", {}},
                               {"unknown user", "100", "ninguem", {}},
                               {"unknown company", "999999", "admin", {}},
                               {"company not a number", "abc", "admin", {}},
                               {"no user", "100", "", {}}};
    std::vector<double> plain; // a request without hash work, for scale
    for (int round = 0; round < 11; ++round) {
        for (Kind& k : kinds) {
            const auto t0 = Clock::now();
            const auto r = login(k.company, k.user, "s3nha-errada");
            k.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ASSERT_EQ(statusOf(*r), kLoginFailedText) << k.what;
        }
        const auto t0 = Clock::now();
        get({{"comando", "VERSAO_ZALT_EMISSAO"}, {"Versao", "07/01/2009"}});
        plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    ASSERT_TRUE(loginAs(100, "admin", "s3nha-certa"));

    const double wrong = quantileMs(kinds[0].ms, 0.5);
    ASSERT_GT(wrong, 3 * quantileMs(plain, 0.5)) << "the hash work does not dominate a login here";
    const auto spread = [](const std::vector<double>& ms) {
        return quantileMs(ms, 0.75) - quantileMs(ms, 0.25);
    };
    for (const Kind& k : kinds)
        EXPECT_NEAR(quantileMs(k.ms, 0.5), wrong, wrong / 4 + spread(kinds[0].ms) + spread(k.ms))
            << k.what << " against a wrong password";
}

} // namespace
} // namespace zalt::backend::test
