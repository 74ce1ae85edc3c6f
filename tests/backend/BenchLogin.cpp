// zalt-bench-login: the login figures of scripts/bench-login.sh, on loopback addresses only.
//
//   zalt-bench-login make-db --db PATH
//     A new database with the demo data, its passwords hashed at the minimal cost, so that a flood of
//     a hundred thousand logins takes seconds instead of hours.
//   zalt-bench-login guesses --addresses N --seconds S --scale K
//     A server in this process, on such a database, whose login limits run K times faster (the window
//     and both waits divided by K). N attackers, each from a loopback address of its own (127.0.1.1,
//     127.0.1.2...) on a keep-alive connection, send wrong passwords for company 100, user admin, for
//     S seconds: S x K seconds of an attack on the real limits. Prints "CHECKED <guesses whose
//     password was checked> REFUSED <refused unchecked>".
//   zalt-bench-login flood --port P --names N --first F --connections C
//     N logins of made-up users (inventado-F, inventado-F+1...) with wrong passwords, over C
//     connections from 127.0.0.1, which the server must trust as its proxy: each names a client of
//     its own in X-Forwarded-For (10.x.y.z, from F on), so that no address limit stops them. Prints
//     "CHECKED <c> REFUSED <r>".
//   zalt-bench-login spread --port P --addresses N --each K --hold S
//     A flood spread over many addresses: from each of N loopback addresses (127.0.2.1,
//     127.0.2.2...), K connections at once, each sending one wrong login for a made-up user; after S
//     seconds every connection still waiting for its reply is closed. Prints "CHECKED <c> BUSY <b>
//     REFUSED <r> UNANSWERED <u>" (busy: refused because the server was too busy to hash it).
//   zalt-bench-login burst --port P --from ADDRESS --users U1,U2... --each K --bursts B
//     Right logins at once from one address (an office behind one NAT address opening together): K
//     connections for each user of company 100 (the demo password), each one login; once all are
//     answered, a second later, the next burst. Prints "SESSIONS <s> BUSY <b> REFUSED <r> FAILED <f>
//     UNANSWERED <u>" (refused: for failures before, "Muitas tentativas..."; failed: checked wrong).
//   zalt-bench-login hog --port P --from ADDRESS [--addresses N] --user U --connections C --seconds S
//     An account holder taking the login queue: the right login of U (company 100, the demo password)
//     once from each of N addresses (ADDRESS and the N - 1 after it: 127.0.3.1, 127.0.3.2...; 1 by
//     default), then repeated on C connections from those addresses in turn, for S seconds. Prints
//     "SESSIONS <s> BUSY <b> REFUSED <r> FAILED <f>" of the repeated ones.

#include "BenchOptions.h"
#include "RawHttpClient.h"

#include "demo/DemoData.h"
#include "server/ZaltServer.h"
#include "store/Passwords.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace zb = zalt::backend;
using zb::test::RawConnection;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "Uso: zalt-bench-login make-db --db CAMINHO\n"
                 "     zalt-bench-login guesses --addresses N --seconds S --scale K\n"
                 "     zalt-bench-login flood --port P --names N --first F --connections C\n"
                 "     zalt-bench-login spread --port P --addresses N --each K --hold S\n"
                 "     zalt-bench-login burst --port P --from ENDERECO --users U1,U2 --each K --bursts B\n"
                 "     zalt-bench-login hog --port P --from ENDERECO [--addresses N] --user U --connections C "
                 "--seconds S\n");
    std::exit(2);
}

std::string loginRequest(std::string_view user, std::string_view forwardedFor = {},
                         std::string_view password = "chute-errado") {
    std::string r = "GET /Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=100&USUARIO=" + std::string(user) +
                    "&SENHA=" + std::string(password) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!forwardedFor.empty()) r += "X-Forwarded-For: " + std::string(forwardedFor) + "\r\n";
    return r + "\r\n";
}

// A demo user's right login.
std::string rightLogin(std::string_view user) {
    return loginRequest(user, {}, "zalt-" + std::string(user));
}

// What the reply to a login says: a session, a wrong password (checked), a refusal for the failures
// before it, the server too busy to hash it, anything else.
enum Answer { kSession, kChecked, kRefused, kBusy, kOther, kAnswers };

Answer answerOf(std::string_view body) {
    if (body.find("Usuário ou senha inválidos.") != std::string_view::npos) return kChecked;
    if (body.find("Muitas tentativas") != std::string_view::npos) return kRefused;
    if (body.find("ocupado") != std::string_view::npos) return kBusy;
    if (body.find("STATUS=\"OK\"") != std::string_view::npos) return kSession;
    return kOther;
}

struct Tally {
    std::array<std::atomic<long>, kAnswers> of{};
    void count(std::string_view body) { ++of[answerOf(body)]; }
    // Counts the replies given; returns how many logins had none.
    long countAll(const std::vector<std::optional<std::string>>& bodies) {
        long unanswered = 0;
        for (const auto& body : bodies)
            if (body)
                count(*body);
            else
                ++unanswered;
        return unanswered;
    }
    long operator[](Answer answer) const { return of[answer].load(); }
    void print() const { std::printf("CHECKED %ld REFUSED %ld\n", (*this)[kChecked], (*this)[kRefused]); }
    void printRight() const {
        std::printf("SESSIONS %ld BUSY %ld REFUSED %ld FAILED %ld", (*this)[kSession], (*this)[kBusy],
                    (*this)[kRefused], (*this)[kChecked]);
    }
};

// `clients` connections at once, client t from the address from(t); each sends the requests that
// next(t) gives until it gives none, and counts what the replies say.
void attack(int port, int clients, const std::function<std::string(int)>& from,
            const std::function<std::optional<std::string>(int)>& next, Tally& tally) {
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            RawConnection conn(port, 0, from(t));
            while (const auto request = next(t)) {
                if (!conn.send(*request)) break;
                const auto reply = conn.readReply(30s);
                if (!reply) break;
                tally.count(reply->body);
            }
        });
    for (auto& t : threads)
        t.join();
}

void makeDatabase(const std::filesystem::path& path) {
    zb::Store store(path);
    zb::fillDemoData(store, zb::Date{2009, 12, 25}, zb::kMinimalHashCost);
}

int makeDb(zb::test::BenchOptions& o) {
    if (o["db"].empty()) usage();
    makeDatabase(o["db"]);
    return 0;
}

int guesses(zb::test::BenchOptions& o) {
    const int addresses = std::max(1, std::atoi(o["addresses"].c_str()));
    const auto seconds = std::chrono::duration<double>(std::atof(o["seconds"].c_str()));
    const int scale = std::max(1, std::atoi(o["scale"].c_str()));
    char folder[] = "/tmp/zalt-bench-login.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    {
        zb::ServerConfig config;
        config.port = 0;
        config.database = std::filesystem::path(folder) / "zalt.db";
        config.logSink = [](std::string_view) {};
        config.loginLimits.window /= scale;
        config.loginLimits.firstWait /= scale;
        config.loginLimits.longestWait /= scale;
        makeDatabase(config.database);
        zb::ZaltServer server(config);
        server.start();
        Tally tally;
        const auto until = Clock::now() + seconds;
        attack(
            server.boundPort(), addresses, [](int t) { return "127.0.1." + std::to_string(t + 1); },
            [&](int) { return Clock::now() < until ? std::optional(loginRequest("admin")) : std::nullopt; },
            tally);
        tally.print();
    }
    std::filesystem::remove_all(folder);
    return 0;
}

int flood(zb::test::BenchOptions& o) {
    const long names = std::atol(o["names"].c_str());
    const long first = std::atol(o["first"].c_str());
    std::atomic<long> sent{0};
    Tally tally;
    attack(
        std::atoi(o["port"].c_str()), std::max(1, std::atoi(o["connections"].c_str())),
        [](int) { return std::string("127.0.0.1"); },
        [&](int) -> std::optional<std::string> {
            const long i = sent++;
            if (i >= names) return std::nullopt;
            const long k = first + i;
            const std::string client = "10." + std::to_string((k >> 16) & 255) + "." +
                                       std::to_string((k >> 8) & 255) + "." + std::to_string(k & 255);
            return loginRequest("inventado-" + std::to_string(k), client);
        },
        tally);
    tally.print();
    return 0;
}

// One login sent at once with the others, from its own connection: its source address and request.
struct OneLogin {
    std::string from, request;
};

// One event loop drives every connection: thousands of them at once.
struct AtOnceClient {
    explicit AtOnceClient(boost::asio::io_context& ioc) : socket(ioc) {}
    boost::asio::ip::tcp::socket socket;
    boost::beast::flat_buffer buffer;
    boost::beast::http::response<boost::beast::http::string_body> reply;
    bool answered = false;
};

// Sends every login at once, each on a connection of its own; after `hold` every connection still
// waiting for its reply is closed (sooner, once every login is answered, when `untilAnswered`). The
// replies' bodies, none for a login left unanswered.
std::vector<std::optional<std::string>> loginsAtOnce(int port, const std::vector<OneLogin>& logins,
                                                     std::chrono::duration<double> hold, bool untilAnswered) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    using tcp = asio::ip::tcp;
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    asio::io_context ioc;
    asio::steady_timer holding(ioc, std::chrono::duration_cast<Clock::duration>(hold));
    std::size_t answered = 0;
    std::vector<std::unique_ptr<AtOnceClient>> clients;
    for (const OneLogin& login : logins) {
        auto& c = *clients.emplace_back(std::make_unique<AtOnceClient>(ioc));
        c.socket.open(tcp::v4());
        c.socket.bind(tcp::endpoint(asio::ip::make_address(login.from), 0));
        c.socket.async_connect(server, [&](boost::system::error_code ec) {
            if (ec) return;
            asio::async_write(c.socket, asio::buffer(login.request),
                              [&](boost::system::error_code ec, std::size_t) {
                                  if (ec) return;
                                  http::async_read(c.socket, c.buffer, c.reply,
                                                   [&](boost::system::error_code ec, std::size_t) {
                                                       if (ec) return;
                                                       c.answered = true;
                                                       c.socket.close();
                                                       if (++answered == clients.size() && untilAnswered)
                                                           holding.cancel();
                                                   });
                              });
        });
    }
    holding.async_wait([&](boost::system::error_code) {
        for (auto& c : clients)
            c->socket.close();
    });
    ioc.run();
    std::vector<std::optional<std::string>> bodies;
    for (auto& c : clients)
        bodies.push_back(c->answered ? std::optional(std::move(c->reply.body())) : std::nullopt);
    return bodies;
}

int spread(zb::test::BenchOptions& o) {
    const int addresses = std::max(1, std::atoi(o["addresses"].c_str()));
    const int each = std::max(1, std::atoi(o["each"].c_str()));
    std::vector<OneLogin> logins;
    for (int a = 1; a <= addresses; ++a)
        for (int k = 0; k < each; ++k)
            logins.push_back({"127.0.2." + std::to_string(a),
                              loginRequest("inventado-" + std::to_string(a) + "-" + std::to_string(k))});
    Tally tally;
    const long unanswered =
        tally.countAll(loginsAtOnce(std::atoi(o["port"].c_str()), logins,
                                    std::chrono::duration<double>(std::atof(o["hold"].c_str())), false));
    std::printf("CHECKED %ld BUSY %ld REFUSED %ld UNANSWERED %ld\n", tally[kChecked], tally[kBusy],
                tally[kRefused], unanswered);
    return 0;
}

int burst(zb::test::BenchOptions& o) {
    const int each = std::max(1, std::atoi(o["each"].c_str()));
    const int bursts = std::max(1, std::atoi(o["bursts"].c_str()));
    std::vector<OneLogin> logins;
    std::istringstream users(o["users"]);
    for (std::string user; std::getline(users, user, ',');)
        for (int k = 0; k < each; ++k)
            logins.push_back({o["from"], rightLogin(user)});
    if (logins.empty()) usage();
    Tally tally;
    long unanswered = 0;
    for (int b = 0; b < bursts; ++b) {
        if (b > 0) std::this_thread::sleep_for(1s);
        unanswered += tally.countAll(loginsAtOnce(std::atoi(o["port"].c_str()), logins, 60s, true));
    }
    tally.printRight();
    std::printf(" UNANSWERED %ld\n", unanswered);
    return 0;
}

// The address `n` after `first` (an IPv4 address): 127.0.3.1 and 2 give 127.0.3.3.
std::string addressAfter(const std::string& first, int n) {
    return boost::asio::ip::address_v4(boost::asio::ip::make_address_v4(first).to_uint() + n).to_string();
}

int hog(zb::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const int addresses = std::max(1, std::atoi(o["addresses"].c_str()));
    const std::string request = rightLogin(o["user"]), first = o["from"];
    const auto from = [&](int t) { return addressAfter(first, t % addresses); };
    std::vector<char> loggedIn(addresses); // each client's own
    Tally once;
    attack(port, addresses, from,
           [&](int t) { return std::exchange(loggedIn[t], 1) ? std::nullopt : std::optional(request); }, once);
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(std::atof(o["seconds"].c_str())));
    Tally tally;
    attack(port, std::max(1, std::atoi(o["connections"].c_str())), from,
           [&](int) { return Clock::now() < until ? std::optional(request) : std::nullopt; }, tally);
    tally.printRight();
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return zb::test::runBenchMode(argc, argv,
                                  {{"make-db", &makeDb},
                                   {"guesses", &guesses},
                                   {"flood", &flood},
                                   {"spread", &spread},
                                   {"burst", &burst},
                                   {"hog", &hog}},
                                  &usage);
}
