// HTTPS served by the server itself: a login, a kept read and sessions over TLS, resumption, what is
// not TLS or too old refused without harm to other clients, handshakes that never finish closed in
// time, replies of every size written whole by the TLS sessions of one loop, the certificate read
// again on SIGHUP, and the start refused for each bad certificate, key or address, leaving no
// database behind; on a wildcard address, the machine's own in the start-up line.

#include "BackendServerFixture.h"
#include "ServerProcess.h"
#include "TlsTestClient.h"

#include "http/HttpService.h"
#include "http/TlsIdentity.h"
#include "support/TestCertificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zalt::backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RawConnection;
using test::ServerProcess;
using test::TempDir;
using test::TlsClientOptions;
using test::TlsConnection;
using ::testing::HasSubstr;
using zalt::test::AuthorityRequest;
using zalt::test::CertificateRequest;
using zalt::test::PemPair;
using zalt::test::TestAuthority;
using zalt::test::writeTextFile;

const std::string kLogin = "comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin";

// A server certificate of the test's authority and its key, written where the server reads them.
struct CertificateFiles {
    TempDir dir;
    TestAuthority authority;
    fs::path certificate = dir.path() / "servidor.pem";
    fs::path key = dir.path() / "servidor.key";
    PemPair served;

    explicit CertificateFiles(const CertificateRequest& request = {}) { install(authority.issue(request)); }
    void install(const PemPair& pair) {
        served = pair;
        writeTextFile(certificate, pair.certificate);
        writeTextFile(key, pair.key);
    }
    TlsClientOptions trusted() const { return {authority.certificatePem()}; }
    std::vector<std::string> options() const {
        return {"--tls-cert", certificate.string(), "--tls-key", key.string()};
    }
};

// A server certificate signed by an intermediate authority of the test's, written with that
// intermediate in the certificate file: after the server's certificate, or before it.
enum class ChainOrder { LeafFirst, IntermediateFirst };
void installChain(CertificateFiles& f, const AuthorityRequest& intermediate, ChainOrder order) {
    const TestAuthority issuer(f.authority, intermediate);
    const PemPair leaf = issuer.issue();
    f.served = leaf;
    writeTextFile(f.certificate, order == ChainOrder::LeafFirst ? leaf.certificate + issuer.certificatePem()
                                                                : issuer.certificatePem() + leaf.certificate);
    writeTextFile(f.key, leaf.key);
}

std::string attributeOf(const std::string& body, const char* element, const char* name) {
    pugi::xml_document doc;
    doc.load_string(body.c_str());
    return doc.select_node((std::string("//") + element).c_str()).node().attribute(name).value();
}

class BackendHttps : public test::BackendServerTest {
protected:
    // Far beyond what a login takes here, even under a sanitizer on a busy host: the connections held
    // open are still waiting while another client is served.
    static constexpr auto kHandshakeLimit = 5s;

    void configure(ServerConfig& config) override {
        config.tls = TlsFiles{files_.certificate, files_.key};
        config.limits.requestTimeout = kHandshakeLimit;
    }
    std::unique_ptr<TlsConnection> connect(TlsClientOptions options) {
        return std::make_unique<TlsConnection>(server().boundPort(), options);
    }
    std::unique_ptr<TlsConnection> connect() { return connect(files_.trusted()); }

    // A command that answers on any connection: the version check.
    static bool answers(TlsConnection& c) {
        const auto r = c.get("comando=VERSAO_ZALT_EMISSAO&Versao=01/01/2009");
        return r && r->status == 200 && r->body.find("VERSAO_ZALT_EMISSAO") != std::string::npos;
    }

    CertificateFiles files_;
};

TEST_F(BackendHttps, LoginKeptReadAndSessionResumedOnANewConnection) {
    auto c = connect();
    ASSERT_TRUE(c->handshakeDone()) << c->failure();
    const auto login = c->get(kLogin);
    ASSERT_TRUE(login);
    EXPECT_EQ(attributeOf(login->body, "PRINCIPAL", "STATUS"), "OK");
    EXPECT_THAT(login->head, HasSubstr("; HttpOnly; SameSite=Strict; Secure\r\n"));
    const std::string cookie = test::sessionCookieOf(*login);
    ASSERT_FALSE(cookie.empty());

    const std::string read = "comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=" +
                             attributeOf(login->body, "USUARIO", "SERVERNAME");
    const auto first = c->get(read, cookie);
    const auto kept = c->get(read, cookie);
    ASSERT_TRUE(first && kept);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(attributeOf(first->body, "z:row", "ID_ETB_ZALT"), "100") << first->body;
    EXPECT_EQ(kept->body, first->body);

    // A reconnecting client skips the full handshake, and its session goes on.
    TlsClientOptions again = files_.trusted();
    again.resume = c->session();
    auto resumed = connect(again);
    ASSERT_TRUE(resumed->handshakeDone()) << resumed->failure();
    EXPECT_TRUE(resumed->resumed());
    const auto later = resumed->get(read, cookie);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->body, first->body);
}

TEST_F(BackendHttps, WhatIsNotTls12OrLaterIsClosedAndTheNextClientIsServed) {
    struct Case {
        const char* name;
        std::string bytes;
        int status; // of the plain reply; 0: none
    };
    std::string noise(512, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 37 + 11);
    const Case cases[] = {
        {"plain HTTP", "GET /Zuvurazev/ZaltEmissao.asp?" + kLogin + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         400},
        {"random bytes", noise, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw(server().boundPort());
        ASSERT_TRUE(raw.send(c.bytes));
        const auto reply = raw.readReply(5s);
        if (c.status == 0) {
            EXPECT_FALSE(reply) << "an HTTP reply came";
        } else {
            ASSERT_TRUE(reply) << "no reply";
            EXPECT_EQ(reply->status, c.status);
            EXPECT_THAT(reply->body, HasSubstr("somente HTTPS nesta porta"));
            EXPECT_THAT(reply->head, HasSubstr("Connection: close"));
        }
        EXPECT_TRUE(raw.endsWithin(5s));
        auto next = connect();
        EXPECT_TRUE(answers(*next)) << next->failure();
    }

    TlsClientOptions old = files_.trusted();
    old.maxVersion = TLS1_1_VERSION;
    auto refused = connect(old);
    EXPECT_FALSE(refused->handshakeDone());
    EXPECT_THAT(refused->failure(), HasSubstr("protocol version")); // the server's alert
    auto next = connect();
    EXPECT_TRUE(answers(*next)) << next->failure();
}

// Every close of the server's says close_notify first, and a session whose connection the server
// closed is resumed on the next: by session ID for a TLS 1.2 client without tickets, by ticket for
// the others.
TEST_F(BackendHttps, ConnectionCloseEndsWithCloseNotifyAndTheSessionIsResumed) {
    struct Case {
        const char* name;
        int maxVersion;
        bool noTickets;
    };
    const Case cases[] = {
        {"TLS 1.2, session ID", TLS1_2_VERSION, true},
        {"TLS 1.2, ticket", TLS1_2_VERSION, false},
        {"TLS 1.3, ticket", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClientOptions options = files_.trusted();
        options.maxVersion = c.maxVersion;
        options.noTickets = c.noTickets;
        auto first = connect(options);
        ASSERT_TRUE(first->handshakeDone()) << first->failure();
        ASSERT_TRUE(
            first->send("GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=01/01/2009 "
                        "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const auto reply = first->readReply(10s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(first->endsWithin(10s));
        EXPECT_TRUE(first->closedCleanly()) << "the stream was cut without close_notify";

        options.resume = first->session();
        auto again = connect(options);
        ASSERT_TRUE(again->handshakeDone()) << again->failure();
        EXPECT_TRUE(again->resumed());
        EXPECT_TRUE(answers(*again));
    }
}

// The server's TLS policy, handshake by handshake: elliptic-curve groups only, TLS 1.2 suites with
// ECDHE and an AEAD cipher only, HTTP/1.1 by ALPN. With an RSA certificate, so that the static-RSA
// suites could be agreed if the policy let them.
class BackendHttpsPolicy : public BackendHttps {
protected:
    BackendHttpsPolicy() { files_.install(files_.authority.issue({.rsaBits = 2048})); }
};

TEST_F(BackendHttpsPolicy, HandshakesByOfferedGroupAndSuite) {
    struct Case {
        const char* name;
        int maxVersion;
        std::string groups;
        std::string tls12Ciphers;
        bool accepted;
    };
    const Case cases[] = {
        {"TLS 1.3 X25519", 0, "X25519", "", true},
        {"TLS 1.3 P-256", 0, "P-256", "", true},
        {"TLS 1.3 P-384", 0, "P-384", "", true},
        {"TLS 1.3 P-521", 0, "P-521", "", false},
        {"TLS 1.3 ffdhe2048", 0, "ffdhe2048", "", false},
        {"TLS 1.3 ffdhe8192", 0, "ffdhe8192", "", false},
        {"TLS 1.2 X25519", TLS1_2_VERSION, "X25519", "", true},
        {"TLS 1.2 ffdhe2048 with DHE", TLS1_2_VERSION, "ffdhe2048", "DHE-RSA-AES128-GCM-SHA256", false},
        {"TLS 1.2 ECDHE-RSA-AES128-GCM-SHA256", TLS1_2_VERSION, "", "ECDHE-RSA-AES128-GCM-SHA256", true},
        {"TLS 1.2 ECDHE-RSA-AES256-GCM-SHA384", TLS1_2_VERSION, "", "ECDHE-RSA-AES256-GCM-SHA384", true},
        {"TLS 1.2 ECDHE-RSA-CHACHA20-POLY1305", TLS1_2_VERSION, "", "ECDHE-RSA-CHACHA20-POLY1305", true},
        {"TLS 1.2 AES128-GCM-SHA256 (static RSA)", TLS1_2_VERSION, "", "AES128-GCM-SHA256", false},
        {"TLS 1.2 AES256-SHA (static RSA, CBC)", TLS1_2_VERSION, "", "AES256-SHA", false},
        {"TLS 1.2 ECDHE-RSA-AES128-SHA (CBC)", TLS1_2_VERSION, "", "ECDHE-RSA-AES128-SHA", false},
        {"TLS 1.2 ECDHE-RSA-AES256-SHA384 (CBC)", TLS1_2_VERSION, "", "ECDHE-RSA-AES256-SHA384", false},
        {"TLS 1.2 DHE-RSA-AES256-GCM-SHA384", TLS1_2_VERSION, "", "DHE-RSA-AES256-GCM-SHA384", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsClientOptions options = files_.trusted();
        options.maxVersion = c.maxVersion;
        options.groups = c.groups;
        options.tls12Ciphers = c.tls12Ciphers;
        auto client = connect(options);
        EXPECT_EQ(client->handshakeDone(), c.accepted) << client->failure();
        if (client->handshakeDone()) {
            if (!c.tls12Ciphers.empty()) EXPECT_EQ(client->cipher(), c.tls12Ciphers);
            EXPECT_TRUE(answers(*client));
        }
        auto next = connect();
        EXPECT_TRUE(answers(*next)) << next->failure();
    }

    TlsClientOptions alpn = files_.trusted();
    alpn.alpn = std::string("\x02h2\x08http/1.1", 12);
    auto client = connect(alpn);
    ASSERT_TRUE(client->handshakeDone()) << client->failure();
    EXPECT_EQ(client->alpnSelected(), "http/1.1");
    EXPECT_TRUE(answers(*client));
}

// The other closes of the server's: a refused request, and the idle limit.
class BackendHttpsCloses : public BackendHttps {
protected:
    void configure(ServerConfig& config) override {
        BackendHttps::configure(config);
        config.limits.idleTimeout = 1s;
    }
};

TEST_F(BackendHttpsCloses, RefusalsAndTheIdleLimitEndWithCloseNotify) {
    struct Case {
        const char* name;
        std::string request; // empty: none, the connection stays idle
        int status;
    };
    const Case cases[] = {
        {"a request with a body",
         "GET /Zuvurazev/ZaltEmissao.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nabcde", 413},
        {"headers too large",
         "GET /Zuvurazev/ZaltEmissao.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: " + std::string(9000, 'a') +
             "\r\n\r\n",
         431},
        {"the idle limit", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect();
        ASSERT_TRUE(client->handshakeDone()) << client->failure();
        if (!c.request.empty()) {
            ASSERT_TRUE(client->send(c.request));
            const auto reply = client->readReply(10s);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, c.status);
        }
        EXPECT_TRUE(client->endsWithin(20s));
        EXPECT_TRUE(client->closedCleanly()) << "the stream was cut without close_notify";
    }
}

// A login runs on a pool, the others on the loop: the replies still come in the order asked.
TEST_F(BackendHttps, PipelinedRequestsAreAnsweredInOrder) {
    auto c = connect();
    ASSERT_TRUE(c->handshakeDone()) << c->failure();
    const std::string commands[] = {"LOGIN&EMPRESA=100&USUARIO=admin&SENHA=errada",
                                    "VERSAO_ZALT_EMISSAO&Versao=07/01/2009", "nenhum"};
    std::string requests;
    for (const std::string& command : commands)
        requests +=
            "GET /Zuvurazev/ZaltEmissao.asp?comando=" + command + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(c->send(requests));
    for (const char* command : {"LOGIN", "VERSAO_ZALT_EMISSAO", "nenhum"}) {
        const auto reply = c->readReply(10s);
        ASSERT_TRUE(reply);
        EXPECT_EQ(attributeOf(reply->body, "PRINCIPAL", "COMANDO"), command) << reply->body;
    }
}

// A head of about 8,000 bytes in a record per line (1,500 and more records) is read whole: the
// session cookie on its last line counts, and the connection serves its next request. A malformed
// line cut into records every which way (before each of its bytes, and a byte a record) is refused
// with 400 once it has ended, though the head never ends: only the line's own check can answer
// before the request limit, and the limit answers nothing.
TEST_F(BackendHttps, AHeadInOneLineRecordsIsReadWholeAndAMalformedLineIsRefusedAsSoonAsItEnds) {
    auto c = connect();
    ASSERT_TRUE(c->handshakeDone()) << c->failure();
    const auto login = c->get(kLogin);
    ASSERT_TRUE(login);
    const std::string cookie = test::sessionCookieOf(*login);
    ASSERT_FALSE(cookie.empty());
    const std::string read =
        "/Zuvurazev/ZaltEmissao.asp?comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=" +
        attributeOf(login->body, "USUARIO", "SERVERNAME");
    std::vector<std::string> lines{"GET " + read + " HTTP/1.1\r\n", "Host: 127.0.0.1\r\n"};
    for (std::size_t size = 0; size < 7600; size += 5)
        lines.push_back("a:b\r\n");
    lines.push_back("Cookie: " + cookie + "\r\n");
    lines.push_back("\r\n");
    for (const std::string& line : lines)
        ASSERT_TRUE(c->send(line)); // a record each
    const auto reply = c->readReply(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(attributeOf(reply->body, "z:row", "ID_ETB_ZALT"), "100") << reply->body;
    EXPECT_TRUE(answers(*c));

    const std::string start = "GET " + read + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const std::string bad : {"Sem dois pontos\r\n", "X-Nome: valor\n"}) {
        std::vector<std::vector<std::string>> cuts;
        for (std::size_t at = 0; at < bad.size(); ++at)
            cuts.push_back({start + bad.substr(0, at), bad.substr(at) + "X-Depois: 1\r\n"});
        std::vector<std::string> byteByByte{start};
        for (const char byte : bad)
            byteByByte.emplace_back(1, byte);
        cuts.push_back(byteByByte);
        for (const auto& records : cuts) {
            auto refused = connect();
            ASSERT_TRUE(refused->handshakeDone()) << refused->failure();
            for (const std::string& record : records)
                if (!record.empty()) ASSERT_TRUE(refused->send(record));
            const auto r = refused->readReply(kHandshakeLimit - 1s);
            ASSERT_TRUE(r) << bad << ", first record of " << records.front().size() << " bytes: no reply";
            EXPECT_EQ(r->status, 400) << bad;
        }
    }
}

// A reply written to a client that has gone must fail that write alone, not end the process with
// SIGPIPE.
TEST_F(BackendHttps, ClientsGoneBeforeTheirRepliesCostNothingElse) {
    std::string pipelined;
    for (int i = 0; i < 20; ++i)
        pipelined +=
            "GET /Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=01/01/2009 HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < 10; ++i) {
        auto gone = connect();
        ASSERT_TRUE(gone->handshakeDone()) << gone->failure();
        ASSERT_TRUE(gone->send(pipelined));
    } // closed at once, before the replies
    auto next = connect();
    EXPECT_TRUE(answers(*next)) << next->failure();
}

TEST_F(BackendHttps, SilentConnectionsAndHalfHandshakesAreClosedInTimeWithoutDelayingOthers) {
    // A TLS record header announcing a 512-byte ClientHello, and only its first bytes.
    const std::string halfHello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\x5a\x5a\x5a", 14);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<RawConnection>(server().boundPort()));
        ASSERT_TRUE(held.back()->connected());
        if (i % 2 == 1) ASSERT_TRUE(held.back()->send(halfHello));
    }

    auto client = connect();
    ASSERT_TRUE(client->handshakeDone()) << client->failure();
    const auto login = client->get(kLogin);
    ASSERT_TRUE(login);
    EXPECT_EQ(attributeOf(login->body, "PRINCIPAL", "STATUS"), "OK");
    for (auto& c : held)
        EXPECT_FALSE(c->ended()) << "closed before its time";

    for (auto& c : held)
        EXPECT_TRUE(c->endsWithin(kHandshakeLimit + 5s));
}

// A body of `size` bytes that tells where each of its bytes belongs.
std::string patternOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 31 + size) % 26);
    return body;
}

// HttpService itself over TLS, on one event loop, whose handler answers "/N" with patternOf(N).
class BackendHttpsService : public ::testing::Test {
protected:
    BackendHttpsService() {
        service_.useTls(TlsIdentity::load({files_.certificate, files_.key}));
        port_ = service_.bind("127.0.0.1", 0);
        service_.start();
    }
    std::unique_ptr<TlsConnection> connect(TlsClientOptions options) {
        return std::make_unique<TlsConnection>(port_, options);
    }
    static std::string request(std::size_t size) {
        return "GET /" + std::to_string(size) + " HTTP/1.1\r\nHost: a\r\n\r\n";
    }

    CertificateFiles files_;
    HttpService service_{HttpLimits{}, {1, 1}, [](HttpExchange& ex) {
                             ex.contentType = "application/octet-stream";
                             ex.body = patternOf(std::stoul(std::string(ex.target.substr(1))));
                         }};
    int port_ = 0;
};

// Replies of every size come whole and in order: a reply's head joined with the start of its body
// into one record, several records at once, and replies too large for the socket buffers, written in
// turns as the client reads. Two connections of the loop take such replies at once, the second read
// only after the first, so its writes wait while the other's go on.
TEST_F(BackendHttpsService, RepliesOfEverySizeComeWholeAndInOrder) {
    constexpr std::size_t kRecord = 16 * 1024;
    const std::size_t sizes[] = {0,
                                 1,
                                 kRecord - 120,
                                 kRecord - 1,
                                 kRecord,
                                 kRecord + 1,
                                 3 * kRecord + 7,
                                 8 * kRecord + 1,
                                 6 * 1024 * 1024 + 13,
                                 100};
    std::string requests;
    for (const std::size_t size : sizes)
        requests += request(size);
    std::vector<std::unique_ptr<TlsConnection>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(connect(files_.trusted()));
        ASSERT_TRUE(clients.back()->handshakeDone()) << clients.back()->failure();
        ASSERT_TRUE(clients.back()->send(requests));
    }
    for (std::size_t c = 0; c < clients.size(); ++c) {
        for (const std::size_t size : sizes) {
            const auto reply = clients[c]->readReply(60s);
            ASSERT_TRUE(reply) << "client " << c << ", " << size << " bytes";
            EXPECT_EQ(reply->status, 200) << reply->head;
            EXPECT_EQ(reply->body.size(), size) << "client " << c;
            EXPECT_TRUE(reply->body == patternOf(size)) << "client " << c << ", " << size << " bytes";
        }
    }
}

// OpenSSL keeps a failure in its thread's error queue: handshakes refused on the loop must leave
// nothing there that another connection of the loop would take for its own failure.
TEST_F(BackendHttpsService, FailedHandshakesLeaveNothingForTheOtherConnectionsOfTheLoop) {
    auto kept = connect(files_.trusted());
    ASSERT_TRUE(kept->handshakeDone()) << kept->failure();
    const auto served = [&kept](std::size_t size) {
        const auto reply = kept->send(request(size)) ? kept->readReply(10s) : std::nullopt;
        return reply && reply->body == patternOf(size);
    };
    ASSERT_TRUE(served(10));

    TlsClientOptions old = files_.trusted();
    old.maxVersion = TLS1_1_VERSION;
    for (int i = 0; i < 3; ++i) {
        auto refused = connect(old);
        EXPECT_FALSE(refused->handshakeDone());
        EXPECT_THAT(refused->failure(), HasSubstr("protocol version"));
    }
    for (const std::size_t size : {20, 30})
        EXPECT_TRUE(served(size)) << size;
}

// A small connection cap on one loop (what a connection sent before another is answered has been
// read), with limits far beyond the test.
class BackendHttpsCapped : public BackendHttps {
protected:
    void configure(ServerConfig& config) override {
        BackendHttps::configure(config);
        config.threads = 1;
        config.maxConnections = 3;
        config.limits.requestTimeout = 60s;
    }
};

// A client silent since its connection is idle, and gives way before a keep-alive one idle since
// later; a client inside its handshake is not cut.
TEST_F(BackendHttpsCapped, ANewClientTakesThePlaceOfTheLongestIdleNotOfAHandshakeUnderWay) {
    RawConnection halfHandshake(server().boundPort());
    ASSERT_TRUE(halfHandshake.send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)));
    RawConnection silent(server().boundPort());
    ASSERT_TRUE(silent.connected());
    auto kept = connect();
    ASSERT_TRUE(answers(*kept)) << kept->failure();

    auto first = connect();
    EXPECT_TRUE(answers(*first)) << first->failure();
    EXPECT_TRUE(silent.endsWithin(10s)) << "the silent connection was not closed";
    auto second = connect();
    EXPECT_TRUE(answers(*second)) << second->failure();
    EXPECT_TRUE(kept->endsWithin(10s)) << "the keep-alive connection was not closed";
    EXPECT_FALSE(halfHandshake.ended()) << "a handshake under way was cut";
    EXPECT_TRUE(answers(*first)) << "the newest idle was closed";
}

// The real program with a certificate of the test: SIGHUP reads the files again.
class BackendHttpsProcess : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(test::demoDatabaseTemplate(), db_); }

    // Waits until the server's log holds `text` `times` times.
    static bool logSays(ServerProcess& server, const std::string& text, int times) {
        for (int i = 0; i < 500; ++i) {
            const std::string log = server.errors();
            int seen = 0;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++seen;
            if (seen >= times) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    TempDir dir_;
    fs::path db_ = dir_.path() / "zalt.db";
    CertificateFiles files_;
};

TEST_F(BackendHttpsProcess, SighupServesAGoodNewPairToNewHandshakesAndKeepsTheLastGoodOne) {
    ServerProcess server(db_, files_.options());
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    EXPECT_THAT(server.errors(), HasSubstr("escutando em https://127.0.0.1:"));

    TlsConnection before(port, files_.trusted());
    ASSERT_TRUE(before.handshakeDone()) << before.failure();
    EXPECT_EQ(before.presentedCertificate(), files_.served.certificate);
    const auto login = before.get(kLogin);
    ASSERT_TRUE(login);
    const std::string cookie = test::sessionCookieOf(*login);
    const std::string read = "comando=sel_dados_empresa&Id_Etb_Zalt=100&ServerName=" +
                             attributeOf(login->body, "USUARIO", "SERVERNAME");

    const PemPair renewed = files_.authority.issue();
    files_.install(renewed);
    server.signal(SIGHUP);
    ASSERT_TRUE(logSays(server, "HTTPS com o certificado", 2)) << server.errors();

    TlsConnection after(port, files_.trusted());
    ASSERT_TRUE(after.handshakeDone()) << after.failure();
    EXPECT_EQ(after.presentedCertificate(), renewed.certificate);
    const auto sameSession = after.get(read, cookie);
    ASSERT_TRUE(sameSession);
    EXPECT_EQ(attributeOf(sameSession->body, "z:row", "ID_ETB_ZALT"), "100") << sameSession->body;
    const auto onTheOldConnection = before.get(read, cookie);
    ASSERT_TRUE(onTheOldConnection);
    EXPECT_EQ(onTheOldConnection->body, sameSession->body);

    // A key that is not the certificate's: refused, and the renewed pair stays.
    writeTextFile(files_.key, files_.authority.issue().key);
    server.signal(SIGHUP);
    ASSERT_TRUE(logSays(server,
                        "AVISO certificado novo recusado, o anterior continua em uso: a chave " +
                            files_.key.string() + " não é a do certificado",
                        1))
        << server.errors();
    TlsConnection stillRenewed(port, files_.trusted());
    ASSERT_TRUE(stillRenewed.handshakeDone()) << stillRenewed.failure();
    EXPECT_EQ(stillRenewed.presentedCertificate(), renewed.certificate);

    // A chain with an intermediate the library refuses: the same.
    installChain(files_, {.name = "Intermediária SHA-1", .sha1Signature = true}, ChainOrder::LeafFirst);
    server.signal(SIGHUP);
    ASSERT_TRUE(logSays(server,
                        "AVISO certificado novo recusado, o anterior continua em uso: o certificado CN = "
                        "Intermediária SHA-1 da cadeia em " +
                            files_.certificate.string() + " foi recusado",
                        1))
        << server.errors();
    TlsConnection afterChain(port, files_.trusted());
    ASSERT_TRUE(afterChain.handshakeDone()) << afterChain.failure();
    EXPECT_EQ(afterChain.presentedCertificate(), renewed.certificate);
}

// A server that stops says close_notify on the connections it still holds.
TEST_F(BackendHttpsProcess, StopEndsOpenConnectionsWithCloseNotify) {
    ServerProcess server(db_, files_.options());
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << server.errors();
    TlsConnection client(port, files_.trusted());
    ASSERT_TRUE(client.handshakeDone()) << client.failure();
    ASSERT_TRUE(client.get("comando=VERSAO_ZALT_EMISSAO&Versao=01/01/2009"));
    server.signal(SIGTERM);
    EXPECT_TRUE(client.endsWithin(20s));
    EXPECT_TRUE(client.closedCleanly()) << "the stream was cut without close_notify";
}

struct StartCase {
    const char* name;
    // Writes what the case needs into the folder and gives the server's options.
    std::function<std::vector<std::string>(CertificateFiles&)> options;
    // What the server says: a refusal (exit 1, nothing listened) or its start-up.
    std::vector<std::string> says;
    bool starts = false;
    bool withoutBindPrivilege = false; // run without the right to listen below port 1024
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> with(std::vector<std::string> options, std::vector<std::string> more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// A port of 127.0.0.1 that this process listens on until it ends.
int portInUse() {
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return -1;
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

const std::string kPlainRisk =
    "com HTTP sem criptografia: as senhas e as sessões passariam em claro pela rede.";

const StartCase kStartCases[] = {
    {"CertificateMissing",
     [](CertificateFiles& f) {
         return std::vector<std::string>{"--tls-cert", (f.dir.path() / "nada.pem").string(), "--tls-key",
                                         f.key.string()};
     },
     {"não foi possível ler o certificado ", "nada.pem: No such file or directory"}},
    {"KeyUnreadable",
     [](CertificateFiles& f) {
         return std::vector<std::string>{"--tls-cert", f.certificate.string(), "--tls-key",
                                         f.dir.path().string()};
     },
     {"não foi possível ler a chave ", ": Is a directory"}},
    {"CertificateNotPem",
     [](CertificateFiles& f) {
         writeTextFile(f.certificate, "isto não é um certificado\n");
         return f.options();
     },
     {"servidor.pem não contém um certificado PEM"}},
    {"KeyNotPem",
     [](CertificateFiles& f) {
         writeTextFile(f.key, f.served.certificate); // a certificate where the key should be
         return f.options();
     },
     {"servidor.key não contém uma chave privada PEM sem senha"}},
    {"KeyOfAnotherCertificate",
     [](CertificateFiles& f) {
         writeTextFile(f.key, f.authority.issue().key);
         return f.options();
     },
     {"servidor.key não é a do certificado ", "servidor.pem"}},
    {"CertificateExpired",
     [](CertificateFiles& f) {
         f.install(
             f.authority.issue({.validFrom = -std::chrono::hours(48), .validUntil = -std::chrono::hours(1)}));
         return f.options();
     },
     {"o certificado ", "servidor.pem expirou em "}},
    {"ChainWithAnIntermediateSignedWithSha1",
     [](CertificateFiles& f) {
         installChain(f, {.name = "Intermediária SHA-1", .sha1Signature = true}, ChainOrder::LeafFirst);
         return f.options();
     },
     {"o certificado CN = Intermediária SHA-1 da cadeia em ", "servidor.pem foi recusado: ca md too weak"}},
    {"ChainWithAnRsa1024Intermediate",
     [](CertificateFiles& f) {
         installChain(f, {.name = "Intermediária RSA-1024", .rsaBits = 1024}, ChainOrder::LeafFirst);
         return f.options();
     },
     {"o certificado CN = Intermediária RSA-1024 da cadeia em ",
      "servidor.pem foi recusado: ca key too small"}},
    {"ChainInTheWrongOrder",
     [](CertificateFiles& f) {
         installChain(f, {}, ChainOrder::IntermediateFirst);
         return f.options();
     },
     {"a cadeia em ", "servidor.pem está fora de ordem: o certificado do servidor (CN = 127.0.0.1) é o 2º"}},
    {"ChainInOrder",
     [](CertificateFiles& f) {
         installChain(f, {}, ChainOrder::LeafFirst);
         return f.options();
     },
     {"escutando em https://127.0.0.1:"},
     true},
    {"CertificateWithoutKey",
     [](CertificateFiles& f) {
         return std::vector<std::string>{"--tls-cert", f.certificate.string()};
     },
     {"--tls-cert foi dado sem --tls-key"}},
    {"KeyWithoutCertificate",
     [](CertificateFiles& f) {
         return std::vector<std::string>{"--tls-key", f.key.string()};
     },
     {"--tls-key foi dado sem --tls-cert"}},
    {"PlainHttpOffTheLoopback",
     [](CertificateFiles&) {
         return std::vector<std::string>{"--listen", "0.0.0.0"};
     },
     {"recusado escutar em 0.0.0.0 " + kPlainRisk, "--tls-cert e --tls-key",
      "proxy nesta mesma máquina, deixe o --listen de fora: o servidor escuta em 127.0.0.1", "--plain-http"}},
    {"TrustedProxyNotAnAddress",
     [](CertificateFiles& f) {
         return with(f.options(), {"--trusted-proxy", "proxy.exemplo"});
     },
     {"endereço inválido do proxy confiável: proxy.exemplo"}},
    {"PlainHttpOffTheLoopbackWhenAsked",
     [](CertificateFiles&) {
         return std::vector<std::string>{"--listen", "0.0.0.0", "--plain-http"};
     },
     {"escutando em http://", "(todos os endereços desta máquina: ", "127.0.0.1"},
     true},
    {"PlainHttpOnTheLoopback",
     [](CertificateFiles&) {
         return std::vector<std::string>{"--listen", "localhost"};
     },
     {"escutando em http://localhost:"},
     true},
    {"HttpsOffTheLoopback",
     [](CertificateFiles& f) {
         return with(f.options(), {"--listen", "0.0.0.0"});
     },
     {"escutando em https://", "(todos os endereços desta máquina: ", "127.0.0.1",
      "nas estações, use no url o nome de host que o certificado traz"},
     true},
    {"CertificateEndingWithin30Days",
     [](CertificateFiles& f) {
         f.install(f.authority.issue({.validUntil = std::chrono::hours(24 * 10)}));
         return f.options();
     },
     {"AVISO o certificado ", "servidor.pem expira em ", "(em 9 dias)", "escutando em https://127.0.0.1:"},
     true},
    {"PortInUse",
     [](CertificateFiles& f) {
         return with(f.options(), {"--port", std::to_string(portInUse())});
     },
     {"não foi possível escutar em 127.0.0.1:", ": Address already in use", "já escuta nesta porta"}},
    {"AddressNotOnThisMachine",
     [](CertificateFiles& f) {
         return with(f.options(), {"--listen", "192.0.2.1"}); // TEST-NET-1, on no interface
     },
     {"não foi possível escutar em 192.0.2.1:0: Cannot assign requested address",
      "não é de nenhuma interface desta máquina"}},
    {"PortBelow1024WithoutTheCapability",
     [](CertificateFiles& f) {
         return with(f.options(), {"--port", "443"});
     },
     {"não foi possível escutar em 127.0.0.1:443: Permission denied", "1024 ou acima",
      "CAP_NET_BIND_SERVICE"},
     false,
     true},
};

class BackendHttpsStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(BackendHttpsStart, RefusesWithPathAndReasonOrStarts) {
    const StartCase& c = GetParam();
    TempDir dir;
    CertificateFiles files;
    std::vector<std::string> launcher;
    if (c.withoutBindPrivilege) {
        std::ifstream unprivileged("/proc/sys/net/ipv4/ip_unprivileged_port_start");
        int from = 1024;
        unprivileged >> from;
        if (from <= 443) GTEST_SKIP() << "every user may listen from port " << from << " on this machine";
        // Root keeps its other rights, without CAP_NET_BIND_SERVICE.
        if (geteuid() == 0) launcher = {"setpriv", "--bounding-set=-net_bind_service", "--"};
    }
    const std::filesystem::path folder = dir.path() / "banco"; // --create makes it with the database
    ServerProcess server(folder / "zalt.db", with({"--create"}, c.options(files)), launcher);
    if (c.starts) {
        ASSERT_GT(server.waitForPort(), 0) << server.errors();
        server.stop();
        EXPECT_TRUE(std::filesystem::exists(folder / "zalt.db"));
    } else {
        EXPECT_EQ(server.waitForExit(), 1) << server.errors();
        EXPECT_THAT(server.errors(), ::testing::Not(HasSubstr("escutando"))) << server.errors();
        EXPECT_FALSE(std::filesystem::exists(folder)) << "a refused start left its database behind";
    }
    for (const std::string& text : c.says)
        EXPECT_THAT(server.errors(), HasSubstr(text));
    // 0.0.0.0 is no address a workstation can use.
    EXPECT_THAT(server.errors(), ::testing::Not(HasSubstr("://0.0.0.0")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BackendHttpsStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zalt::backend
