#include "http/HttpService.h"

#include "http/LoginQueue.h"
#include "http/ThreadScheduling.h"
#include "http/TlsIdentity.h"
#include "http/TlsSocket.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>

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
// After accepting failed, the next try when no connection has gone meanwhile.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// The first byte of a TLS connection: a handshake record.
constexpr unsigned char kTlsHandshakeRecord = 0x16;
// The reply to plain HTTP on the HTTPS port.
const std::string& plainHttpOnHttps() {
    static const std::string reply = [] {
        const std::string body =
            "Este servidor atende somente HTTPS nesta porta: use https:// no endereço.\n";
        return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }();
    return reply;
}

// The address a connection comes from, as the socket gives it (ClientAddress reads it).
std::string peerAddress(const tcp::socket& socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    return ec ? std::string() : remote.address().to_string();
}

// Whether the client has closed its side (or reset) the connection: looked at without waiting and
// without reading, so that bytes it sent meanwhile stay for the parser.
bool peerHasGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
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

// A connection waiting for its client with nothing of a request in hand: a keep-alive connection
// between requests, or one whose client has sent nothing of its handshake yet. Linked into its loop's
// IdleConnections while it waits.
class IdleConnection {
public:
    // Closes the connection on its loop if it is still idle there (its client may have begun a
    // request meanwhile); from any thread.
    virtual void evict() = 0;

protected:
    ~IdleConnection() = default;

private:
    friend class IdleConnections;
    std::chrono::steady_clock::time_point since_;
    IdleConnection* older_ = nullptr;
    IdleConnection* newer_ = nullptr;
    bool linked_ = false;
};

// The idle connections of one loop, the longest idle first. Its loop adds and removes them (once a
// request at most, under a lock no other thread takes but to evict, so nothing is allocated and
// nothing waits); the listener reads the oldest of every loop and evicts the oldest of all.
class IdleConnections {
public:
    void add(IdleConnection& c) {
        std::lock_guard lock(mutex_);
        c.since_ = std::chrono::steady_clock::now();
        c.older_ = newest_;
        c.newer_ = nullptr;
        (newest_ ? newest_->newer_ : oldest_) = &c;
        newest_ = &c;
        c.linked_ = true;
        ++size_;
    }
    void remove(IdleConnection& c) {
        std::lock_guard lock(mutex_);
        unlink(c);
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return size_;
    }
    // Since when the longest idle has waited; none when no connection is idle.
    std::optional<std::chrono::steady_clock::time_point> oldestSince() {
        std::lock_guard lock(mutex_);
        if (!oldest_) return std::nullopt;
        return oldest_->since_;
    }
    // Takes the longest idle out of the list and evicts it; false when none is idle.
    bool evictOldest() {
        std::lock_guard lock(mutex_);
        IdleConnection* c = oldest_;
        if (!c) return false;
        unlink(*c);
        c->evict(); // under the lock: the connection cannot be freed meanwhile (its destructor removes it)
        return true;
    }

private:
    void unlink(IdleConnection& c) {
        if (!c.linked_) return;
        (c.older_ ? c.older_->newer_ : oldest_) = c.newer_;
        (c.newer_ ? c.newer_->older_ : newest_) = c.older_;
        c.older_ = c.newer_ = nullptr;
        c.linked_ = false;
        --size_;
    }

    std::mutex mutex_;
    IdleConnection* oldest_ = nullptr;
    IdleConnection* newest_ = nullptr;
    std::size_t size_ = 0;
};

// One event loop per thread: a connection belongs to one loop for its whole life, so its reads,
// writes and timers never meet another thread, and the loops share no queue (one loop run by every
// thread served half as many requests, its threads waiting on each other's locks).
struct Loop {
    // Before the loop: the connections still queued on it when it goes leave this list.
    IdleConnections idle;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
};

// A line for the operator at most once per interval, with how many times it was due meanwhile. Used
// by the listener's loop alone.
class OccasionalNotice {
public:
    static constexpr std::chrono::minutes kInterval{1};
    template <class Text> void report(const HttpService::Notice& notice, Text text) {
        const auto now = std::chrono::steady_clock::now();
        if (last_ && now - *last_ < kInterval) {
            ++skipped_;
            return;
        }
        std::string line = text();
        if (skipped_ > 0) line += " (mais " + std::to_string(skipped_) + " vezes desde o aviso anterior)";
        last_ = now;
        skipped_ = 0;
        if (notice) notice(line);
    }

private:
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t skipped_ = 0;
};

struct HttpService::Impl {
    Impl(HttpLimits l, unsigned loopCount, unsigned workerCount, Handler h, Place p)
        : limits(l), handler(std::move(h)), place(std::move(p)), loops(makeLoops(loopCount)),
          poolThreads(2 * workerCount + readerCount(workerCount)), workers(workerCount),
          logins(loginQueueOptions(l, workerCount)),
          readers(readerCount(workerCount)) {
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

    // Each loop's reactor (its epoll, timer and wake-up descriptors) is made here, so that the
    // descriptors the service takes are all taken once it is built.
    static std::vector<std::unique_ptr<Loop>> makeLoops(unsigned n) {
        std::vector<std::unique_ptr<Loop>> v;
        for (unsigned i = 0; i < n; ++i) {
            v.push_back(std::make_unique<Loop>());
            asio::steady_timer reactorMade(v.back()->ioc);
        }
        return v;
    }

    void accept();
    void admit();
    void resumeAccepting();
    void acceptFailed(const beast::error_code& ec);
    void waitForRoom();
    bool makeRoom();

    // Connections that count against the cap: those open, less those closed or chosen to be.
    std::size_t countedConnections() const {
        const std::size_t open = connections.load();
        const std::size_t leaving = evicting.load();
        return open > leaving ? open - leaving : 0;
    }
    bool atCap() const { return maxConnections > 0 && countedConnections() >= maxConnections; }
    // The connection chosen to make room was no longer idle: while the connections are above the cap,
    // the longest idle now gives way.
    void evictionDeclined() {
        asio::post(loops.front()->ioc, [this] {
            if (maxConnections > 0 && countedConnections() > maxConnections) makeRoom();
        });
    }
    // A connection went, or fell idle: the listener, if waiting for one, accepts again.
    void roomMayHaveFreed() {
        if (acceptWaits.load() && acceptWaits.exchange(false))
            asio::post(loops.front()->ioc, [this] { resumeAccepting(); });
    }

    HttpLimits limits;
    Handler handler;
    Place place;
    // Before the loops: the connections still queued on them when they go count themselves out here.
    ReplyMemory replyMemory;
    std::atomic<std::size_t> connections{0};
    std::size_t maxConnections = 0;       // 0: no cap
    std::atomic<std::size_t> evicting{0}; // evicted (or about to be), not yet gone
    std::atomic<bool> acceptWaits{false}; // the listener waits for a connection to go or fall idle
    HttpService::Notice notice;
    std::vector<std::unique_ptr<Loop>> loops;
    std::size_t nextLoop = 0; // the listener's loop only
    const std::size_t poolThreads;              // of workers, logins and readers
    tcp::acceptor acceptor{loops.front()->ioc}; // at least one loop
    asio::steady_timer acceptPause{loops.front()->ioc};
    bool accepting = false; // an accept is under way; the listener's loop alone
    // Accepted at the cap, while no connection was idle: served once one is, or one goes.
    std::optional<std::pair<tcp::socket, Loop*>> waitingForRoom;
    OccasionalNotice capNotice, acceptNotice; // the listener's loop alone
    // Declared after the loops, so destroyed first: what is queued here holds connections whose
    // sockets belong to the loops. What may take long runs on `workers`, a password hash in `logins`,
    // a long read on `readers`.
    asio::thread_pool workers;
    LoginQueue logins;
    asio::thread_pool readers;

    asio::thread_pool& poolFor(Placement where) { return where == Placement::Reads ? readers : workers; }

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

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>, private IdleConnection {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    using std::enable_shared_from_this<Connection>::shared_from_this;

public:
    Connection(tcp::socket socket, HttpService::Impl& service, Loop& loop) requires(!kTls)
        : peer_(peerAddress(socket)), stream_(std::move(socket)), service_(service), loop_(loop),
          buffer_(service.limits.maxHeaderBytes + kReadSize) {
        service_.connections.fetch_add(1);
    }
    Connection(tcp::socket socket, HttpService::Impl& service, Loop& loop,
               std::shared_ptr<TlsIdentity> identity) requires(kTls)
        : peer_(peerAddress(socket)), identity_(std::move(identity)),
          stream_(std::move(socket), identity_->context().native_handle()), limit_(stream_.get_executor()),
          service_(service), loop_(loop), buffer_(service.limits.maxHeaderBytes + kReadSize) {
        service_.connections.fetch_add(1);
    }
    ~Connection() {
        releaseReply();
        if (service_.maxConnections > 0) loop_.idle.remove(*this);
        if (evicted_) service_.evicting.fetch_sub(1);
        service_.connections.fetch_sub(1);
        service_.roomMayHaveFreed();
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
    // that sends nothing, or part of a hello, is closed then. It holds no thread meanwhile. Until its
    // client's first byte, the connection is idle. That byte tells a TLS handshake from plain HTTP
    // sent to this port by mistake, which is told so (answerPlainHttp); anything else is closed. A
    // failed handshake is not logged: every scanner would fill the log.
    void handshake() {
        expiresAfter(limits().requestTimeout);
        enterIdle();
        stream_.async_peek_first([self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->leaveIdle();
            if (ec) return self->close();
            const unsigned char first = self->stream_.firstByte();
            if (first == kTlsHandshakeRecord) return self->tlsHandshake();
            if (first >= 'A' && first <= 'Z') return self->answerPlainHttp(); // "GET /..."
            self->close();
        });
    }

    void tlsHandshake() {
        stream_.async_handshake([self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close(); // not TLS, a refused version, group or suite...
            self->awaitRequest();
        });
    }

    // Waiting for its client with nothing of a request in hand: at the connection cap, the connection
    // idle the longest gives way to a new one.
    void enterIdle() {
        if (service_.maxConnections == 0) return;
        idle_ = true;
        loop_.idle.add(*this);
        service_.roomMayHaveFreed();
    }
    void leaveIdle() {
        if (!idle_) return;
        idle_ = false;
        loop_.idle.remove(*this);
    }

    void evict() override {
        service_.evicting.fetch_add(1);
        asio::post(loop_.ioc, [self = this->weak_from_this(), &service = service_] {
            const auto connection = self.lock();
            if (connection && connection->idle_) {
                connection->evicted_ = true; // counted out of `evicting` when it is gone
                connection->leaveIdle();
                return connection->close();
            }
            // Gone already, or its client began a request meanwhile: another gives way instead.
            service.evicting.fetch_sub(1);
            service.evictionDeclined();
        });
    }

    // A plain 400 in clear, within the handshake's time limit; the request is not read.
    void answerPlainHttp() {
        asio::async_write(socket(), asio::buffer(plainHttpOnHttps()),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->tcpLinger();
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
        enterIdle();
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
                                    self->leaveIdle();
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
        Placement where = service_.place ? service_.place(request()) : Placement::Workers;
        if (where == Placement::Loop) {
            const auto elsewhere = handle(true);
            if (!elsewhere) return write();
            where = *elsewhere;
        }
        if (where == Placement::Slow || where == Placement::SlowFirst) return queueLogin(where);
        // Long work would hold up the other connections of this loop: it runs on a pool, the loop
        // goes on with its other connections meanwhile. The pool's thread starts the reply's write
        // itself (nothing else touches the connection until then), so the client does not wait for
        // the loop to wake up, which on a busy host takes a while; what the socket does not take at
        // once, and the next request, the loop carries on with (the write's completion runs there).
        // A TLS stream is used by its loop's thread alone: its reply is written from there.
        asio::post(service_.poolFor(where), [self = shared_from_this()] { self->handleAndWrite(); });
    }

    void handleAndWrite(bool busy = false) {
        handle(false, busy);
        if constexpr (kTls)
            asio::post(stream_.get_executor(), [self = shared_from_this()] { self->write(); });
        else
            write();
    }

    // A login waits in the login queue. Turned away there (busy), it is answered at once; its client
    // gone by its turn, it is closed on its loop, unhashed.
    void queueLogin(Placement where) {
        const auto turn = where == Placement::SlowFirst ? LoginQueue::Turn::First : LoginQueue::Turn::Later;
        service_.logins.push(
            turn, {.run = [self = shared_from_this()](LoginQueue::Verdict verdict) {
                       if (verdict != LoginQueue::Verdict::Gone)
                           return self->handleAndWrite(verdict == LoginQueue::Verdict::Busy);
                       asio::post(self->stream_.get_executor(), [self] { self->close(); });
                   },
                   .wanted = [self = this->weak_from_this()] {
                       const auto connection = self.lock();
                       return connection && !peerHasGone(connection->socket().native_handle());
                   }});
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
        const auto [firstProto, lastProto] = req.equal_range("X-Forwarded-Proto");
        for (auto field = firstProto; field != lastProto; ++field)
            ex.forwardedProto = field->value();
        return ex;
    }

    // Runs the handler; a connection holds a thread only while its command runs. On a loop, the
    // handler may send the request to a pool instead: returned, and nothing is answered here.
    std::optional<Placement> handle(bool onLoop = false, bool busy = false) {
        const auto& req = parser_->get();
        HttpExchange ex = request();
        ex.onLoop = onLoop;
        ex.busy = busy;
        try {
            service_.handler(ex);
            if (onLoop && ex.runElsewhere && *ex.runElsewhere != Placement::Loop) return ex.runElsewhere;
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
        return std::nullopt;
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

    // After a reply that ends the connection: over TLS, close_notify first, so the client knows the
    // reply is whole.
    void lingeringClose() {
        if constexpr (kTls) {
            if (stream_.canShutdown()) {
                expiresAfter(closeNotifyLimit());
                return stream_.async_shutdown([self = shared_from_this()](beast::error_code ec, std::size_t) {
                    if (ec) return self->close();
                    self->tcpLinger();
                });
            }
        }
        tcpLinger();
    }

    void tcpLinger() {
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

public:
    // Ends the connection, on its loop, at any time: over TLS with close_notify first (within
    // closeNotifyLimit(), waiting for a socket that does not take it, holding no thread), then the
    // socket is closed. An operation still pending then fails, and its handler's close() finds the
    // socket closed already.
    void close() {
        if constexpr (kTls) {
            if (stream_.canShutdown()) {
                expiresAfter(closeNotifyLimit());
                return stream_.async_shutdown(
                    [self = shared_from_this()](beast::error_code, std::size_t) { self->closeSocket(); });
            }
        }
        closeSocket();
    }

private:
    // A client that does not read holds close_notify this long at most.
    std::chrono::milliseconds closeNotifyLimit() const { return std::min(kMaxLinger, limits().writeTimeout); }

    void closeSocket() {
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
    Loop& loop_;
    bool idle_ = false;    // in loop_.idle; the loop's thread alone
    bool evicted_ = false; // closed to make room, counted in the service's `evicting` until it goes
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

// On the listener's loop, as everything the listener does. One accept at a time, none while a new
// connection waits for room: the clients after it wait in the system's listen queue.
void HttpService::Impl::accept() {
    if (accepting || waitingForRoom || !acceptor.is_open()) return;
    accepting = true;
    Loop& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop.ioc, [this, &loop](beast::error_code ec, tcp::socket socket) {
        accepting = false;
        if (!acceptor.is_open() || ec == asio::error::operation_aborted) return;
        if (ec) return acceptFailed(ec);
        waitingForRoom.emplace(std::move(socket), &loop);
        admit();
    });
}

// Serves the connection accepted last once there is room for it, then accepts the next.
void HttpService::Impl::admit() {
    if (atCap() && !makeRoom()) return waitForRoom();
    auto [socket, loop] = std::move(*waitingForRoom);
    waitingForRoom.reset();
    beast::error_code ignored;
    // Without TCP_NODELAY, Nagle's algorithm meets delayed ACKs: ~40 ms per keep-alive request.
    socket.set_option(tcp::no_delay(true), ignored);
    if (auto identity = tlsIdentity())
        std::make_shared<Connection<TlsStream>>(std::move(socket), *this, *loop, std::move(identity))
            ->start();
    else
        std::make_shared<Connection<PlainStream>>(std::move(socket), *this, *loop)->start();
    accept();
}

// After roomMayHaveFreed() or the pause after a failure.
void HttpService::Impl::resumeAccepting() {
    acceptPause.cancel();
    if (waitingForRoom) return admit();
    accept();
}

// At the cap: the connection idle the longest, of every loop, is closed to make room for a new one.
// False when none is idle.
bool HttpService::Impl::makeRoom() {
    for (;;) {
        Loop* oldest = nullptr;
        std::chrono::steady_clock::time_point since;
        for (auto& loop : loops)
            if (const auto s = loop->idle.oldestSince(); s && (!oldest || *s < since)) {
                oldest = loop.get();
                since = *s;
            }
        if (!oldest) {
            capNotice.report(notice, [&] {
                return "limite de " + std::to_string(maxConnections) +
                       " conexões atingido, nenhuma ociosa: as novas esperam na fila do sistema";
            });
            return false;
        }
        if (oldest->idle.evictOldest()) {
            capNotice.report(notice, [&] {
                return "limite de " + std::to_string(maxConnections) +
                       " conexões atingido: a ociosa há mais tempo foi fechada para dar lugar a uma nova";
            });
            return true;
        }
        // Its idle connection began a request meanwhile: look again.
    }
}

// Until a connection goes or falls idle (roomMayHaveFreed()).
void HttpService::Impl::waitForRoom() {
    acceptWaits.store(true);
    // What changed before the flag was up found it down: look again.
    if (!atCap() || std::any_of(loops.begin(), loops.end(), [](auto& l) { return l->idle.oldestSince(); }))
        roomMayHaveFreed();
}

// Out of descriptors or buffers (or a passing fault): no spinning on the listening socket, and one
// line a minute for the operator. Accepting resumes when a connection goes, or after a short pause (a
// descriptor may come free elsewhere in the process or the system).
void HttpService::Impl::acceptFailed(const beast::error_code& ec) {
    if (ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system ||
        ec == asio::error::no_buffer_space || ec == asio::error::no_memory)
        acceptNotice.report(notice, [&] {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            return "não foi possível aceitar uma conexão: " + ec.message() +
                   " (limite de descritores de arquivo " + std::to_string(files.rlim_cur) + ", " +
                   std::to_string(connections.load()) +
                   " conexões abertas); as novas esperam na fila do sistema até um descritor se liberar";
        });
    acceptWaits.store(true);
    acceptPause.expires_after(kAcceptRetry);
    acceptPause.async_wait([this](beast::error_code ec) {
        if (!ec && acceptWaits.exchange(false)) resumeAccepting();
    });
}

HttpService::HttpService(HttpLimits limits, HttpThreads threads, Handler handler, Place place) {
    const unsigned cores = std::thread::hardware_concurrency();
    impl_ = std::make_unique<Impl>(limits, orDefault(threads.loops, cores), orDefault(threads.workers, cores),
                                   std::move(handler), std::move(place));
}

void HttpService::limitConnections(std::size_t max) {
    impl_->maxConnections = max;
}

void HttpService::reportTo(Notice notice) {
    impl_->notice = std::move(notice);
}

std::size_t HttpService::handlerThreads() const {
    return impl_->loops.size() + impl_->poolThreads;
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

std::size_t HttpService::idleConnections() const {
    std::size_t idle = 0;
    for (auto& loop : impl_->loops)
        idle += loop->idle.size();
    return idle;
}

std::size_t HttpService::queuedLogins() const {
    return impl_->logins.queued();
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
    if (found.empty()) throw BindError(std::make_error_code(std::errc::address_not_available));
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
        throw BindError(e.code());
    }
}

void checkListen(const std::string& host, int port) {
    try {
        asio::io_context ioc;
        tcp::acceptor acceptor(ioc);
        openAndBind(acceptor, listenEndpoint(ioc, host, port));
    } catch (const boost::system::system_error& e) {
        throw BindError(e.code());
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
    s.acceptWaits.store(false); // a connection that goes from now on wakes no listener
    beast::error_code ignored;
    s.acceptor.close(ignored); // no loop runs any more
    // Commands already running finish (their replies are dropped); those still queued never start.
    for (asio::thread_pool* pool : {&s.workers, &s.readers}) {
        pool->stop();
        pool->join();
    }
    s.logins.stop();
}

} // namespace zalt::backend
