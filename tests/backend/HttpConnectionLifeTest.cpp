// A connection's life from outside, on HttpService itself, plain and HTTPS, with a handler that can
// hold its event loop busy (as a long command, or a thread the system does not run for a while): a
// request that arrives on a connection closed to make room at the cap runs only if it is answered;
// the request and write time limits close their connection even when they pass while its loop is
// busy and its bytes are waiting; at a small cap, under a churn of silent connections, a client whose
// hello or request has arrived is served every time, and the real program's descriptors stay within
// the cap.

#include "BackendServerFixture.h"
#include "RawHttpClient.h"
#include "ServerProcess.h"
#include "TlsTestClient.h"
#include "support/ResidentMemory.h"
#include "support/UnderSanitizer.h"

#include "http/HttpService.h"
#include "http/TlsIdentity.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zalt::backend::test {
namespace {

using namespace std::chrono_literals;
using zalt::test::residentKiB;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A server certificate of a test authority, loaded once per program.
struct TestIdentity {
    TempDir dir;
    zalt::test::TestAuthority authority;
    TlsFiles files{dir.path() / "servidor.pem", dir.path() / "servidor.key"};
    std::shared_ptr<TlsIdentity> identity;
    TestIdentity() {
        const zalt::test::PemPair pair = authority.issue();
        zalt::test::writeTextFile(files.certificate, pair.certificate);
        zalt::test::writeTextFile(files.key, pair.key);
        identity = TlsIdentity::load(files);
    }
};
const TestIdentity& testIdentity() {
    static const TestIdentity identity;
    return identity;
}

std::string request(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: a\r\n\r\n";
}
// A request whose head has not all arrived: its connection is inside a request, never idle.
const std::string kHalfRequest = "GET /quem HTTP/1.1\r\nHost: a\r\n";

// Limits far beyond every test here: only the one a test shortens can end a connection.
HttpLimits farLimits() {
    HttpLimits limits;
    limits.requestTimeout = 60s;
    limits.idleTimeout = 60s;
    limits.writeTimeout = 60s;
    return limits;
}

// The body of /grande: more than a client of these tests ever reads.
const std::shared_ptr<const std::string>& largeBody() {
    static const auto body = std::make_shared<const std::string>(32u << 20, 'z');
    return body;
}

// HttpService itself, plain or HTTPS, every request on the event loop that read it, answering
//   /quem     the loop it ran on, as the server spreads connections over its loops;
//   /segura/N after holding its loop N ms;
//   /c        a command with an effect, counted in ran();
//   /grande   largeBody().
class LoopService {
public:
    LoopService(bool tls, HttpLimits limits, unsigned loops, std::size_t cap)
        : tls_(tls), service_(
                         limits, {loops, 1}, [this](HttpExchange& ex) { answer(ex); },
                         [](const HttpExchange&) { return Placement::Loop; }) {
        if (tls) service_.useTls(testIdentity().identity);
        service_.limitConnections(cap);
        port_ = service_.bind("127.0.0.1", 0);
        service_.start();
    }

    HttpService& http() { return service_; }
    bool tls() const { return tls_; }
    int port() const { return port_; }
    int ran() const { return ran_.load(); }
    int holdsBegun() const { return holdsBegun_.load(); }

private:
    void answer(HttpExchange& ex) {
        const std::string target(ex.target);
        ex.contentType = "text/plain";
        if (target == "/quem") {
            std::ostringstream loop;
            loop << std::this_thread::get_id();
            ex.body = loop.str();
        } else if (target.starts_with("/segura/")) {
            ++holdsBegun_;
            std::this_thread::sleep_for(milliseconds(std::atoi(target.c_str() + 8)));
        } else if (target == "/c") {
            ++ran_;
            ex.body = "feito";
        } else if (target == "/grande") {
            ex.sharedBody = largeBody();
        } else {
            ex.status = 404;
        }
    }

    const bool tls_;
    int port_ = 0;
    std::atomic<int> ran_{0};
    std::atomic<int> holdsBegun_{0};
    HttpService service_; // last: its threads stop before the rest goes
};

// Options of a TLS client that trusts the test authority.
TlsClientOptions trustingTestIdentity(int receiveBuffer = 0) {
    TlsClientOptions options;
    options.authorityPem = testIdentity().authority.certificatePem();
    options.receiveBuffer = receiveBuffer;
    return options;
}

// A client of the service in its protocol; over HTTPS, connected with the handshake done.
// `firstRequest` leaves as early as a client can send it: plain, with the TCP handshake; over HTTPS,
// in the same write as the handshake's end, the ClientHello made before connecting and sent with the
// TCP handshake. Only the server can then be late to see what its client sent, however late the
// test's thread runs.
class Client {
public:
    explicit Client(const LoopService& service, int receiveBuffer = 0, const std::string& firstRequest = {}) {
        if (service.tls()) {
            TlsClientOptions options = trustingTestIdentity(receiveBuffer);
            options.sentWithHandshake = firstRequest;
            tls_ = std::make_unique<TlsConnection>(service.port(), options);
        } else {
            raw_ =
                std::make_unique<RawConnection>(service.port(), receiveBuffer, std::string(), firstRequest);
        }
    }

    bool ready() const { return tls_ ? tls_->handshakeDone() : raw_->connected(); }
    std::string failure() const {
        if (tls_) return tls_->handshakeDone() ? "" : "handshake: " + tls_->failure();
        return raw_->connected() ? "" : "connect";
    }
    bool send(std::string_view bytes) { return tls_ ? tls_->send(bytes) : raw_->send(bytes); }
    // Over HTTPS a TLS record per byte (one write of OpenSSL each), plain a TCP segment per byte.
    bool sendByteByByte(std::string_view bytes) {
        for (const char& byte : bytes)
            if (!send(std::string_view(&byte, 1))) return false;
        return true;
    }
    std::optional<RawReply> readReply(milliseconds within) {
        return tls_ ? tls_->readReply(within) : raw_->readReply(within);
    }
    // The body of a 200 reply to GET target, or none.
    std::optional<std::string> ask(const std::string& target) {
        if (!ready() || !send(request(target))) return std::nullopt;
        const auto reply = readReply(10s);
        if (!reply || reply->status != 200) return std::nullopt;
        return reply->body;
    }

private:
    std::unique_ptr<TlsConnection> tls_;
    std::unique_ptr<RawConnection> raw_;
};

// Polls a condition of the server's own progress until `deadline`.
template <class F> bool waitUntil(Clock::time_point deadline, F condition) {
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
}
template <class F> bool eventually(F condition) {
    return waitUntil(Clock::now() + 30s, condition);
}

milliseconds untilThen(Clock::time_point when) {
    return std::max(0ms, std::chrono::duration_cast<milliseconds>(when - Clock::now()));
}

// ---- a request on a connection closed to make room ----------------------------------------------

// Two loops and room for six connections. A victim and a holder share a loop, the other connections
// are inside a request. The holder's command holds the loop; meanwhile the victim's client sends a
// command, and a new client takes the place of the only idle connection, the victim. When the loop
// goes on, the command either runs and is answered, or does not run: a client that gets no reply on
// a kept connection sends its request again (libcurl does), and a write would run twice.
TEST(BackendConnectionLife, ARequestOnAConnectionClosedToMakeRoomRunsOnlyIfItIsAnswered) {
    constexpr std::size_t kCap = 6;
    constexpr int kRounds = 3;
    struct Case {
        const char* name;
        bool tls;
        bool firstLoop; // the victim on the loop of the first connection, or on another
    };
    const Case cases[] = {
        {"HTTPS, the first connection's loop", true, true},
        {"HTTPS, another loop", true, false},
        {"plain, the first connection's loop", false, true},
        {"plain, another loop", false, false},
    };
    for (const Case& c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            LoopService service(c.tls, farLimits(), 2, kCap);
            std::unique_ptr<Client> victim, holder;
            std::vector<std::unique_ptr<Client>> inRequest;
            std::string firstLoop;
            while (!holder && inRequest.size() + 2 < kCap) {
                auto client = std::make_unique<Client>(service);
                const auto loop = client->ask("/quem");
                ASSERT_TRUE(loop) << client->failure();
                if (firstLoop.empty()) firstLoop = *loop;
                if ((*loop == firstLoop) == c.firstLoop) {
                    (victim ? holder : victim) = std::move(client);
                } else {
                    ASSERT_TRUE(client->send(kHalfRequest));
                    inRequest.push_back(std::move(client));
                }
            }
            ASSERT_TRUE(holder) << "no two connections on the loop asked for";
            while (inRequest.size() + 2 < kCap) {
                inRequest.push_back(std::make_unique<Client>(service));
                ASSERT_TRUE(inRequest.back()->ready() && inRequest.back()->send(kHalfRequest))
                    << inRequest.back()->failure();
            }
            ASSERT_TRUE(eventually([&] {
                return service.http().openConnections() == kCap && service.http().idleConnections() == 2;
            })) << "the victim and the holder idle, the others inside a request";

            ASSERT_TRUE(holder->send(request("/segura/1000")));
            ASSERT_TRUE(eventually([&] { return service.holdsBegun() == 1; }));
            ASSERT_TRUE(victim->send(request("/c")));
            RawConnection newcomer(service.port());
            ASSERT_TRUE(newcomer.connected());

            const auto reply = victim->readReply(10s);
            const auto held = holder->readReply(10s);
            EXPECT_TRUE(held && held->status == 200) << "the holder was not answered";
            service.http().stop(); // every command that will ever run has run
            if (reply) {
                EXPECT_EQ(reply->status, 200);
                EXPECT_EQ(reply->body, "feito");
                EXPECT_EQ(service.ran(), 1);
            } else {
                EXPECT_EQ(service.ran(), 0) << "the command ran and its client got no reply";
            }
        }
}

// ---- time limits that pass while the loop is busy -----------------------------------------------

// One loop, whose holder holds it from just after the limit starts until past its end; meanwhile,
// for the request limit, the rest of a head (still incomplete, under 8 KiB) arrives in its last
// 100 ms one byte per TLS record (plain: per segment); for the write limit, the client reads its
// reply as fast as it comes, then stops before the loop goes on. The limit has passed when the loop
// goes on, with the connection's bytes waiting (records to read, room to write): it must still end
// the connection, within a margin far beyond what closing takes on a loaded machine, rather than
// leave it open for good.
TEST(BackendConnectionLife, ATimeLimitThatPassedWhileTheLoopWasBusyStillClosesItsConnection) {
    constexpr milliseconds kLimit = 1s;
    constexpr milliseconds kHeldPast = 300ms; // how long the loop stays held past the limit
    constexpr milliseconds kMargin = 3s;      // the connection is gone by the hold's end and this
    // A head that never ends: the rest of "GET" and a header, 6,000 bytes in all.
    const std::string headRest = [] {
        std::string head = "ET /quem HTTP/1.1\r\nHost: a\r\nX-Campo: ";
        return head + std::string(6000 - 1 - head.size(), 'a');
    }();
    struct Case {
        const char* name;
        bool tls;
        bool write; // the write limit; otherwise the request limit
    };
    const Case cases[] = {
        {"HTTPS request limit, a head in one-byte records", true, false},
        {"plain request limit, a head in one-byte segments", false, false},
        {"HTTPS write limit, a client that reads, then stops", true, true},
        {"plain write limit, a client that reads, then stops", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpLimits limits = farLimits();
        (c.write ? limits.writeTimeout : limits.requestTimeout) = kLimit;
        LoopService service(c.tls, limits, 1, 100);
        Client holder(service);
        ASSERT_TRUE(holder.ask("/quem")) << holder.failure();
        // A small receive buffer: what the client does not read stays in the server.
        Client client(service, c.write ? 64 * 1024 : 0);
        ASSERT_TRUE(client.ready()) << client.failure();
        ASSERT_TRUE(eventually([&] { return service.http().idleConnections() == 2; }));

        // The limit starts once the server has read the first byte of the head, or the request
        // whose reply it writes (the connection is no longer idle): before `started`.
        ASSERT_TRUE(client.send(c.write ? request("/grande") : "G"));
        ASSERT_TRUE(eventually([&] { return service.http().idleConnections() == 1; }));
        const auto started = Clock::now();
        const auto held = kLimit + kHeldPast;
        ASSERT_TRUE(holder.send(request("/segura/" + std::to_string(held.count()))));
        ASSERT_TRUE(eventually([&] { return service.holdsBegun() == 1; }));
        // The loop goes on by then, past the limit: later if a loaded host began the hold late.
        const auto goesOn = Clock::now() + held;
        if (c.write) {
            EXPECT_FALSE(client.readReply(untilThen(started + held - 100ms))) << "the whole reply came";
        } else {
            std::this_thread::sleep_until(started + kLimit - 100ms);
            client.sendByteByByte(headRest); // fails once the server has closed
        }

        EXPECT_TRUE(
            waitUntil(goesOn + kMargin, [&] { return service.http().openConnections() == 1; }))
            << "the connection is still open " << kMargin.count() << " ms after its limit and the hold";
    }
}

// ---- one client's share of its loop ------------------------------------------------------------

// One loop; a client that floods it with TLS 1.3 key updates (200,000 of them, 5 MB, made beforehand),
// asking the server to update its own keys too or not, and never reads. Beside it a neighbour asks a
// cheap request every 20 ms: each is answered within a second however the flood goes, the flood's
// connection is closed at the request limit (its bytes began a request that never comes), and the
// server's memory does not hold the answers it could not send (the flooder's small receive buffer
// is full at once).
TEST(BackendConnectionLife,
     AKeyUpdateFloodThatNeverReadsLeavesTheLoopToItsNeighbourAndIsClosedAtTheRequestLimit) {
    constexpr milliseconds kRequestLimit = 2s;
    constexpr milliseconds kMargin = 3s;
    // Under a sanitizer, where memory is not measured, fewer: making them is slower there.
    constexpr std::size_t kUpdates = zalt::test::kUnderSanitizer ? 40'000 : 200'000;
    for (const bool askServer : {true, false}) {
        SCOPED_TRACE(askServer ? "asking for the server's update" : "not asking");
        HttpLimits limits = farLimits();
        limits.requestTimeout = kRequestLimit;
        LoopService service(true, limits, 1, 0);
        Client neighbour(service);
        ASSERT_TRUE(neighbour.ask("/quem")) << neighbour.failure();
        TlsConnection flooder(service.port(), trustingTestIdentity(4096));
        ASSERT_TRUE(flooder.handshakeDone()) << flooder.failure();
        const std::string flood = flooder.keyUpdates(kUpdates, askServer);
        ASSERT_GT(flood.size(), kUpdates * 20);
        const std::size_t residentBefore = residentKiB();

        const auto began = Clock::now();
        std::thread flooding([&] { flooder.sendRaw(flood, 500ms); });
        milliseconds slowest{0};
        std::size_t residentPeak = residentBefore;
        bool answered = true; // every time, within a second
        while (Clock::now() < began + kRequestLimit + kMargin) {
            const auto asked = Clock::now();
            if (answered) answered = neighbour.send(request("/quem")) && neighbour.readReply(1s).has_value();
            slowest = std::max(slowest, std::chrono::duration_cast<milliseconds>(Clock::now() - asked));
            residentPeak = std::max(residentPeak, residentKiB());
            std::this_thread::sleep_for(20ms);
        }
        flooding.join();
        EXPECT_TRUE(answered) << "the neighbour waited more than a second (slowest before: "
                              << slowest.count() << " ms)";
        EXPECT_EQ(service.http().openConnections(), 1u)
            << "the flood's connection is still open after " << (kRequestLimit + kMargin).count() << " ms";
        if (!zalt::test::kUnderSanitizer)
            EXPECT_LT(residentPeak, residentBefore + 2 * 1024)
                << "RSS " << residentBefore << " KiB, during the flood " << residentPeak << " KiB";
    }
}

// A TLS record begun after the handshake (its header and 1 byte, or 40, of a longer record) is a
// request begun: two such connections at a cap of two are closed at the request limit, not the idle
// limit, and a newcomer waiting for room is served then.
TEST(BackendConnectionLife, ABegunRecordIsABegunRequestClosedAtTheRequestLimit) {
    constexpr milliseconds kRequestLimit = 1s;
    constexpr milliseconds kMargin = 4s;
    for (const std::size_t begun : {std::size_t{1}, std::size_t{40}}) {
        SCOPED_TRACE(std::to_string(begun) + " bytes of the record");
        HttpLimits limits = farLimits();
        limits.requestTimeout = kRequestLimit;
        LoopService service(true, limits, 1, 2);
        // Application data, 200 bytes announced.
        const std::string record = std::string("\x17\x03\x03\x00\xc8", 5) + std::string(begun, '\x5a');
        std::vector<std::unique_ptr<TlsConnection>> holders;
        for (int i = 0; i < 2; ++i) {
            holders.push_back(std::make_unique<TlsConnection>(service.port(), trustingTestIdentity()));
            ASSERT_TRUE(holders.back()->handshakeDone()) << holders.back()->failure();
        }
        ASSERT_TRUE(eventually([&] { return service.http().idleConnections() == 2; }));
        const auto sent = Clock::now();
        for (auto& holder : holders)
            ASSERT_TRUE(holder->sendRaw(record));
        ASSERT_TRUE(eventually([&] { return service.http().idleConnections() == 0; }))
            << "a begun record left its connection idle";

        Client newcomer(service, 0, request("/quem"));
        const auto reply = newcomer.ready() ? newcomer.readReply(kRequestLimit + kMargin) : std::nullopt;
        EXPECT_TRUE(reply && reply->status == 200) << "the newcomer was not served: " << newcomer.failure();
        for (auto& holder : holders)
            EXPECT_TRUE(holder->endsWithin(untilThen(sent + kRequestLimit + kMargin)));
    }
}

// ---- the cap under a churn of silent connections ------------------------------------------------

// Silent TCP connections to 127.0.0.1:port, each opened again as soon as the server closes it.
class SilentChurn {
public:
    SilentChurn(int port, std::size_t count) : port_(port), slots_(count, pollfd{-1, POLLIN, 0}) {
        thread_ = std::thread([this] { run(); });
    }
    ~SilentChurn() {
        stop_ = true;
        thread_.join();
        for (const pollfd& slot : slots_)
            if (slot.fd >= 0) ::close(slot.fd);
    }
    std::size_t reopened() const { return reopened_.load(); }

private:
    void run() {
        while (!stop_) {
            for (pollfd& slot : slots_)
                if (slot.fd < 0) open(slot);
            if (::poll(slots_.data(), slots_.size(), 20) <= 0) continue;
            for (pollfd& slot : slots_) {
                if (slot.fd < 0 || slot.revents == 0) continue;
                char byte;
                const ssize_t n = ::recv(slot.fd, &byte, 1, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                ::close(slot.fd); // closed by the server (or it sent something: never)
                slot.fd = -1;
                ++reopened_;
            }
        }
    }
    // Connecting goes on in the background; a slot without a socket is tried again on the next turn.
    void open(pollfd& slot) {
        slot.revents = 0;
        slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot.fd < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(slot.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            ::close(slot.fd);
            slot.fd = -1;
        }
    }

    const int port_;
    std::vector<pollfd> slots_; // the churn's thread alone
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> reopened_{0};
    std::thread thread_;
};

// Two loops and a cap of 2 under 200 silent connections re-opened as fast as the server closes them:
// each new one takes the place of the longest idle. A client that sends its ClientHello, and its
// request with the handshake's end (plain: its request), as soon as it is connected is never idle
// once they have arrived, and is served every time.
TEST(BackendConnectionLife, UnderAChurnOfSilentConnectionsAtTheCapAClientWhoseBytesHaveArrivedIsServed) {
    constexpr std::size_t kCap = 2;
    constexpr std::size_t kSilent = 200;
    constexpr int kTries = 200;
    for (const bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "HTTPS" : "plain");
        LoopService service(tls, farLimits(), 2, kCap);
        SilentChurn churn(service.port(), kSilent);
        ASSERT_TRUE(eventually([&] { return churn.reopened() >= kSilent; })) << "no churn";
        std::vector<std::string> failures;
        // A failed try waits for its reply: three are enough.
        for (int i = 0; i < kTries && failures.size() < 3; ++i) {
            Client client(service, 0, request("/quem"));
            const auto reply = client.ready() ? client.readReply(10s) : std::nullopt;
            if (!reply || reply->status != 200)
                failures.push_back("try " + std::to_string(i) + ": " +
                                   (client.ready() ? "no reply" : client.failure()));
        }
        EXPECT_TRUE(failures.empty()) << "not served: " << failures.front();
    }
}

// The descriptors a process holds: its /proc/PID/fd, listed in one read of the folder (the listing
// is as good as a snapshot).
std::size_t descriptorsOf(pid_t pid) {
    DIR* fds = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!fds) return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(fds))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(fds);
    return count;
}

// The real program with --max-connections 4 under the same churn: its descriptors stay within those
// open once it serves, the cap, and the one connection accepted last, waiting for room. A connection
// being closed to make room counts until its socket is closed; the reserve kept for the database
// and a certificate read again is never touched.
TEST(BackendConnectionLife, UnderAChurnOfSilentConnectionsTheServersDescriptorsStayWithinTheCap) {
    constexpr std::size_t kCap = 4;
    constexpr std::size_t kSilent = 200;
    constexpr auto kChurn = 3s;
    constexpr auto kLongest = 60s;
    const TestIdentity& identity = testIdentity();
    for (const bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "HTTPS" : "plain");
        TempDir dir;
        const auto db = dir.path() / "zalt.db";
        std::filesystem::copy_file(demoDatabaseTemplate(), db);
        std::vector<std::string> options = {"--max-connections", std::to_string(kCap)};
        if (tls)
            options.insert(options.end(), {"--tls-cert", identity.files.certificate.string(), "--tls-key",
                                           identity.files.key.string()});
        ServerProcess server(db, options);
        const int port = server.waitForPort();
        ASSERT_GT(port, 0) << server.errors();
        // What the server holds without connections, once a first one has come and gone.
        {
            RawConnection first(port);
            ASSERT_TRUE(first.connected());
        }
        std::this_thread::sleep_for(200ms);
        const std::size_t atStart = descriptorsOf(server.pid());
        ASSERT_GT(atStart, 0u);

        // At least kChurn, and until every silent connection has been closed once: on a loaded host
        // the churn may be slow to start.
        std::size_t peak = atStart;
        {
            SilentChurn churn(port, kSilent);
            const auto start = Clock::now();
            while ((Clock::now() < start + kChurn || churn.reopened() < kSilent) && Clock::now() < start + kLongest) {
                peak = std::max(peak, descriptorsOf(server.pid()));
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_GE(churn.reopened(), kSilent) << "no churn; the server wrote:\n" << server.errors();
        }
        EXPECT_LE(peak, atStart + kCap + 1) << "descriptors: " << atStart << " with no connection";
    }
}

} // namespace
} // namespace zalt::backend::test
