// zalt-bench-load: the load clients of scripts/bench-server.sh, on 127.0.0.1 only.
//
//   zalt-bench-load generate --port P --cookie C --query Q --orders FILE --clients N --seconds S
//     N clients, each on its own keep-alive connection, send GET /Zuvurazev/ZaltEmissao.asp?Q with
//     "{ORDER}" in Q replaced by the next order of FILE (one id a line; each order is used once),
//     until S seconds have passed or the orders run out. Prints
//     "<requests> <refused> <seconds> <req/s> <p50 ms> <p99 ms>"; a reply without STATUS="OK" counts
//     as refused.
//   zalt-bench-load idle --port P --connections N --seconds S [--ca FILE]
//     Opens N connections, sends one request on each and reads its reply, prints "READY N", keeps
//     them open and silent for S seconds, then prints "OPEN <still open>". With --ca, HTTPS
//     connections whose server certificate chains to the authority in FILE (PEM). With
//     --unanswered keep, the N connections open at once, and those the server does not answer
//     (within 10 s; a server out of descriptors leaves them in its listen queue) are held too:
//     "READY N <answered>".

#include "BenchOptions.h"
#include "RawHttpClient.h"
#include "TlsTestClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using zalt::backend::test::RawConnection;
using zalt::backend::test::TlsConnection;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void usage() {
    std::fprintf(stderr, "Uso: zalt-bench-load generate --port P --cookie C --query Q --orders ARQUIVO "
                         "--clients N --seconds S\n"
                         "     zalt-bench-load idle --port P --connections N --seconds S [--ca ARQUIVO] "
                         "[--unanswered keep]\n");
    std::exit(2);
}

std::string request(const std::string& query, const std::string& cookie) {
    std::string r = "GET /Zuvurazev/ZaltEmissao.asp?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty()) r += "Cookie: " + cookie + "\r\n";
    return r + "\r\n";
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int generate(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const int clients = std::max(1, std::atoi(o["clients"].c_str()));
    const auto limit = std::chrono::duration<double>(std::atof(o["seconds"].c_str()));
    std::vector<std::string> orders;
    std::ifstream in(o["orders"]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) orders.push_back(line);
    const std::string query = o["query"];
    const std::size_t slot = query.find("{ORDER}");
    if (orders.empty() || slot == std::string::npos) usage();

    std::atomic<std::size_t> next{0};
    std::atomic<long> refused{0};
    std::mutex latenciesMutex;
    std::vector<double> latencies;
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&] {
            RawConnection conn(port);
            std::vector<double> mine;
            while (conn.connected() && Clock::now() - started < limit) {
                const std::size_t i = next++;
                if (i >= orders.size()) break;
                std::string q = query;
                q.replace(slot, 7, orders[i]);
                const auto t0 = Clock::now();
                if (!conn.send(request(q, o["cookie"]))) break;
                const auto reply = conn.readReply(30s);
                if (!reply) break;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (reply->status != 200 || reply->body.find("STATUS=\"OK\"") == std::string::npos) ++refused;
            }
            std::lock_guard lock(latenciesMutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto n = latencies.size();
    const double p50 = percentile(latencies, 0.50), p99 = percentile(latencies, 0.99);
    std::printf("%zu %ld %.2f %.0f %.3f %.3f\n", n, refused.load(), seconds, static_cast<double>(n) / seconds, p50,
                p99);
    return 0;
}

// `connect()` opens a connection, plain or HTTPS; each must answer one request.
template <class Connect> int holdIdle(zalt::backend::test::BenchOptions& o, Connect connect) {
    const int count = std::atoi(o["connections"].c_str());
    const int seconds = std::atoi(o["seconds"].c_str());
    const std::string probe = request("comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009", "");
    std::vector<decltype(connect())> open;
    if (o["unanswered"] == "keep") {
        open.resize(count);
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                open[i] = connect();
                if (open[i]->send(probe) && open[i]->readReply(10s)) ++answered;
            });
        for (auto& t : threads)
            t.join();
        std::printf("READY %d %d\n", count, answered.load());
    } else {
        for (int i = 0; i < count; ++i) {
            auto c = connect();
            if (!c->send(probe) || !c->readReply(10s)) {
                std::fprintf(stderr, "zalt-bench-load: conexão %d falhou\n", i);
                return 1;
            }
            open.push_back(std::move(c));
        }
        std::printf("READY %d\n", count);
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto stillOpen = std::count_if(open.begin(), open.end(), [](auto& c) { return !c->endsWithin(0ms); });
    std::printf("OPEN %ld\n", static_cast<long>(stillOpen));
    return 0;
}

int idle(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    if (o["ca"].empty()) return holdIdle(o, [port] { return std::make_unique<RawConnection>(port); });
    std::ifstream in(o["ca"]);
    const std::string authority((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return holdIdle(o, [&] { return std::make_unique<TlsConnection>(port, zalt::backend::test::TlsClientOptions{authority}); });
}

} // namespace

int main(int argc, char** argv) {
    // A connection the server has closed (timed out, or given way at its connection cap) fails its
    // next write, and must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    return zalt::backend::test::runBenchMode(argc, argv, {{"generate", &generate}, {"idle", &idle}}, &usage);
}
