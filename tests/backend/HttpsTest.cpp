// HTTPS served by the server itself: a login, a kept read and sessions over TLS, resumption, what is
// not TLS or too old refused without harm to other clients, handshakes that never finish closed in
// time, the certificate read again on SIGHUP, and the start refused for each bad certificate, key
// or address, leaving no database behind; on a wildcard address, the machine's own in the start-up line.

#include "BackendServerFixture.h"
#include "ServerProcess.h"
#include "TlsTestClient.h"

#include "support/TestCertificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <pugixml.hpp>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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
    };
    std::string noise(512, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 37 + 11);
    const Case cases[] = {
        {"plain HTTP", "GET /Zuvurazev/ZaltEmissao.asp?" + kLogin + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        {"random bytes", noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw(server().boundPort());
        ASSERT_TRUE(raw.send(c.bytes));
        EXPECT_FALSE(raw.readReply(5s)) << "an HTTP reply came";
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

// OpenSSL writes the socket itself: a reply written to a client that has gone must fail that write
// alone, not end the process with SIGPIPE.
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
}

struct StartCase {
    const char* name;
    // Writes what the case needs into the folder and gives the server's options.
    std::function<std::vector<std::string>(CertificateFiles&)> options;
    // What the server says: a refusal (exit 1, nothing listened) or its start-up.
    std::vector<std::string> says;
    bool starts = false;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> with(std::vector<std::string> options, std::vector<std::string> more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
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
     {"recusado escutar em 0.0.0.0 " + kPlainRisk, "--tls-cert e --tls-key", "--plain-http"}},
    {"AddressNotOfThisMachine", // TEST-NET-1: on no interface here
     [](CertificateFiles& f) {
         return with(f.options(), {"--listen", "192.0.2.1"});
     },
     {"não foi possível escutar em 192.0.2.1:"}},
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
};

class BackendHttpsStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(BackendHttpsStart, RefusesWithPathAndReasonOrStarts) {
    const StartCase& c = GetParam();
    TempDir dir;
    CertificateFiles files;
    const std::filesystem::path folder = dir.path() / "banco"; // --create makes it with the database
    ServerProcess server(folder / "zalt.db", with({"--create"}, c.options(files)));
    if (c.starts) {
        ASSERT_GT(server.waitForPort(), 0) << server.errors();
        server.stop();
        EXPECT_TRUE(std::filesystem::exists(folder / "zalt.db"));
    } else {
        EXPECT_EQ(server.waitForExit(20s), 1) << server.errors();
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
