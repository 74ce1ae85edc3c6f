#include "http/HttpService.h"

#include "http/Connection.h"
#include "http/Listener.h"
#include "http/ThreadScheduling.h"
#include "http/TlsIdentity.h"
#include "login/LoginQueue.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <latch>
#include <mutex>
#include <thread>
#include <utility>

// The service joins its parts: the loops and their threads, the pools, the login queue, the listener
// (http/Listener), the connection cap (http/ConnectionCap) and the connections (http/Connection.h).

namespace zalt::backend {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

unsigned orDefault(unsigned n, unsigned fallback) {
    return n > 0 ? n : std::max(1u, fallback);
}

// One event loop per two cores, at least one. A loop with more connections finds more of them ready
// each time it wakes, so it sleeps and wakes less often per request: a loop per core spent more CPU per
// request on waking alone, and lost requests per second to it, where the loops share the host with
// their clients or other programs. The commands have the pools, on every core.
unsigned defaultLoops(unsigned cores) {
    return std::max(1u, (cores + 1) / 2);
}

// Each loop's reactor (its epoll, timer and wake-up descriptors) is made here, so that the
// descriptors the service takes are all taken once it is built.
std::vector<std::unique_ptr<Loop>> makeLoops(unsigned n) {
    std::vector<std::unique_ptr<Loop>> v;
    for (unsigned i = 0; i < n; ++i) {
        v.push_back(std::make_unique<Loop>(i));
        asio::steady_timer reactorMade(v.back()->ioc);
    }
    return v;
}

std::vector<asio::io_context*> contextsOf(const std::vector<std::unique_ptr<Loop>>& loops) {
    std::vector<asio::io_context*> v;
    for (const auto& loop : loops)
        v.push_back(&loop->ioc);
    return v;
}

// Every pool thread on the short slice (http/ThreadScheduling), like the loops. One task per
// thread, held until every thread has taken its own. The latch is shared: a task may still be
// leaving its wait when this function returns.
void schedule(asio::thread_pool& pool, unsigned threads) {
    const auto started = std::make_shared<std::latch>(threads);
    for (unsigned i = 0; i < threads; ++i)
        asio::post(pool, [started] {
            scheduleCallingThread();
            started->arrive_and_wait();
        });
    started->wait();
}

// Long reads at once: one fewer than the workers (one per core by default), so that a core stays
// for the loops however many arrive; at least one.
unsigned readerCount(unsigned workerCount) {
    return std::max(1u, workerCount - 1);
}

} // namespace

// The host (limits, cap, reply memory) is built first and goes last: the connections still queued on
// the loops when they go count themselves out there.
struct HttpService::Impl final : ConnectionHost {
    Impl(HttpLimits l, unsigned loopCount, unsigned workerCount, Handler h, Place p)
        : ConnectionHost(l, std::move(h), std::move(p), loopCount), loops(makeLoops(loopCount)),
          listener(contextsOf(loops), cap, [this](tcp::socket socket, std::size_t loop) { admit(std::move(socket), loop); }),
          poolThreads(2 * workerCount + readerCount(workerCount)), workers(workerCount),
          logins(loginQueueOptions(l, workerCount)), readers(readerCount(workerCount)) {
        schedule(workers, workerCount);
        schedule(readers, readerCount(workerCount));
    }

    // As many threads hash passwords as there are workers.
    static LoginQueue::Options loginQueueOptions(const HttpLimits& limits, unsigned threads) {
        LoginQueue::Options options;
        options.threads = threads;
        options.longestWait = limits.loginWait;
        options.threadStarted = scheduleCallingThread;
        return options;
    }

    // A connection accepted, on its loop.
    void admit(tcp::socket socket, std::size_t loopIndex) {
        Loop& loop = *loops[loopIndex];
        boost::system::error_code ignored;
        // Without TCP_NODELAY, Nagle's algorithm meets delayed ACKs: ~40 ms per keep-alive request.
        socket.set_option(tcp::no_delay(true), ignored);
        if (auto identity = tlsIdentity())
            std::make_shared<Connection<TlsSocket>>(std::move(socket), *this, loop, std::move(identity))->start();
        else
            std::make_shared<Connection<PlainSocket>>(std::move(socket), *this, loop)->start();
    }

    asio::thread_pool& poolFor(Placement where) override { return where == Placement::Reads ? readers : workers; }

    void queueLogin(LoginQueue::Job job) override { logins.push(std::move(job)); }

    // The certificate new HTTPS connections are served with; none: plain HTTP.
    std::shared_ptr<TlsIdentity> tlsIdentity() {
        std::lock_guard lock(tlsMutex);
        return tls;
    }

    std::vector<std::unique_ptr<Loop>> loops;
    Listener listener; // on the first loop
    const std::size_t poolThreads; // of workers, logins and readers
    // Declared after the loops, so destroyed first: what is queued here holds connections whose
    // sockets belong to the loops. What may take long runs on `workers`, a password hash in `logins`,
    // a long read on `readers`.
    asio::thread_pool workers;
    LoginQueue logins;
    asio::thread_pool readers;

    std::mutex tlsMutex;
    std::shared_ptr<TlsIdentity> tls;

    std::mutex threadsMutex;
    std::vector<std::thread> threads;
    bool stopped = false;
    std::condition_variable stoppedChanged;
};

HttpService::HttpService(HttpLimits limits, HttpThreads threads, Handler handler, Place place) {
    const unsigned cores = std::thread::hardware_concurrency();
    impl_ = std::make_unique<Impl>(limits, orDefault(threads.loops, defaultLoops(cores)),
                                   orDefault(threads.workers, cores), std::move(handler), std::move(place));
}

HttpService::~HttpService() {
    stop();
}

void HttpService::limitConnections(std::size_t max) {
    impl_->cap.limit(max);
}

void HttpService::reportTo(Notice notice) {
    impl_->listener.reportTo(std::move(notice));
}

std::size_t HttpService::handlerThreads() const {
    return impl_->loops.size() + impl_->poolThreads;
}

void HttpService::useTls(std::shared_ptr<TlsIdentity> identity) {
    // TLS records leave with send(MSG_NOSIGNAL); SIGPIPE is ignored as well, so that no write to a
    // client gone before its reply can end the process, whatever makes it. The failed write is enough.
    std::signal(SIGPIPE, SIG_IGN);
    std::lock_guard lock(impl_->tlsMutex);
    impl_->tls = std::move(identity);
}

std::size_t HttpService::openConnections() const {
    return impl_->live.load(std::memory_order_relaxed);
}

std::size_t HttpService::idleConnections() const {
    return impl_->cap.idle();
}

std::size_t HttpService::queuedLogins() const {
    return impl_->logins.queued();
}

int HttpService::bind(const std::string& host, int port) {
    return impl_->listener.bind(host, port);
}

void HttpService::start() {
    std::lock_guard lock(impl_->threadsMutex);
    if (impl_->stopped) return;
    for (auto& loop : impl_->loops)
        impl_->threads.emplace_back([&ioc = loop->ioc] {
            scheduleCallingThread();
            // A fault inside one connection's work (out of memory...) costs that connection only.
            for (;;) {
                try {
                    ioc.run();
                    return; // stopped
                } catch (...) {
                }
            }
        });
}

void HttpService::run() {
    start();
    std::unique_lock lock(impl_->threadsMutex);
    impl_->stoppedChanged.wait(lock, [this] { return impl_->stopped; });
}

void HttpService::stop() {
    Impl& s = *impl_;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(s.threadsMutex);
        if (!s.stopped) {
            s.stopped = true;
            for (auto& loop : s.loops) {
                loop->work.reset();
                loop->ioc.stop();
            }
            s.stoppedChanged.notify_all();
        }
        threads.swap(s.threads);
    }
    for (auto& t : threads)
        t.join();
    s.listener.close(); // no loop runs any more
    // Commands already running finish (their replies are dropped); those still queued never start.
    for (asio::thread_pool* pool : {&s.workers, &s.readers}) {
        pool->stop();
        pool->join();
    }
    s.logins.stop();
}

} // namespace zalt::backend
