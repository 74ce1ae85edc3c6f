// The gateway with the real libcurl transport against an HTTP server on 127.0.0.1.
#include "platform/CurlTransport.h"
#include "server/Gateway.h"
#include "server/RequestUrl.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedTransport.h"
#include "support/TestCertificates.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zalt {
namespace {

using namespace std::chrono_literals;
using test::RecordingMessageBoxes;
using test::ScriptedTransport;

const QString kFailure = falhaInternet(QStringLiteral("0009"));
const QString kFailureTitle = QStringLiteral("ZaltEMISSAO - ERRO INESPERADO");

// Limits that only keep a broken exchange from hanging a test: far beyond what an exchange on
// 127.0.0.1 takes (a TLS handshake included), however slow the build or busy the host.
const TransportSettings kSafetyLimits{30000, 60000, {}};
// Upper bound for how long the handler waits for release() before sending a held answer; the wait
// ends sooner once released_ is set.
constexpr std::chrono::seconds kHeldAtMost{30};

// Scripted reply for one request; the defaults (HTTP 200 with a PRINCIPAL status document of "OK")
// are also what a request gets once the queue is empty.
struct Answer {
    int status = 200;
    std::string body = test::statusDocument("PRINCIPAL", "OK").toStdString();
    std::string setCookie;
    // Sent once the test calls release(), or after kHeldAtMost: a client that never gives up must
    // not hang the test.
    bool held = false;
};

// Builds an unheld Answer; aggregate initialisation leaves held false.
Answer answer(int status, std::string body, std::string setCookie = {}) {
    return {status, std::move(body), std::move(setCookie)};
}

// One record per request the endpoint received, taken before any answer is chosen, so a request
// whose client gave up is still recorded.
struct Seen {
    std::string target;     // path and query as sent
    httplib::Params params; // the values as the server decodes them
    std::string cookie;
    std::string cacheControl;
    int remotePort = 0;
    std::string requestId; // Idempotency-Key
};

// The endpoint on 127.0.0.1 and a free port. Answers in the order given (then "OK").
template <class ServerType = httplib::Server> class Endpoint {
public:
    template <class... Args> explicit Endpoint(Args&&... args) : server_(std::forward<Args>(args)...) {
        server_.set_tcp_nodelay(true);
        server_.Get("/Zuvurazev/ZaltEmissao.asp",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        Answer next;
                        {
                            // wait_for releases the mutex while it waits, so the test thread can
                            // still call answer(), release() or seen(). Once released_ is true it
                            // stays true, so every later held answer is sent at once.
                            std::unique_lock lock(mutex_);
                            seen_.push_back({req.target, req.params, req.get_header_value("Cookie"),
                                             req.get_header_value("Cache-Control"), req.remote_port,
                                             req.get_header_value("Idempotency-Key")});
                            // With nothing queued, next keeps the default 200 "OK" answer.
                            if (!answers_.empty()) {
                                next = answers_.front();
                                answers_.pop_front();
                            }
                            if (next.held)
                                releasedChanged_.wait_for(lock, kHeldAtMost, [this] { return released_; });
                        }
                        // The response is filled in outside the lock, from the copy taken above.
                        res.status = next.status;
                        if (!next.setCookie.empty()) res.set_header("Set-Cookie", next.setCookie);
                        res.set_content(next.body, "text/xml; charset=utf-8");
                    });
        // bind_to_any_port gives a negative value on failure, which running() then reports through
        // its port_ > 0 check.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    // Releasing first wakes any handler still waiting on a held answer, so stop() and join() do
    // not wait up to kHeldAtMost.
    ~Endpoint() {
        release(); // a held answer must not keep the server from stopping
        server_.stop();
        thread_.join();
    }
    void answer(Answer a) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(a));
    }
    // Sends the held answers.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        releasedChanged_.notify_all();
    }
    // Returns a copy taken under the lock, so the caller's vector does not change as further
    // requests arrive.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    bool running() { return port_ > 0 && server_.is_running(); }
    // The URL ends in '?', so tests append "comando=..." directly. Pass "https" for an endpoint
    // built on httplib::SSLServer.
    QString baseUrl(const char* scheme = "http") const {
        return QStringLiteral("%1://127.0.0.1:%2/Zuvurazev/ZaltEmissao.asp?")
            .arg(QLatin1String(scheme))
            .arg(port_);
    }

private:
    ServerType server_;
    int port_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::deque<Answer> answers_;
    std::vector<Seen> seen_;
};

// A port on 127.0.0.1 that nobody listens on.
int closedPort() {
    // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads which
    // one. Closing the socket leaves that port with no listener, so a connection to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Each test gets its own endpoint, transport and recorded boxes. All loads in one test share
// transport_, which is what lets the cookie and keep-alive checks below see state carried between
// requests.
class GatewayHttp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.running()); }

    // A new Gateway over the fixture's transport and boxes on each call; failure defaults to
    // kFailure, and an empty one is how tests ask for no box.
    bool load(const QString& url, ReplyDocument& doc, const QString& failure = kFailure) {
        return Gateway(transport_, boxes_).CarregaXML(url, doc, failure);
    }
    // A RequestUrl on the endpoint's base URL, starting with the key comando set to the given
    // command.
    RequestUrl request(const QString& command) const {
        return RequestUrl(server_.baseUrl(), QStringLiteral("comando"), command);
    }

    Endpoint<> server_;
    CurlTransport transport_{kSafetyLimits};
    RecordingMessageBoxes boxes_;
};

// Each value holds characters that have a meaning in a query (&, =, #, %, +, ?, /) or non-ASCII
// letters. The test passes only if the server decodes each value whole under its own key, with no
// stray keys split off.
TEST_F(GatewayHttp, ValuesWithQueryCharactersArriveWholeUnderTheirOwnKeys) {
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("sSenha"), QStringLiteral("a&b=c")},
        {QStringLiteral("sObs"), QStringLiteral("nº #1 de 100%")},
        {QStringLiteral("sConta"), QStringLiteral("1+1 = 2")},
        {QStringLiteral("sNome"), QStringLiteral("João da Silva")},
        {QStringLiteral("sTexto"), QStringLiteral("a\"b<c>{d}|e\\f^g`h[i]j?k/l'm;n:o@p$q,r!s*t(u)v~w")},
        {QStringLiteral("sVazio"), QString()},
    };
    RequestUrl url = request(QStringLiteral("LOGIN"));
    for (const auto& [key, value] : values)
        url.add(key, value);
    url.add(QStringLiteral("nId_Pes_Usu"), 15).serverName(QStringLiteral("SRV01"));

    ReplyDocument doc;
    ASSERT_TRUE(load(url, doc));
    EXPECT_TRUE(boxes_.empty());

    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 1u);
    const httplib::Params& params = seen[0].params;
    // 6 values plus comando, nId_Pes_Usu and ServerName gives 9; sVazio with an empty value must
    // still arrive as its own key.
    EXPECT_EQ(params.size(), values.size() + 3); // comando, nId_Pes_Usu, ServerName: no key added
    for (const auto& [key, value] : values) {
        ASSERT_EQ(params.count(key.toStdString()), 1u) << key.toStdString();
        EXPECT_EQ(params.find(key.toStdString())->second, value.toStdString()) << key.toStdString();
    }
    EXPECT_EQ(params.find("nId_Pes_Usu")->second, "15");
    // Reads the keys from the raw target, so the order is the one actually sent, not the decoded
    // map's.
    const QStringList order = ScriptedTransport::keysOf(QString::fromStdString(seen[0].target));
    EXPECT_EQ(order, (QStringList{"comando", "sSenha", "sObs", "sConta", "sNome", "sTexto", "sVazio",
                                  "nId_Pes_Usu", "ServerName"}));
    EXPECT_EQ(seen[0].cacheControl, "no-cache");
}

// A status text other than "OK" is still a well-formed reply: the load succeeds, no box is shown,
// and the caller reads the text from doc.status().
TEST_F(GatewayHttp, ServerMessageAsStatusIsAWellLoadedReply) {
    server_.answer(
        answer(200, test::statusDocument("PRINCIPAL", "Usuário sem direito à transação").toStdString()));
    ReplyDocument doc;
    EXPECT_TRUE(load(request(QStringLiteral("verifica_direito_acesso")), doc));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(doc.status(), QStringLiteral("Usuário sem direito à transação"));
}

// Covers an HTML page with HTTP 200, valid XML with HTTP 500, a 404, and an empty 200 body. Each
// fails the same way: one critical box with the caller's text and the document emptied.
TEST_F(GatewayHttp, BadRepliesFailWithTheCallersText) {
    const std::vector<Answer> bad = {
        answer(200, "<html><body>Erro no servidor"),
        answer(500, test::statusDocument("PRINCIPAL", "OK").toStdString()),
        answer(404, "<erro/>"),
        answer(200, ""),
    };
    for (const Answer& reply : bad) {
        SCOPED_TRACE(reply.status);
        boxes_.clear();
        // Queued just before its load, so each request takes exactly this answer.
        server_.answer(reply);
        ReplyDocument doc;
        EXPECT_FALSE(load(request(QStringLiteral("sel_filiais")), doc));
        EXPECT_TRUE(doc.isEmpty());
        ASSERT_EQ(boxes_.count(), 1);
        EXPECT_EQ(boxes_.last().text, kFailure);
        EXPECT_EQ(boxes_.last().title, kFailureTitle);
        EXPECT_EQ(boxes_.last().icon, MsgIcon::Critical);
    }
    // The same failure without a text shows nothing.
    boxes_.clear();
    // The HTML-page answer again, this time with an empty failure text.
    server_.answer(bad.front());
    ReplyDocument doc;
    EXPECT_FALSE(load(request(QStringLiteral("sel_filiais")), doc, QString()));
    EXPECT_TRUE(boxes_.empty());
}

// The URL points at closedPort(), so the transport gets a refused connection and no HTTP reply at
// all.
TEST_F(GatewayHttp, RefusedConnectionFailsWithTheCallersText) {
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/Zuvurazev/ZaltEmissao.asp?comando=LOGIN").arg(closedPort());
    ReplyDocument doc;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load(url, doc));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // only a TLS failure says more, on stderr
    EXPECT_TRUE(doc.isEmpty());
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.last().text, kFailure);
    EXPECT_EQ(boxes_.last().title, kFailureTitle);
    EXPECT_EQ(boxes_.last().icon, MsgIcon::Critical);

    boxes_.clear();
    EXPECT_FALSE(load(url, doc, QString()));
    EXPECT_TRUE(boxes_.empty());
}

// The first reply sets a cookie with attributes. The second request must send back only
// "name=value", and over the same TCP connection, as the equal client ports show.
TEST_F(GatewayHttp, SessionCookieGoesBackOnTheSameConnection) {
    server_.answer(answer(200, test::statusDocument("PRINCIPAL", "OK").toStdString(),
                          "ZSESSAO=abc123; Path=/; HttpOnly"));
    ReplyDocument doc;
    ASSERT_TRUE(load(request(QStringLiteral("LOGIN")), doc));
    ASSERT_TRUE(load(request(QStringLiteral("sel_dados_empresa")), doc));

    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].cookie, "");
    EXPECT_EQ(seen[1].cookie, "ZSESSAO=abc123");
    EXPECT_EQ(seen[1].remotePort, seen[0].remotePort); // the connection was kept alive
}

// The server lost the session: its refusal, a LOGIN again that sets a new cookie, and the same
// request once more, which carries the new cookie; the caller gets that second reply.
TEST_F(GatewayHttp, ALoginAgainGivesTheRequestSentOnceMoreTheNewSessionCookie) {
    // Queued in order: the first LOGIN sets the old cookie, sp_can_nf is refused with
    // kSessaoRecusada, the renewal's LOGIN sets the new cookie, and the resent sp_can_nf gets a
    // one-row recordset.
    const std::string ok = test::statusDocument("PRINCIPAL", "OK").toStdString();
    server_.answer(answer(200, ok, "ZSESSAO=antiga; Path=/; HttpOnly"));
    server_.answer(answer(200, test::statusDocument("PRINCIPAL", kSessaoRecusada).toStdString()));
    server_.answer(answer(200, ok, "ZSESSAO=nova; Path=/; HttpOnly"));
    server_.answer(
        answer(200, test::recordset({{{QStringLiteral("SG_FIL"), QStringLiteral("MTZ")}}}).toStdString()));
    Gateway gateway(transport_, boxes_);
    ReplyDocument doc;
    ASSERT_TRUE(gateway.CarregaXML(request(QStringLiteral("LOGIN")), doc, kFailure));
    // The renewal loads LOGIN through the Load it is handed. It reports Renewed only when that
    // load succeeded and the status is "OK", otherwise Refused.
    gateway.setSessionRenewal([this](const Gateway::Load& carrega) {
        ReplyDocument login;
        return carrega(request(QStringLiteral("LOGIN")), login, kFailure) &&
                       login.status() == QLatin1String("OK")
                   ? Gateway::Renewal::Renewed
                   : Gateway::Renewal::Refused;
    });

    ASSERT_TRUE(gateway.CarregaXML(request(QStringLiteral("sp_can_nf")), doc, kFailure));
    EXPECT_EQ(doc.recordsetRows().size(), 1u);
    EXPECT_TRUE(boxes_.empty());
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].cookie, "ZSESSAO=antiga");
    EXPECT_EQ(seen[2].params.find("comando")->second, "LOGIN");
    // The same target means the refused request was sent again unchanged, with its query included.
    EXPECT_EQ(seen[3].target, seen[1].target);
    EXPECT_EQ(seen[3].cookie, "ZSESSAO=nova");
    // The write's request id, a quoted lower-case UUID, went with it both times; none with the rest.
    EXPECT_THAT(seen[1].requestId, ::testing::MatchesRegex("\"[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\""));
    EXPECT_EQ(seen[3].requestId, seen[1].requestId);
    EXPECT_EQ(seen[0].requestId, "");
    EXPECT_EQ(seen[2].requestId, "");
}

// A 503 keeps its status and body but is not ok and carries an error text. The second answer is
// held, so the short-limited transport gives up before it comes.
TEST(PlatformCurlTransport, ReportsStatusBodyAndTimeOut) {
    Endpoint<> server;
    ASSERT_TRUE(server.running());
    server.answer(answer(503, "ocupado"));
    // Designated initialisers: status stays at the default 200.
    server.answer({.body = "<ok/>", .held = true});

    CurlTransport transport(kSafetyLimits);
    const HttpReply busy = test::getUrl(transport, server.baseUrl() + QStringLiteral("comando=X"));
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, QByteArray("ocupado"));
    EXPECT_FALSE(busy.error.isEmpty());

    // Slower than the total time allowed: no reply, even though one comes once the client gave up.
    CurlTransport impatient(TransportSettings{1000, 300, {}});
    const HttpReply late = test::getUrl(impatient, server.baseUrl() + QStringLiteral("comando=Y"));
    // Called only after the impatient client has returned, so the late answer cannot reach it. It
    // also lets the handler finish instead of waiting out kHeldAtMost.
    server.release();
    EXPECT_FALSE(late.ok);
    EXPECT_TRUE(late.body.isEmpty());
    EXPECT_FALSE(late.error.isEmpty());
}

// What the `ca` setting names in the HTTPS cases below.
enum class CaFile { None, TheAuthority, AnotherAuthority, Missing, Folder, KeyOnly, DamagedBlock };

// One TLS case: the server certificate to issue, which CA file to configure, and the text expected
// on stderr.
struct HttpsCase {
    const char* name;
    test::CertificateRequest certificate; // of the server, signed by the test's authority
    CaFile ca;
    std::string reason; // in the line on stderr; empty: the request is served
};

// The real transport against a TLS endpoint on 127.0.0.1, through the gateway: a refused
// certificate gives the window's failure text, sends nothing, and says why on stderr.
TEST(PlatformCurlTransport, HttpsCertificateIsVerifiedWithTheCaFile) {
    // Only authority issues server certificates; another stands in as a valid but unrelated
    // authority for the CA file.
    const test::TestAuthority authority;
    const test::TestAuthority another("Outra autoridade");
    test::CertificateRequest otherHost;
    otherHost.commonName = "outro.exemplo";
    otherHost.dnsNames = {"outro.exemplo"};
    otherHost.ipAddresses = {"10.0.0.9"};
    test::CertificateRequest expired;
    // Offsets relative to now: the certificate was valid from 48 h to 24 h ago, so it has already
    // expired.
    expired.validFrom = -std::chrono::hours(48);
    expired.validUntil = -std::chrono::hours(24);
    const std::string unknownAuthority =
        "falhou: o certificado do servidor foi emitido por uma autoridade certificadora que esta estação não "
        "reconhece. ";
    const std::vector<HttpsCase> cases = {
        {"authority in ca", {}, CaFile::TheAuthority, ""},
        {"no ca", {}, CaFile::None, unknownAuthority},
        {"another authority in ca", {}, CaFile::AnotherAuthority, unknownAuthority},
        {"certificate for another host", otherHost, CaFile::TheAuthority,
         "falhou: o certificado do servidor não vale para o nome 127.0.0.1 do url. "},
        {"expired certificate", expired, CaFile::TheAuthority, "falhou: o certificado do servidor expirou. "},
        {"missing ca", {}, CaFile::Missing, "nao-existe.pem não existe. "},
        {"ca that is a folder", {}, CaFile::Folder, " é uma pasta, não um arquivo. "},
        {"ca without a certificate", {}, CaFile::KeyOnly, "so-chave.pem não contém nenhum certificado PEM. "},
        {"ca with a damaged block",
         {},
         CaFile::DamagedBlock,
         "danificado.pem tem um certificado danificado. "},
    };
    // Where the `ca` setting was read: named, with the setting, in every reason.
    const QString settingsFile = QStringLiteral("/etc/zaltemissao/estacao 3.ini");
    // The directory and every file written into it are removed when tmp goes out of scope at the
    // end of the test.
    QTemporaryDir tmp;
    const auto file = [&tmp](const char* name) { return tmp.filePath(QLatin1String(name)).toStdString(); };
    const auto written = [&file](const char* name, const std::string& text) {
        test::writeTextFile(file(name), text);
        return file(name);
    };
    // Maps each CaFile kind to the path given as the ca setting. None gives an empty path, which
    // stands for the system authorities (see caNow below). Missing names a file never written,
    // Folder names the temporary directory itself, and KeyOnly writes only the server's private
    // key.
    const auto caFile = [&](CaFile kind, const test::PemPair& identity) -> std::string {
        switch (kind) {
        case CaFile::None:
            return {};
        case CaFile::TheAuthority:
            return written("ac.pem", authority.certificatePem());
        case CaFile::AnotherAuthority:
            return written("outra-ac.pem", another.certificatePem());
        case CaFile::Missing:
            return file("nao-existe.pem");
        case CaFile::Folder:
            return tmp.path().toStdString();
        case CaFile::KeyOnly:
            return written("so-chave.pem", identity.key);
        case CaFile::DamagedBlock: // a good authority, then a block that is no certificate
            return written("danificado.pem", authority.certificatePem() + "-----BEGIN CERTIFICATE-----\n"
                                                                          "bm90IGEgY2VydGlmaWNhdGU=\n"
                                                                          "-----END CERTIFICATE-----\n");
        }
        // Reached only if kind holds a value outside the enumerators.
        return {};
    };
    // The same two paths are reused and rewritten in each case before that case's server reads
    // them.
    const std::string certPath = file("servidor.crt"), keyPath = file("servidor.key");

    for (const HttpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh certificate is issued for every case, since each case asks for different names
        // or validity.
        const test::PemPair identity = authority.issue(c.certificate);
        test::writeTextFile(certPath, identity.certificate);
        test::writeTextFile(keyPath, identity.key);
        // A new TLS endpoint for each case, loaded with the files just written; its destructor
        // stops it at the end of the iteration.
        Endpoint<httplib::SSLServer> server(certPath.c_str(), keyPath.c_str());
        ASSERT_TRUE(server.running());

        // Starts from the safety limits and adds only the CA file and the settings file named in
        // the message.
        TransportSettings settings = kSafetyLimits;
        settings.caFile = QString::fromStdString(caFile(c.ca, identity));
        settings.settingsFile = settingsFile;
        CurlTransport transport(settings);
        RecordingMessageBoxes boxes;
        ReplyDocument doc;
        testing::internal::CaptureStderr();
        const bool loaded =
            Gateway(transport, boxes)
                .CarregaXML(server.baseUrl("https") + QStringLiteral("comando=LOGIN"), doc, kFailure);
        const std::string log = testing::internal::GetCapturedStderr();

        if (c.reason.empty()) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(server.seen().size(), 1u);
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, kFailure);
        EXPECT_TRUE(server.seen().empty()); // nothing was sent over a connection not trusted
        const std::string line = "zaltemissao: conexão segura com " +
                                 server.baseUrl("https").section(QLatin1Char('/'), 0, 2).toStdString() +
                                 " falhou: ";
        // rfind with position 0 returns 0 only when the log starts with line.
        EXPECT_EQ(log.rfind(line, 0), 0u) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        // The ca value as the message shows it: the configured path, or the wording for an empty
        // setting.
        const std::string caNow =
            settings.caFile.isEmpty() ? "vazio: só as autoridades do sistema" : settings.caFile.toStdString();
        EXPECT_NE(log.find("Confira a configuração ca da seção [servidor] (" + caNow +
                           ") no arquivo de configurações " + settingsFile.toStdString() + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log; // one line
    }
}

} // namespace
} // namespace zalt
