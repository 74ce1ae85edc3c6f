// zalt-bench-sessions: the sessions' figures of scripts/bench-sessions.sh, on 127.0.0.1 only.
//
//   zalt-bench-sessions seed --db PATH --sessions N --tokens FILE
//     Into the demo database at PATH (of this server or an older one; it is opened as it is, never
//     migrated), N sessions stored as logins would leave them, last used now: 250 for each of as many
//     users as it takes (company 100, establishment 100, logins "sessoes-1"..., admin's password),
//     added for them. Their tokens go to FILE, one a line.
//   zalt-bench-sessions run --port P --tokens FILE --cookie C --write Q --seconds S
//     Uses every session of FILE once (16 connections, a request each that needs a session), then,
//     on a connection of its own with the cookie C, sends GET /Zuvurazev/ZaltEmissao.asp?Q (a write)
//     every 10 ms for S seconds and times each reply. Prints "USED <sessions> <refused as ended>
//     <seconds>", then "WRITES <count> <p50 ms> <p99 ms> <slowest ms> <over 100 ms> <second of the
//     slowest>".

#include "BenchOptions.h"
#include "RawHttpClient.h"
#include "SessionSeed.h"

#include "store/Database.h"
#include "store/ShellStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace zb = zalt::backend;
using zalt::backend::test::RawConnection;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kPerUser = 250;       // below the server's limit of sessions per user
constexpr std::int64_t kFirstUser = 800000; // the seeded users' codes from here

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "Uso: zalt-bench-sessions seed --db CAMINHO --sessions N --tokens ARQUIVO\n"
                 "     zalt-bench-sessions run --port P --tokens ARQUIVO --cookie C --write Q --seconds S\n");
    std::exit(2);
}

int seed(zb::test::BenchOptions& o) {
    const std::size_t count = std::strtoul(o["sessions"].c_str(), nullptr, 10);
    if (o["db"].empty() || o["tokens"].empty() || count == 0) usage();
    zb::Connection c(o["db"]);
    const auto admin = zb::findLogin(c, 100, "admin");
    if (!admin) {
        std::fprintf(stderr, "o banco %s não tem o usuário 100/admin\n", o["db"].c_str());
        return 1;
    }
    const std::int64_t now =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::ofstream out(o["tokens"]);
    for (std::size_t made = 0, n = 1; made < count; made += kPerUser, ++n) {
        const zb::test::SeededUser user{kFirstUser + static_cast<std::int64_t>(n),
                                        100,
                                        100,
                                        "sessoes-" + std::to_string(n),
                                        admin->user.passwordHash,
                                        admin->serverName};
        {
            zb::Transaction tx(c);
            zb::insertUser(c, zb::UserRow{user.code, user.company, user.establishment, user.login, user.login,
                                          user.passwordHash});
            tx.commit();
        }
        for (const std::string& token :
             zb::test::seedSessions(c, user, now, std::min(kPerUser, count - made)))
            out << token << '\n';
    }
    return out ? 0 : 1;
}

std::string request(std::string_view query, std::string_view cookie) {
    return "GET /Zuvurazev/ZaltEmissao.asp?" + std::string(query) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: ZALTSESSAO=" + std::string(cookie) + "\r\n\r\n";
}

int run(zb::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const double seconds = std::atof(o["seconds"].c_str());
    std::vector<std::string> tokens;
    {
        std::ifstream in(o["tokens"]);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) tokens.push_back(line);
    }
    if (port <= 0 || tokens.empty() || o["cookie"].empty() || o["write"].empty()) usage();

    // Every session used once: a request that needs one (its keys missing: refused after the session
    // is found, which is all that counts here).
    const auto usedFrom = Clock::now();
    std::atomic<std::size_t> next{0}, ended{0}, failed{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 16; ++t)
        users.emplace_back([&] {
            RawConnection conn(port);
            for (std::size_t i; (i = next++) < tokens.size();) {
                const auto reply = conn.send(request("comando=verifica_direito_acesso", tokens[i]))
                                       ? conn.readReply(30s)
                                       : std::nullopt;
                if (!reply)
                    ++failed;
                else if (reply->body.find("Sessão inválida") != std::string::npos)
                    ++ended;
            }
        });
    for (std::thread& t : users)
        t.join();
    if (failed > 0) {
        std::fprintf(stderr, "%zu pedidos sem resposta\n", failed.load());
        return 1;
    }
    std::printf("USED %zu %zu %.1f\n", tokens.size(), ended.load(),
                std::chrono::duration<double>(Clock::now() - usedFrom).count());
    std::fflush(stdout);

    // The writes, one every 10 ms, each timed from its send to its reply.
    RawConnection writer(port);
    const std::string write = request(o["write"], o["cookie"]);
    struct Timed {
        double at, ms;
    };
    std::vector<Timed> times;
    const auto from = Clock::now();
    for (auto due = from; due < from + std::chrono::duration<double>(seconds); due += 10ms) {
        std::this_thread::sleep_until(due);
        const auto sent = Clock::now();
        const auto reply = writer.send(write) ? writer.readReply(60s) : std::nullopt;
        if (!reply || reply->body.find("STATUS=\"OK\"") == std::string::npos) {
            std::fprintf(stderr, "a escrita falhou: %s\n", reply ? reply->body.c_str() : "sem resposta");
            return 1;
        }
        const auto done = Clock::now();
        times.push_back({std::chrono::duration<double>(sent - from).count(),
                         std::chrono::duration<double, std::milli>(done - sent).count()});
        if (done > due + 10ms) due = done - 10ms; // a slow write: the next goes right after it
    }
    const auto slowest = *std::max_element(times.begin(), times.end(),
                                           [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    std::vector<double> ms;
    for (const Timed& t : times)
        ms.push_back(t.ms);
    std::sort(ms.begin(), ms.end());
    const auto over = std::count_if(ms.begin(), ms.end(), [](double m) { return m > 100; });
    std::printf("WRITES %zu %.1f %.1f %.1f %ld %.0f\n", ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 99 / 100], slowest.ms, static_cast<long>(over), slowest.at);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return zb::test::runBenchMode(argc, argv, {{"seed", &seed}, {"run", &run}}, usage);
}
