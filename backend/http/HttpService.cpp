#include "http/HttpService.h"

#include "http/ThreadScheduling.h"
#include "http/TlsIdentity.h"
#include "http/TlsSocket.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <latch>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace zalt::backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// One read takes what is there, up to this much.
constexpr std::size_t kReadSize = 4096;
// After a refusal the connection is closed gracefully: what the client still sends is thrown away
// (at most this much, for at most this long), so its unread bytes do not turn our close into a
// reset that would destroy the refusal before the client reads it.
constexpr std::size_t kMaxDiscard = 64 * 1024;
constexpr std::chrono::milliseconds kMaxLinger{1000};

// The address a connection comes from, as the socket gives it (ClientAddress reads it).
std::string peerAddress(const tcp::socket& socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    return ec ? std::string() : remote.address().to_string();
}

unsigned orDefault(unsigned n, unsigned fallback) {
    return n > 0 ? n : std::max(1u, fallback);
}

// When the replies held by the connections have shrunk by this much since their last peak, what they
// freed is handed back to the system.
constexpr std::size_t kTrimStep = 32u << 20;

} // namespace

// The bytes of the replies the connections hold until their clients read them. Replies of a
// megabyte are built and freed on every thread; glibc keeps what they freed in its arenas
// for reuse, so a crowd of clients that never read would leave the process at its peak size after
// they are gone. Once the held replies have shrunk by kTrimStep since their peak, the free memory of
// every arena goes back to the system (malloc_trim). A steady load, whose held replies stay far
// below that step, never trims and keeps reusing its memory.
class ReplyMemory {
public:
    void hold(std::size_t bytes) {
        const std::size_t now = held_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        std::size_t peak = peak_.load(std::memory_order_relaxed);
        while (now > peak && !peak_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    void release(std::size_t bytes) {
        const std::size_t now = held_.fetch_sub(bytes, std::memory_order_relaxed) - bytes;
        std::size_t peak = peak_.load(std::memory_order_relaxed);
        if (peak >= now + kTrimStep && peak_.compare_exchange_strong(peak, now, std::memory_order_relaxed))
            malloc_trim(0);
    }

private:
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> peak_{0}; // the most held since the last trim
};

// One event loop per thread: a connection belongs to one loop for its whole life, so its reads,
// writes and timers never meet another thread, and the loops share no queue (one loop run by every
// thread served half as many requests, its threads waiting on each other's locks).
struct Loop {
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
};

struct HttpService::Impl {
    Impl(HttpLimits l, unsigned loopCount, unsigned workerCount, Handler h, Place p)
        : limits(l), handler(std::move(h)), place(std::move(p)), loops(makeLoops(loopCount)),
          workers(workerCount), slowPool(workerCount), readers(readerCount(workerCount)) {
        schedule(workers, workerCount);
        schedule(slowPool, workerCount);
        schedule(readers, readerCount(workerCount));
    }

    // Long reads at once: one fewer than the workers (one per core by default), so that a core stays
    // for the loops however many arrive; at least one.
    static unsigned readerCount(unsigned workerCount) { return std::max(1u, workerCount - 1); }

    // Every pool thread on the short slice (http/ThreadScheduling), like the loops. One task per
    // thread, held until every thread has taken its own. The latch is shared: a task may still be
    // leaving its wait when this function returns.
    static void schedule(asio::thread_pool& pool, unsigned threads) {
        const auto started = std::make_shared<std::latch>(threads);
        for (unsigned i = 0; i < threads; ++i)
            asio::post(pool, [started] {
                scheduleCallingThread();
                started->arrive_and_wait();
            });
        started->wait();
    }

    static std::vector<std::unique_ptr<Loop>> makeLoops(unsigned n) {
        std::vector<std::unique_ptr<Loop>> v;
        for (unsigned i = 0; i < n; ++i)
            v.push_back(std::make_unique<Loop>());
        return v;
    }

    void accept();

    HttpLimits limits;
    Handler handler;
    Place place;
    // Before the loops: the connections still queued on them when they go count themselves out here.
    ReplyMemory replyMemory;
    std::atomic<std::size_t> connections{0};
    std::vector<std::unique_ptr<Loop>> loops;
    std::size_t nextLoop = 0; // the listener's loop only
    tcp::acceptor acceptor{loops.front()->ioc}; // at least one loop
    asio::steady_timer acceptPause{loops.front()->ioc};
    // Declared after the loops, so destroyed first: what is queued here holds connections whose
    // sockets belong to the loops. What may take long runs on `workers`, a password hash on `slowPool`,
    // a long read on `readers`.
    asio::thread_pool workers;
    asio::thread_pool slowPool;
    asio::thread_pool readers;

    asio::thread_pool& poolFor(Placement where) {
        switch (where) {
        case Placement::Slow:
            return slowPool;
        case Placement::Reads:
            return readers;
        default:
            return workers;
        }
    }

    // The certificate new HTTPS connections are served with; none: plain HTTP.
    std::shared_ptr<TlsIdentity> tlsIdentity() {
        std::lock_guard lock(tlsMutex);
        return tls;
    }
    std::mutex tlsMutex;
    std::shared_ptr<TlsIdentity> tls;

    std::mutex threadsMutex;
    std::vector<std::thread> threads;
    bool stopped = false;
    std::condition_variable stoppedChanged;
};

namespace {

// The time limit of an HTTPS connection's operation in progress, and the timer that ends it.
struct TimeLimit {
    explicit TimeLimit(const asio::any_io_executor& executor) : timer(executor) {}
    asio::steady_timer timer;
    std::chrono::steady_clock::time_point deadline;
    bool waiting = false; // the timer waits, for `deadline` or an earlier one
};

// A plain connection reads and writes its TCP stream, whose operations carry their time limits; an
// HTTPS one a TLS session on its socket, once the handshake is through, with a timer of its own that
// ends the wait in progress at the limit.
using PlainStream = beast::tcp_stream;
using TlsStream = TlsSocket;

template <class Stream> class Connection : public std::enable_shared_from_this<Connection<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    using std::enable_shared_from_this<Connection>::shared_from_this;

public:
    Connection(tcp::socket socket, HttpService::Impl& service) requires(!kTls)
        : peer_(peerAddress(socket)), stream_(std::move(socket)), service_(service),
          buffer_(service.limits.maxHeaderBytes + kReadSize) {
        service_.connections.fetch_add(1, std::memory_order_relaxed);
    }
    Connection(tcp::socket socket, HttpService::Impl& service, std::shared_ptr<TlsIdentity> identity) requires(kTls)
        : peer_(peerAddress(socket)), identity_(std::move(identity)),
          stream_(std::move(socket), identity_->context().native_handle()), limit_(stream_.get_executor()),
          service_(service), buffer_(service.limits.maxHeaderBytes + kReadSize) {
        service_.connections.fetch_add(1, std::memory_order_relaxed);
    }
    ~Connection() {
        releaseReply();
        service_.connections.fetch_sub(1, std::memory_order_relaxed);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if constexpr (kTls)
                self->handshake();
            else
                self->awaitRequest();
        });
    }

private:
    const HttpLimits& limits() const { return service_.limits; }
    tcp::socket& socket() { return stream_.socket(); }

    // The time limit of the operation about to start.
    void expiresAfter(std::chrono::milliseconds limit) {
        if constexpr (!kTls) {
            stream_.expires_after(limit);
        } else {
            // The timer is set again only for a limit that comes sooner than the one it waits for
            // (once a request, its head's); a later one is waited for when the timer goes off.
            limit_.deadline = std::chrono::steady_clock::now() + limit;
            if (!limit_.waiting || limit_.deadline < limit_.timer.expiry()) awaitDeadline();
        }
    }

    // Runs on the loop, as every use of the stream. When the limit in force has passed, the wait in
    // progress ends (its operation fails); a connection gone meanwhile is left alone.
    void awaitDeadline() {
        limit_.waiting = true;
        limit_.timer.expires_at(limit_.deadline);
        limit_.timer.async_wait([self = std::weak_ptr<Connection>(shared_from_this())](beast::error_code ec) {
            if (ec) return; // set again sooner, or the connection closed
            const auto connection = self.lock();
            if (!connection) return;
            connection->limit_.waiting = false;
            if (std::chrono::steady_clock::now() < connection->limit_.deadline) return connection->awaitDeadline();
            beast::error_code ignored;
            connection->socket().cancel(ignored);
        });
    }

    // Plain bytes under TLS: what a refused request's client still sends is thrown away unread.
    auto& rawStream() {
        if constexpr (kTls)
            return stream_.socket();
        else
            return stream_;
    }

    // The whole handshake within the request time limit from the connection's acceptance: a client
    // that sends nothing, or part of a hello, is closed then. It holds no thread meanwhile.
    void handshake() {
        expiresAfter(limits().requestTimeout);
        stream_.async_handshake([self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close(); // not TLS, a refused version...
            self->awaitRequest();
        });
    }

    // Between requests: wait for the first bytes of the next one under the idle limit.
    void awaitRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        parser_->body_limit(0);
        headerBytes_ = 0;
        if (buffer_.size() > 0) return startRequest(); // a pipelined request is already here
        expiresAfter(limits().idleTimeout);
        readMore([self = shared_from_this()] { self->startRequest(); });
    }

    // From the first byte of a request to its last header byte, one time limit in all.
    void startRequest() {
        expiresAfter(limits().requestTimeout);
        parseBuffered();
    }

    template <class Then> void readMore(Then then) {
        const std::size_t room = buffer_.max_size() - buffer_.size();
        stream_.async_read_some(buffer_.prepare(std::min(room, kReadSize)),
                                [self = shared_from_this(), then](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->close(); // closed by the client, or a timeout
                                    self->buffer_.commit(n);
                                    then();
                                });
    }

    // The parser takes whole lines and keeps what it took; the limit counts every byte of the
    // request line and headers together, however they were split on the way.
    void parseBuffered() {
        beast::error_code ec;
        const std::size_t used = parser_->put(buffer_.data(), ec);
        buffer_.consume(used);
        headerBytes_ += used;
        if (ec == http::error::need_more) ec = {};
        const bool done = parser_->is_header_done();
        if (!ec && (headerBytes_ > limits().maxHeaderBytes ||
                    (!done && headerBytes_ + buffer_.size() > limits().maxHeaderBytes)))
            ec = http::error::header_limit;
        if (ec || done) return onHeader(ec);
        readMore([self = shared_from_this()] { self->parseBuffered(); });
    }

    void onHeader(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(http::status::request_header_fields_too_large);
        if (ec == http::error::body_limit) return refuse(http::status::payload_too_large);
        if (ec) return refuse(http::status::bad_request);
        const auto length = parser_->content_length();
        if (parser_->chunked() || (length && *length > 0)) return refuse(http::status::payload_too_large);
        // This connection reads nothing more until its reply is written, so its requests are
        // answered in order and an unread reply is all it holds.
        const Placement where = service_.place ? service_.place(request()) : Placement::Workers;
        if (where == Placement::Loop) {
            handle();
            return write();
        }
        // Long work would hold up the other connections of this loop: it runs on a pool, the loop
        // goes on with its other connections meanwhile. The pool's thread starts the reply's write
        // itself (nothing else touches the connection until then), so the client does not wait for
        // the loop to wake up, which on a busy host takes a while; what the socket does not take at
        // once, and the next request, the loop carries on with (the write's completion runs there).
        // A TLS stream is used by its loop's thread alone: its reply is written from there.
        asio::post(service_.poolFor(where), [self = shared_from_this()] {
            self->handle();
            if constexpr (kTls)
                asio::post(self->stream_.get_executor(), [self] { self->write(); });
            else
                self->write();
        });
    }

    // The request fields of an exchange, as the parser holds them.
    HttpExchange request() const {
        const auto& req = parser_->get();
        HttpExchange ex;
        ex.method = req.method_string();
        ex.target = req.target();
        ex.cookie = req[http::field::cookie];
        // A proxy appends to the last of these headers: that one holds the address it saw.
        const auto [first, last] = req.equal_range("X-Forwarded-For");
        for (auto field = first; field != last; ++field)
            ex.forwardedFor = field->value();
        ex.peer = peer_;
        return ex;
    }

    // Runs the handler; a connection holds a thread only while its command runs.
    void handle() {
        const auto& req = parser_->get();
        HttpExchange ex = request();
        try {
            service_.handler(ex);
        } catch (...) {
            ex = HttpExchange{};
            ex.status = 500;
            ex.contentType = "text/plain";
        }
        reply_ = {};
        reply_.result(static_cast<unsigned>(ex.status));
        reply_.version(req.version());
        reply_.set(http::field::content_type, ex.contentType);
        for (const auto& [name, value] : ex.headers)
            reply_.insert(name, value);
        setBody(std::move(ex.body), std::move(ex.sharedBody));
        reply_.keep_alive(req.keep_alive());
        reply_.prepare_payload();
    }

    // Points the reply at its body: the connection's own, or one shared with other connections (a
    // kept reply), which this connection holds until the reply is gone. Either counts as held here.
    void setBody(std::string own, std::shared_ptr<const std::string> shared) {
        ownBody_ = std::move(own);
        sharedBody_ = std::move(shared);
        const std::string& body = sharedBody_ ? *sharedBody_ : ownBody_;
        reply_.body() = {body.data(), body.size()};
        heldBytes_ = sharedBody_ ? sharedBody_->size() : ownBody_.capacity();
        service_.replyMemory.hold(heldBytes_);
    }

    // The reply is gone (written, or the connection ends with it). Its body is freed here: assigning
    // an empty string would keep the body's storage (a short string is copied into it), and a
    // keep-alive connection would hold its last reply for as long as it stays open.
    void releaseReply() {
        reply_ = {};
        std::string().swap(ownBody_);
        sharedBody_.reset();
        service_.replyMemory.release(std::exchange(heldBytes_, 0));
    }

    void write() {
        expiresAfter(limits().writeTimeout);
        http::async_write(stream_, reply_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            if (self->reply_.need_eof()) return self->lingeringClose();
            self->releaseReply();
            self->awaitRequest();
        });
    }

    // A request the server will not read: the status, then the connection closes.
    void refuse(http::status status) {
        parser_.reset();
        buffer_.clear();
        reply_ = {};
        reply_.result(status);
        reply_.version(11);
        reply_.set(http::field::content_type, "text/plain");
        reply_.keep_alive(false);
        setBody(std::string(http::obsolete_reason(status)) + "\n", nullptr);
        reply_.prepare_payload();
        write();
    }

    void lingeringClose() {
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_send, ignored);
        expiresAfter(std::min(kMaxLinger, limits().requestTimeout));
        discard();
    }

    void discard() {
        if (!scratch_) scratch_ = std::make_unique<std::array<char, 4096>>();
        rawStream().async_read_some(asio::buffer(*scratch_),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                        self->discarded_ += n;
                                        if (ec || self->discarded_ >= kMaxDiscard) return self->close();
                                        self->discard();
                                    });
    }

    void close() {
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        if constexpr (kTls) {
            limit_.timer.cancel();
            socket().close(ignored);
        } else {
            stream_.close();
        }
        releaseReply();
    }

    std::string peer_; // the client's address, as the handlers see it
    std::shared_ptr<TlsIdentity> identity_; // HTTPS: what its stream was made with, kept while it lives
    Stream stream_;
    // HTTPS: the time limit of the operation in progress, and the timer that ends it.
    std::conditional_t<kTls, TimeLimit, std::monostate> limit_;
    HttpService::Impl& service_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    http::response<http::span_body<const char>> reply_; // its body: ownBody_ or *sharedBody_
    std::string ownBody_;
    std::shared_ptr<const std::string> sharedBody_;
    std::size_t headerBytes_ = 0; // of the request being read, taken by the parser
    std::unique_ptr<std::array<char, 4096>> scratch_;
    std::size_t discarded_ = 0;
    std::size_t heldBytes_ = 0; // of the reply's body, counted in the service's ReplyMemory
};

} // namespace

void HttpService::Impl::accept() {
    acceptor.async_accept(loops[nextLoop++ % loops.size()]->ioc, [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open() || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of file descriptors or a similar passing fault: try again shortly instead of spinning.
            acceptPause.expires_after(std::chrono::milliseconds(50));
            acceptPause.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        beast::error_code ignored;
        // Without TCP_NODELAY, Nagle's algorithm meets delayed ACKs: ~40 ms per keep-alive request.
        socket.set_option(tcp::no_delay(true), ignored);
        if (auto identity = tlsIdentity())
            std::make_shared<Connection<TlsStream>>(std::move(socket), *this, std::move(identity))->start();
        else
            std::make_shared<Connection<PlainStream>>(std::move(socket), *this)->start();
        accept();
    });
}

HttpService::HttpService(HttpLimits limits, HttpThreads threads, Handler handler, Place place) {
    const unsigned cores = std::thread::hardware_concurrency();
    impl_ = std::make_unique<Impl>(limits, orDefault(threads.loops, cores), orDefault(threads.workers, cores),
                                   std::move(handler), std::move(place));
}

void HttpService::useTls(std::shared_ptr<TlsIdentity> identity) {
    // OpenSSL writes the sockets itself, with write(): a client gone before its reply would raise
    // SIGPIPE, whose default ends the process. The failed write is enough.
    std::signal(SIGPIPE, SIG_IGN);
    std::lock_guard lock(impl_->tlsMutex);
    impl_->tls = std::move(identity);
}

std::size_t HttpService::openConnections() const {
    return impl_->connections.load(std::memory_order_relaxed);
}

HttpService::~HttpService() {
    stop();
}

namespace {

// The address given, or the first one a host name resolves to.
tcp::endpoint listenEndpoint(asio::io_context& ioc, const std::string& host, int port) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) return tcp::endpoint(address, static_cast<unsigned short>(port));
    tcp::resolver resolver(ioc);
    const auto found = resolver.resolve(host, std::to_string(port));
    if (found.empty()) throw std::runtime_error("endereço desconhecido: " + host);
    return *found.begin();
}

void openAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
}

} // namespace

int HttpService::bind(const std::string& host, int port) {
    Impl& s = *impl_;
    try {
        openAndBind(s.acceptor, listenEndpoint(s.loops.front()->ioc, host, port));
        s.acceptor.listen(asio::socket_base::max_listen_connections);
        s.accept();
        return s.acceptor.local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        beast::error_code ignored;
        s.acceptor.close(ignored);
        throw std::runtime_error(e.what());
    }
}

void checkListen(const std::string& host, int port) {
    try {
        asio::io_context ioc;
        tcp::acceptor acceptor(ioc);
        openAndBind(acceptor, listenEndpoint(ioc, host, port));
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error(e.what());
    }
}

std::optional<bool> isLoopbackHost(const std::string& host) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) return address.is_loopback();
    asio::io_context ioc;
    tcp::resolver resolver(ioc);
    const auto found = resolver.resolve(host, "", ec);
    if (ec || found.empty()) return std::nullopt;
    return std::all_of(found.begin(), found.end(),
                       [](const auto& entry) { return entry.endpoint().address().is_loopback(); });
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
    beast::error_code ignored;
    s.acceptor.close(ignored); // no loop runs any more
    // Commands already running finish (their replies are dropped); those still queued never start.
    for (asio::thread_pool* pool : {&s.workers, &s.slowPool, &s.readers}) {
        pool->stop();
        pool->join();
    }
}

} // namespace zalt::backend
