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
//   zalt-bench-load keyupdate --port P --ca FILE --target T --ask yes|no --flooders N --seconds S
//     Over HTTPS: 8 keep-alive connections (a workstation's) ask GET T every 50 ms, and every 0.5 s a
//     new connection asks it once, while N clients flood the server with TLS 1.3 key updates (asking
//     for the server's own update, or not), made 2,000 at a time and sent back to back, and never
//     read; a flooder whose connection the server ends connects again. After S seconds the floods
//     stop, the probes go on for a second, and it prints "<slowest ms> <p99 ms> of the kept
//     connections' replies, <slowest ms> of the new connections', <key updates sent> <flood
//     connections>". A reply that does not come within 30 s counts as 30 s.
//   zalt-bench-load begun --port P --ca FILE --connections N --bytes B --target T
//     Over HTTPS: N connections each send, after their handshake, the 5-byte header of a 200-byte
//     record and B bytes of it, then nothing; a newcomer then asks GET T (a login, say), on a new
//     connection each try until one is answered (each try waits 5 s for its handshake, 130 s in
//     all). Prints "<s until the last of the N was closed> <s until the newcomer's reply> <its
//     status>" ("-" where it never came).
//   zalt-bench-load heads --port P --ca FILE --target T --cut one|lines --clients N --seconds S
//     Over HTTPS: N clients, each on a kept connection, send a valid head of about 8,000 bytes (GET T,
//     its Host, then header lines of 5 bytes) in one record (one) or a record per line (lines: about
//     1,580 records), made beforehand and sent back to back, read the reply, and send it again,
//     until S seconds have passed. Prints "<replies 200> <other replies> <records per head>".
//   zalt-bench-load workstation --port P --ca FILE --target T --seconds S
//     Over HTTPS, for S seconds: a workstation asks GET T as keyupdate's does (8 kept connections,
//     a new one every 0.5 s). Prints "<slowest ms> <p99 ms> of the kept connections' replies,
//     <slowest ms> of the new connections'".
//   zalt-bench-load placement --port P --cookie C --heavy Q --quick Q --cheap Q [--train 200]
//     [--heavy-clients 8] [--cheap-clients 8]
//     Plain HTTP. One run of the heavy query Q, then --train runs of the quick one (each with a key
//     of its own, BENCH_N, so that none is a kept reply), then --heavy-clients runs of the heavy one
//     at once (each a key of its own) while --cheap-clients connections ask the cheap query one
//     after the other. Prints "<slowest ms> <p99 ms> of the cheap replies meanwhile, <s> the heavy
//     runs took".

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
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using zalt::backend::test::RawConnection;
using zalt::backend::test::TlsConnection;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "Uso: zalt-bench-load generate --port P --cookie C --query Q --orders ARQUIVO "
                 "--clients N --seconds S\n"
                 "     zalt-bench-load idle --port P --connections N --seconds S [--ca ARQUIVO] "
                 "[--unanswered keep]\n"
                 "     zalt-bench-load keyupdate --port P --ca ARQUIVO --target T --ask yes|no "
                 "--flooders N --seconds S\n"
                 "     zalt-bench-load begun --port P --ca ARQUIVO --connections N --bytes B --target T\n"
                 "     zalt-bench-load placement --port P --cookie C --heavy Q --quick Q --cheap Q "
                 "[--train N] [--heavy-clients N] [--cheap-clients N]\n");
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

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

zalt::backend::test::TlsClientOptions trusting(const std::string& authority, int receiveBuffer = 0) {
    zalt::backend::test::TlsClientOptions options;
    options.authorityPem = authority;
    options.receiveBuffer = receiveBuffer;
    return options;
}

int idle(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    if (o["ca"].empty()) return holdIdle(o, [port] { return std::make_unique<RawConnection>(port); });
    const std::string authority = fileText(o["ca"]);
    return holdIdle(o, [&] { return std::make_unique<TlsConnection>(port, trusting(authority)); });
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Latencies gathered by several threads.
class Latencies {
public:
    void add(double ms) {
        std::lock_guard lock(mutex_);
        all_.push_back(ms);
    }
    double slowest() {
        std::lock_guard lock(mutex_);
        return all_.empty() ? 0 : *std::max_element(all_.begin(), all_.end());
    }
    double p99() {
        std::lock_guard lock(mutex_);
        return percentile(all_, 0.99);
    }

private:
    std::mutex mutex_;
    std::vector<double> all_;
};

// A workstation's cheap request, GET `target` over HTTPS, asked from the moment it is made until
// stop(): on 8 kept connections every 50 ms, and on a new connection every 0.5 s. A reply that does not
// come within 30 s counts as 30 s.
class Workstation {
public:
    Workstation(int port, std::string authority, const std::string& target)
        : authority_(std::move(authority)), probe_("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") {
        for (int i = 0; i < 8; ++i)
            threads_.emplace_back([this, port] {
                auto c = std::make_unique<TlsConnection>(port, trusting(authority_));
                while (probing_) {
                    if (!ask(*c, kept_)) c = std::make_unique<TlsConnection>(port, trusting(authority_));
                    std::this_thread::sleep_for(50ms);
                }
            });
        threads_.emplace_back([this, port] {
            while (probing_) {
                const auto t0 = Clock::now();
                TlsConnection c(port, trusting(authority_));
                if (!ask(c, fresh_)) fresh_.add(msSince(t0));
                std::this_thread::sleep_for(500ms);
            }
        });
    }
    ~Workstation() { stop(); }

    void stop() {
        probing_ = false;
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    // "<slowest ms> <p99 ms> of the kept connections' replies, <slowest ms> of the new connections'"
    std::string figures() {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f %.1f %.1f", kept_.slowest(), kept_.p99(), fresh_.slowest());
        return text;
    }

private:
    static constexpr auto kReplyWait = 30s;
    // One request and its reply on the connection, or kReplyWait when none came.
    bool ask(TlsConnection& c, Latencies& into) {
        const auto t0 = Clock::now();
        const bool answered = c.handshakeDone() && c.send(probe_) && c.readReply(kReplyWait).has_value();
        into.add(answered ? msSince(t0) : std::chrono::duration<double, std::milli>(kReplyWait).count());
        return answered;
    }

    const std::string authority_;
    const std::string probe_;
    std::atomic<bool> probing_{true};
    Latencies kept_, fresh_;
    std::vector<std::thread> threads_;
};

int keyUpdateFlood(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const std::string authority = fileText(o["ca"]);
    const bool ask = o["ask"] == "yes";
    const int flooders = std::max(1, std::atoi(o["flooders"].c_str()));
    const auto floodFor = std::chrono::seconds(std::atoi(o["seconds"].c_str()));

    std::atomic<bool> flooding{true};
    std::atomic<long> updates{0}, connections{0};
    Workstation workstation(port, authority, o["target"]);
    std::vector<std::thread> floods;
    for (int i = 0; i < flooders; ++i)
        floods.emplace_back([&] {
            while (flooding) {
                TlsConnection c(port, trusting(authority, 4096));
                ++connections;
                if (!c.handshakeDone()) continue;
                while (flooding) {
                    if (!c.sendRaw(c.keyUpdates(2000, ask), 1s)) {
                        if (c.endsWithin(0ms)) break; // closed by the server: connect again
                        continue;                     // the server reads nothing more for now
                    }
                    updates += 2000;
                }
            }
        });
    std::this_thread::sleep_for(floodFor);
    flooding = false;
    for (auto& t : floods)
        t.join();
    std::this_thread::sleep_for(1s);
    workstation.stop();
    std::printf("%s %ld %ld\n", workstation.figures().c_str(), updates.load(), connections.load());
    return 0;
}

// A valid head of about 8,000 bytes: GET `target`, its Host, then header lines of 5 bytes; its lines,
// each with its line end.
std::vector<std::string> longHeadLines(const std::string& target) {
    std::vector<std::string> lines{"GET " + target + " HTTP/1.1\r\n", "Host: 127.0.0.1\r\n"};
    std::size_t size = lines[0].size() + lines[1].size() + 2;
    for (; size + 5 <= 8000; size += 5)
        lines.push_back("a:b\r\n");
    lines.push_back("\r\n");
    return lines;
}

int cutHeads(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const std::string authority = fileText(o["ca"]);
    const int clients = std::max(1, std::atoi(o["clients"].c_str()));
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(o["seconds"].c_str()));
    const bool byLine = o["cut"] == "lines";
    if (!byLine && o["cut"] != "one") usage();
    const std::vector<std::string> lines = longHeadLines(o["target"]);
    std::string whole;
    for (const auto& line : lines)
        whole += line;
    const std::vector<std::string_view> pieces =
        byLine ? std::vector<std::string_view>(lines.begin(), lines.end())
               : std::vector<std::string_view>{whole};

    std::atomic<long> answered{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            while (Clock::now() < end) {
                TlsConnection c(port, trusting(authority));
                while (c.handshakeDone() && Clock::now() < end) {
                    if (!c.sendRaw(c.records(pieces))) break;
                    const auto reply = c.readReply(30s);
                    if (!reply) break;
                    ++(reply->status == 200 ? answered : refused);
                }
            }
        });
    for (auto& t : threads)
        t.join();
    std::printf("%ld %ld %zu\n", answered.load(), refused.load(), pieces.size());
    return 0;
}

int workstation(zalt::backend::test::BenchOptions& o) {
    Workstation asking(std::atoi(o["port"].c_str()), fileText(o["ca"]), o["target"]);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(o["seconds"].c_str())));
    asking.stop();
    std::printf("%s\n", asking.figures().c_str());
    return 0;
}

int begunRecords(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const std::string authority = fileText(o["ca"]);
    const int count = std::max(1, std::atoi(o["connections"].c_str()));
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, std::atoi(o["bytes"].c_str())));
    const std::string record = std::string("\x17\x03\x03\x00\xc8", 5) + std::string(bytes, 'Z');
    std::vector<std::unique_ptr<TlsConnection>> holders;
    for (int i = 0; i < count; ++i) {
        holders.push_back(std::make_unique<TlsConnection>(port, trusting(authority)));
        if (!holders.back()->handshakeDone() || !holders.back()->sendRaw(record)) {
            std::fprintf(stderr, "zalt-bench-load: conexão %d falhou\n", i);
            return 1;
        }
    }
    const auto t0 = Clock::now();
    std::string newcomer = "-", status = "-";
    std::thread asking([&] {
        const std::string request = "GET " + o["target"] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        while (Clock::now() - t0 < 130s) {
            TlsConnection c(port, trusting(authority));
            if (!c.handshakeDone() || !c.send(request)) continue;
            if (const auto reply = c.readReply(30s)) {
                newcomer = std::to_string(msSince(t0) / 1000);
                status = std::to_string(reply->status);
                return;
            }
        }
    });
    std::string closed = "-";
    bool allClosed = true;
    for (auto& h : holders)
        allClosed =
            h->endsWithin(std::chrono::duration_cast<std::chrono::milliseconds>(t0 + 130s - Clock::now())) &&
            allClosed;
    if (allClosed) closed = std::to_string(msSince(t0) / 1000);
    asking.join();
    std::printf("%s %s %s\n", closed.c_str(), newcomer.c_str(), status.c_str());
    return 0;
}

int trainedPlacement(zalt::backend::test::BenchOptions& o) {
    const int port = std::atoi(o["port"].c_str());
    const std::string cookie = o["cookie"];
    const auto number = [&](const char* key, int fallback) {
        return o[key].empty() ? fallback : std::max(1, std::atoi(o[key].c_str()));
    };
    const int train = number("train", 200), heavyClients = number("heavy-clients", 8),
              cheapClients = number("cheap-clients", 8);
    std::atomic<int> key{0};
    // One request of the query on the connection, with a key of its own.
    const auto run = [&](RawConnection& c, const std::string& query) {
        return c.send(request(query + "&BENCH_N=" + std::to_string(key++), cookie)) && c.readReply(120s);
    };
    {
        RawConnection c(port);
        if (!run(c, o["heavy"])) return 1;
        for (int i = 0; i < train; ++i)
            if (!run(c, o["quick"])) return 1;
    }
    std::atomic<bool> heavyDone{false};
    Latencies cheap;
    std::vector<std::thread> readers;
    for (int i = 0; i < cheapClients; ++i)
        readers.emplace_back([&] {
            RawConnection c(port);
            const std::string asked = request(o["cheap"], cookie);
            while (!heavyDone) {
                const auto t0 = Clock::now();
                if (!c.send(asked) || !c.readReply(120s)) return;
                cheap.add(msSince(t0));
            }
        });
    std::this_thread::sleep_for(200ms);
    const auto t0 = Clock::now();
    std::vector<std::thread> heavy;
    for (int i = 0; i < heavyClients; ++i)
        heavy.emplace_back([&] {
            RawConnection c(port);
            run(c, o["heavy"]);
        });
    for (auto& t : heavy)
        t.join();
    const double took = msSince(t0) / 1000;
    heavyDone = true;
    for (auto& t : readers)
        t.join();
    std::printf("%.1f %.1f %.2f\n", cheap.slowest(), cheap.p99(), took);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A connection the server has closed (timed out, or given way at its connection cap) fails its
    // next write, and must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    return zalt::backend::test::runBenchMode(argc, argv,
                                             {{"generate", &generate},
                                              {"idle", &idle},
                                              {"keyupdate", &keyUpdateFlood},
                                              {"begun", &begunRecords},
                                              {"heads", &cutHeads},
                                              {"workstation", &workstation},
                                              {"placement", &trainedPlacement}},
                                             &usage);
}
