#pragma once
// One HTTP/1.1 connection of HttpService, plain (PlainSocket) or over TLS (TlsSocket), on its loop.
// Only HttpService.cpp makes them; the header keeps the connection's life apart from the service's
// threads and listener.
//
// Its life: (HTTPS) the first byte and the handshake; then requests one at a time: the wait for the
// next one, its head, its command (on the loop or on a pool), its reply; then the close.
//
// One closing state. Whatever ends the connection (a time limit, the client gone, a request refused
// or asking to close, eviction at the cap) calls close(), on the loop: from that moment the connection
// is closing (closing(), readable from any thread), every read, write and wait in progress is
// cancelled or finds it closing and does nothing else, nothing that arrives is parsed or run, a queued
// command does not start; then, in this one place, close_notify (HTTPS, within a short limit), the
// wait that lets the client read a refusal (lingering), and the socket's close, which is when the
// connection stops counting against the cap. The server's stop ends the loops instead: a connection
// still open then is closed as it goes (its destructor), close_notify said if the socket takes it at
// once, without lingering.
//
// One time limit (http/Deadline), plain and TLS alike: each phase sets it (limitTo()); the streams
// refuse every step and wait once it has passed, and a timer closes the connection when it passes
// while the connection waits. A request's head has requestTimeout from its first byte, whatever its
// records or pieces; while a command runs there is none.
//
// Idle (waitIdle()): waiting for its client with nothing of a request in hand (after its acceptance,
// after its handshake, between requests), under the idle limit (the request limit before the
// handshake), and with a cap on the cap's idle list. The wait ends in the turn of its loop that takes
// its client's first bytes from the socket, over TLS whether OpenSSL can decrypt anything of them yet
// or not: a record begun is a request begun, under the request limit. So an idle connection's client
// has sent nothing but what still waits in the socket, and asked to make room its loop closes it only
// if not a byte waits there: a request that has arrived is never cut. Its grace at the cap runs from
// its client's connect for one just accepted (the kernel's count), from the moment it fell idle
// otherwise; an eviction asked during one idle spell does not close it in a later one.

#include "http/ConnectionCap.h"
#include "http/Deadline.h"
#include "http/HttpService.h"
#include "http/PlainSocket.h"
#include "http/ReplyMemory.h"
#include "http/RequestHead.h"
#include "http/SocketLook.h"
#include "http/TlsIdentity.h"
#include "http/TlsSocket.h"
#include "login/LoginQueue.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zalt::backend {

// One event loop per thread: a connection belongs to one loop for its whole life, so its reads,
// writes and timers never meet another thread, and the loops share no queue (one loop run by every
// thread served half as many requests, its threads waiting on each other's locks).
struct Loop {
    explicit Loop(std::size_t i) : index(i) {}
    const std::size_t index; // its idle list in the cap
    boost::asio::io_context ioc{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{ioc.get_executor()};
};

// What the connections of a service share. Outlives the loops (and so every connection).
class ConnectionHost {
public:
    ConnectionHost(HttpLimits l, HttpService::Handler h, HttpService::Place p, std::size_t loops)
        : limits(l), handler(std::move(h)), place(std::move(p)), cap(loops) {}

    const HttpLimits limits;
    const HttpService::Handler handler;
    const HttpService::Place place;
    ReplyMemory replyMemory;
    ConnectionCap cap;
    std::atomic<std::size_t> live{0}; // connections not yet gone (closed, and no work of theirs queued)

    // Workers or Reads; a login waits in the login queue instead (queueLogin()).
    virtual boost::asio::thread_pool& poolFor(Placement where) = 0;
    virtual void queueLogin(LoginQueue::Job job) = 0;

protected:
    ~ConnectionHost() = default;
};

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>, private ConnectionCap::Member {
    static constexpr bool kTls = std::is_same_v<Stream, TlsSocket>;
    using std::enable_shared_from_this<Connection>::shared_from_this;
    using std::enable_shared_from_this<Connection>::weak_from_this;
    using Clock = Deadline::Clock;
    using tcp = boost::asio::ip::tcp;
    using error_code = boost::system::error_code;

public:
    Connection(tcp::socket socket, ConnectionHost& host, Loop& loop) requires(!kTls)
        : peer_(peerAddress(socket)), timer_(loop.ioc), stream_(std::move(socket), deadline_), host_(host),
          loop_(loop), buffer_(host.limits.maxHeaderBytes + kReadSize), head_(host.limits.maxHeaderBytes) {
        counted();
    }
    Connection(tcp::socket socket, ConnectionHost& host, Loop& loop, std::shared_ptr<TlsIdentity> identity)
        requires(kTls)
        : peer_(peerAddress(socket)), identity_(std::move(identity)), timer_(loop.ioc),
          stream_(std::move(socket), identity_->context().native_handle(), deadline_), host_(host), loop_(loop),
          buffer_(host.limits.maxHeaderBytes + kReadSize), head_(host.limits.maxHeaderBytes) {
        counted();
    }
    // The server's stop leaves connections open: closed here, close_notify said if the socket takes it.
    ~Connection() {
        leaveIdle();
        closeSocket();
        host_.live.fetch_sub(1);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() {
        boost::asio::dispatch(loop_.ioc, [self = shared_from_this()] {
            if constexpr (kTls)
                self->awaitFirstByte();
            else
                self->awaitRequest(self->quietSinceConnected());
        });
    }

    // Whether the connection has begun to close: a queued command whose reply nobody would read may
    // be dropped. From any thread.
    bool closing() const { return closing_.load(std::memory_order_relaxed); }

private:
    // One read takes what is there, up to this much.
    static constexpr std::size_t kReadSize = 4096;
    // After a refusal the connection is closed gracefully: what the client still sends is thrown away
    // (at most this much, for at most this long), so its unread bytes do not turn our close into a
    // reset that would destroy the refusal before the client reads it.
    static constexpr std::size_t kMaxDiscard = 64 * 1024;
    static constexpr std::chrono::milliseconds kMaxLinger{1000};
    // The first byte of a TLS connection: a handshake record.
    static constexpr unsigned char kTlsHandshakeRecord = 0x16;

    static std::string peerAddress(const tcp::socket& socket) {
        error_code ec;
        const tcp::endpoint remote = socket.remote_endpoint(ec);
        return ec ? std::string() : remote.address().to_string();
    }
    // The reply to plain HTTP on the HTTPS port.
    static const std::string& plainHttpOnHttps() {
        static const std::string reply = [] {
            const std::string body =
                "Este servidor atende somente HTTPS nesta porta: use https:// no endereço.\n";
            return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }();
        return reply;
    }

    void counted() {
        host_.live.fetch_add(1);
        host_.cap.opened();
    }
    const HttpLimits& limits() const { return host_.limits; }
    tcp::socket& socket() { return stream_.socket(); }

    // ---- the time limit

    // The limit of what starts now. The timer is set again only for a limit sooner than the one it
    // waits for (once a request, its head's); a later one is waited for when it goes off. A pool's
    // thread starting a reply's write leaves the timer to the loop: it goes off no later than that
    // write's limit (waitForCommand()).
    void limitTo(std::chrono::milliseconds limit) {
        deadline_.set(Clock::now() + limit);
        if (!loop_.ioc.get_executor().running_in_this_thread()) return;
        if (!timerWaits_ || deadline_.at() < timerAt_) arm(deadline_.at());
    }

    // A command runs: no limit, but the timer looks again every writeTimeout, so that it never waits
    // past the limit of the reply's write, which a pool's thread may start.
    void waitForCommand() {
        deadline_.lift();
        const auto next = Clock::now() + limits().writeTimeout;
        if (!timerWaits_ || next < timerAt_) arm(next);
    }

    void arm(Clock::time_point at) {
        timerWaits_ = true;
        timerAt_ = at;
        timer_.expires_at(at);
        timer_.async_wait([self = weak_from_this()](const error_code& ec) {
            if (ec) return; // set again, or the connection went
            if (const auto connection = self.lock()) connection->timerWentOff();
        });
    }

    void timerWentOff() {
        timerWaits_ = false;
        if (!socket().is_open()) return;
        if (deadline_.lifted()) return arm(Clock::now() + limits().writeTimeout);
        if (!deadline_.passed()) return arm(deadline_.at());
        if (closing()) return closeSocket(); // close_notify or the linger took too long
        close();
    }

    // ---- idle

    // Idle: waiting for its client with nothing of a request in hand, under `limit`. At the
    // connection cap, the connection idle the longest gives way to a new one. `quietFor`: how long its
    // client has sent nothing already (its grace at the cap is that much shorter). The wait ends, and
    // the connection leaves idle (leaveIdle()), in the turn that takes its client's first bytes from
    // the socket, whatever they are.
    void waitIdle(std::chrono::milliseconds limit, std::chrono::milliseconds quietFor = {}) {
        limitTo(limit);
        if (host_.cap.max() == 0) return;
        idle_ = true;
        host_.cap.enterIdle(*this, loop_.index, quietFor);
    }

    void leaveIdle() {
        if (!std::exchange(idle_, false)) return;
        host_.cap.leaveIdle(*this);
    }

    // Something of its client's next request is in hand: in the parser's buffer, or in OpenSSL's
    // (decrypted, or a record begun). Its client's bytes still in the socket are not: the wait reads
    // them at once.
    bool requestBegun() const { return buffer_.size() > 0 || stream_.hasBufferedBytes(); }

    // Just accepted: how long ago its client connected (or last sent a byte), as the kernel saw it,
    // the time it spent in the listen queue included. Once a connection, at the cap only.
    std::chrono::milliseconds quietSinceConnected() {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (host_.cap.max() == 0 ||
            ::getsockopt(socket().native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
            return {};
        return std::chrono::milliseconds(info.tcpi_last_data_recv);
    }

    // Closed if, when its loop looks, it is still in the idle spell it was asked in and nothing of its
    // client has come: neither a request begun nor a byte in the socket (a ClientHello or a request
    // not read yet).
    void evict(std::uint64_t spell) override {
        boost::asio::post(loop_.ioc, [self = weak_from_this(), spell, &cap = host_.cap] {
            const auto connection = self.lock();
            if (connection && connection->idle_ && connection->idleSpell() == spell &&
                !connection->requestBegun() &&
                socket_look::bytesWaiting(connection->socket().native_handle()) == 0) {
                connection->evicted_ = true; // counted out of the cap's eviction when its socket closes
                return connection->close();
            }
            cap.evictionDeclined();
        });
    }

    // ---- HTTPS: the first byte and the handshake

    // The whole handshake within the request time limit from the connection's acceptance: a client
    // that sends nothing, or part of a hello, is closed then. It holds no thread meanwhile. The first
    // byte tells a TLS handshake from plain HTTP sent to this port by mistake, which is told so
    // (answerPlainHttp); anything else is closed. A failed handshake is not logged: every scanner
    // would fill the log.
    void awaitFirstByte() {
        waitIdle(limits().requestTimeout, quietSinceConnected());
        stream_.async_peek([self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closing()) return;
            self->leaveIdle();
            if (ec) return self->close();
            const unsigned char first = self->stream_.peekedByte();
            if (first == kTlsHandshakeRecord) return self->handshake();
            if (first >= 'A' && first <= 'Z') return self->answerPlainHttp(); // "GET /..."
            self->close();
        });
    }

    void handshake() {
        stream_.async_handshake([self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closing()) return;
            if (ec) return self->close(); // not TLS, a refused version, group or suite...
            self->awaitRequest();
        });
    }

    // A plain 400 in clear, within the handshake's time limit; the request is not read.
    void answerPlainHttp() {
        boost::asio::async_write(socket(), boost::asio::buffer(plainHttpOnHttps()),
                                 [self = shared_from_this()](const error_code& ec, std::size_t) {
                                     if (self->closing()) return;
                                     self->close(!ec);
                                 });
    }

    // ---- a request

    // Between requests: idle under the idle limit until the first bytes of the next one, unless some
    // are in hand already. `quietFor`: as waitIdle()'s, for a plain connection just accepted.
    void awaitRequest(std::chrono::milliseconds quietFor = {}) {
        head_.restart();
        if (requestBegun()) return startRequest(); // pipelined, or a record of it begun
        waitIdle(limits().idleTimeout, quietFor);
        // Taken by read_or_wait(): the bytes that end the wait reach this connection in the turn that
        // takes them from the socket (over TLS, decrypted or not: then none reach the parser yet), so
        // that until it is off the idle list they are in the socket, where an eviction looks for them.
        stream_.read_or_wait(readRoom(), [self = shared_from_this()](const error_code& ec, std::size_t n) {
            self->received(ec, n, &Connection::startRequest);
        });
    }

    // From the first byte of a request to its last header byte, one time limit in all.
    void startRequest() {
        limitTo(limits().requestTimeout);
        if (buffer_.size() == 0) return readMore(&Connection::parseBuffered); // a record begun
        parseBuffered();
    }

    // The rest of a request's head: each read's completion is posted, so that a client sending its
    // head a byte at a time takes turns with the loop's other connections.
    void readMore(void (Connection::*then)()) {
        stream_.async_read_some(readRoom(),
                                [self = shared_from_this(), then](const error_code& ec, std::size_t n) {
                                    self->received(ec, n, then);
                                });
    }

    boost::asio::mutable_buffer readRoom() {
        return buffer_.prepare(std::min(buffer_.max_size() - buffer_.size(), kReadSize));
    }

    void received(const error_code& ec, std::size_t n, void (Connection::*then)()) {
        if (closing()) return;
        leaveIdle();
        if (ec) return close(); // closed by the client, or a time limit
        buffer_.commit(n);
        (this->*then)();
    }

    // The head is taken as it arrives (http/RequestHead): fed to the parser once, each line checked as
    // it ends, so that a malformed line is refused as soon as it ends however the head was cut.
    void parseBuffered() {
        const auto data = buffer_.cdata();
        switch (head_.take({static_cast<const char*>(data.data()), data.size()})) {
        case RequestHead::Verdict::More:
            return readMore(&Connection::parseBuffered);
        case RequestHead::Verdict::Refused:
            return refuse(head_.refusal());
        case RequestHead::Verdict::Whole:
            buffer_.consume(head_.size()); // what follows the head is the next request's
            return onHeader();
        }
    }

    void onHeader() {
        // This connection reads nothing more until its reply is written, so its requests are
        // answered in order and an unread reply is all it holds.
        HttpExchange ex = request();
        Placement where = host_.place ? host_.place(ex) : Placement::Workers;
        if (where == Placement::Loop) {
            ex.onLoop = true;
            runHandler(ex);
            if (!ex.runElsewhere || *ex.runElsewhere == Placement::Loop) return answer(ex);
            where = *ex.runElsewhere; // not quick after all: nothing was answered
            ex.onLoop = false;
            ex.runElsewhere.reset();
        }
        // Long work would hold up the other connections of this loop: it runs on a pool, the loop
        // goes on with its other connections meanwhile. The pool's thread starts the reply's write
        // itself (nothing else touches the connection until then), so the client does not wait for
        // the loop to wake up, which on a busy host takes a while; what the socket does not take at
        // once, and the next request, the loop carries on with (the write's completion runs there).
        // A TLS stream is used by its loop's thread alone: its reply is written from there.
        waitForCommand();
        if (where == Placement::Login) return queueLogin(std::move(ex));
        boost::asio::post(host_.poolFor(where),
                          [self = shared_from_this(), ex = std::move(ex)]() mutable { self->handleAndWrite(ex); });
    }

    // A command off the loop, then its reply; none for a connection that has begun to close. `busy`:
    // a login the login queue turned away. False: a login's handler held it back (runElsewhere),
    // nothing is answered, and it runs again in a later turn.
    bool handleAndWrite(HttpExchange& ex, bool busy = false) {
        if (closing()) return true;
        ex.busy = busy;
        runHandler(ex);
        if (ex.runElsewhere) {
            ex.runElsewhere.reset();
            return false;
        }
        if constexpr (kTls)
            boost::asio::post(loop_.ioc, [self = shared_from_this(), ex = std::move(ex)]() mutable { self->answer(ex); });
        else
            answer(ex);
        return true;
    }

    // A login waits in the login queue, in its owner's turn (ex.loginOwner). Turned away there
    // (busy), it is answered at once; held back in its turn, it waits for another; its client gone by
    // its turn, it is closed on its loop, unhashed.
    void queueLogin(HttpExchange ex) {
        using Verdict = LoginQueue::Verdict;
        const LoginQueue::Owner owner = ex.loginOwner;
        host_.queueLogin(
            {.run = [self = shared_from_this(), ex = std::move(ex)](Verdict verdict) mutable {
                 if (verdict != Verdict::Gone) return self->handleAndWrite(ex, verdict == Verdict::Busy);
                 boost::asio::post(self->loop_.ioc, [self] { self->close(); });
                 return true;
             },
             .wanted = [self = weak_from_this()] {
                 const auto connection = self.lock();
                 // The socket is its own until run(): while its command is out the loop closes it
                 // nowhere (no read, no limit, not idle) and run's reference holds off the destructor.
                 return connection && !connection->closing() &&
                        !socket_look::peerHasGone(connection->socket().native_handle());
             },
             .owner = owner});
    }

    // The request fields of an exchange, as the parser holds them.
    HttpExchange request() const {
        const auto& req = head_.request();
        HttpExchange ex;
        ex.method = req.method_string();
        ex.target = req.target();
        ex.cookie = req[boost::beast::http::field::cookie];
        // A proxy appends to the last of these headers: that one holds what it saw.
        ex.forwardedFor = lastValue(req, "X-Forwarded-For");
        ex.peer = peer_;
        ex.forwardedProto = lastValue(req, "X-Forwarded-Proto");
        return ex;
    }

    // The value of the last header of that name, or empty.
    template <class Fields> static std::string_view lastValue(const Fields& fields, std::string_view name) {
        std::string_view value;
        const auto [first, last] = fields.equal_range(name);
        for (auto field = first; field != last; ++field)
            value = field->value();
        return value;
    }

    // Runs the handler; a connection holds a thread only while its command runs. A handler that
    // throws is answered 500.
    void runHandler(HttpExchange& ex) {
        try {
            host_.handler(ex);
        } catch (...) {
            ex = HttpExchange{};
            ex.status = 500;
            ex.contentType = "text/plain";
        }
    }

    // The reply of the exchange, then its write.
    void answer(HttpExchange& ex) {
        const auto& req = head_.request();
        reply_ = {};
        reply_.result(static_cast<unsigned>(ex.status));
        reply_.version(req.version());
        reply_.set(boost::beast::http::field::content_type, ex.contentType);
        for (const auto& [name, value] : ex.headers)
            reply_.insert(name, value);
        setBody(std::move(ex.body), std::move(ex.sharedBody));
        reply_.keep_alive(req.keep_alive());
        reply_.prepare_payload();
        write();
    }

    // Points the reply at its body: the connection's own, or one shared with other connections (a
    // kept reply), which this connection holds until the reply is gone. Either counts as held here.
    void setBody(std::string own, std::shared_ptr<const std::string> shared) {
        ownBody_ = std::move(own);
        sharedBody_ = std::move(shared);
        const std::string& body = sharedBody_ ? *sharedBody_ : ownBody_;
        reply_.body() = {body.data(), body.size()};
        heldBytes_ = sharedBody_ ? sharedBody_->size() : ownBody_.capacity();
        host_.replyMemory.hold(heldBytes_);
    }

    // The reply is gone (written, or the connection closed with it). Its body is freed here:
    // assigning an empty string would keep the body's storage (a short string is copied into it), and
    // a keep-alive connection would hold its last reply for as long as it stays open.
    void releaseReply() {
        reply_ = {};
        std::string().swap(ownBody_);
        sharedBody_.reset();
        host_.replyMemory.release(std::exchange(heldBytes_, 0));
    }

    void write() {
        limitTo(limits().writeTimeout);
        boost::beast::http::async_write(stream_, reply_, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closing()) return;
            if (ec) return self->close();
            if (self->reply_.need_eof()) return self->close(true);
            self->releaseReply();
            self->awaitRequest();
        });
    }

    // A request the server will not read: the status, then the connection closes.
    void refuse(boost::beast::http::status status) {
        namespace http = boost::beast::http;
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

    // ---- the close

    // Begins to close, on the loop, from any state (see the top of this file). `linger`: after a
    // reply that ends the connection, what the client still sends is read and thrown away for a
    // while, so that it reads the reply.
    void close(bool linger = false) {
        if (closing_.exchange(true)) return;
        leaveIdle();
        lingers_ = linger;
        stream_.cancel();
        if constexpr (kTls) {
            // The client learns the stream ends there, not cut short.
            if (stream_.canShutdown()) {
                limitTo(closeNotifyLimit());
                return stream_.async_shutdown([self = shared_from_this()](const error_code& ec, std::size_t) {
                    if (ec) return self->closeSocket();
                    self->lingerOrClose();
                });
            }
        }
        lingerOrClose();
    }

    // A client that does not read holds close_notify this long at most.
    std::chrono::milliseconds closeNotifyLimit() const { return std::min(kMaxLinger, limits().writeTimeout); }

    void lingerOrClose() {
        if (!lingers_) return closeSocket();
        error_code ignored;
        socket().shutdown(tcp::socket::shutdown_send, ignored);
        limitTo(std::min(kMaxLinger, limits().requestTimeout));
        discard();
    }

    // Plain bytes under TLS too: thrown away unread.
    void discard() {
        if (deadline_.passed()) return closeSocket();
        if (!scratch_) scratch_ = std::make_unique<std::array<char, 4096>>();
        socket().async_read_some(boost::asio::buffer(*scratch_), [self = shared_from_this()](const error_code& ec, std::size_t n) {
            self->discarded_ += n;
            if (ec || self->discarded_ >= kMaxDiscard) return self->closeSocket();
            self->discard();
        });
    }

    // The end: the socket closed (over TLS with close_notify first when it was not said yet and the
    // socket takes it at once), the reply freed, the cap told.
    void closeSocket() {
        if (!socket().is_open()) return;
        closing_.store(true);
        stream_.close();
        timer_.cancel();
        releaseReply();
        host_.cap.closed(std::exchange(evicted_, false));
    }

    std::string peer_; // the client's address, as the handlers see it
    std::shared_ptr<TlsIdentity> identity_; // HTTPS: what its stream was made with, kept while it lives
    Deadline deadline_;                     // before the stream, which reads it
    boost::asio::steady_timer timer_;
    Clock::time_point timerAt_;  // what the timer waits for, when timerWaits_
    bool timerWaits_ = false;
    Stream stream_;
    ConnectionHost& host_;
    Loop& loop_;
    std::atomic<bool> closing_{false};
    bool idle_ = false;    // on the cap's idle list (or just taken off it to be evicted); the loop alone
    bool evicted_ = false; // closing to make room
    bool lingers_ = false;
    boost::beast::flat_buffer buffer_;
    RequestHead head_;
    boost::beast::http::response<boost::beast::http::span_body<const char>> reply_; // its body: ownBody_ or *sharedBody_
    std::string ownBody_;
    std::shared_ptr<const std::string> sharedBody_;
    std::unique_ptr<std::array<char, 4096>> scratch_;
    std::size_t discarded_ = 0;
    std::size_t heldBytes_ = 0; // of the reply's body, counted in the host's ReplyMemory
};

} // namespace zalt::backend
