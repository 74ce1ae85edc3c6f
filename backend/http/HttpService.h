#pragma once
// The HTTP/1.1 side of the server, event-driven on Boost.Beast over Boost.Asio, plain or over TLS
// (OpenSSL on the connection's own socket, http/TlsSocket; useTls()). A connection costs memory
// only: while it waits for its next request, or while a request trickles in, it holds no thread.
// Event loops (one per two cores by default, each on its own thread) read and write the
// connections; each connection stays on one loop. The caller places each complete request: a quick
// one runs on the loop that read it (handing it to another thread and back would cost more than the
// request itself), any other on a pool of workers (one per core by default), so that a long command
// holds up neither the other connections of its loop nor a cheap request on them while a worker is
// free; a password hash waits in the login queue (LoginQueue), whose threads are as many, so that a
// crowd of logins cannot take every worker (the accounts taking turns, a known workstation's first
// but not for every turn, none past HttpLimits::loginWait, none whose client has gone); a long read
// runs on a third pool, one thread smaller, so that however many long reads arrive at once they leave
// a core to the loops and a write never queues behind them. Every thread competes for the CPU at the process's own priority
// (http/ThreadScheduling).
//
// A connection reads its next request only once its reply is written: pipelined requests are
// answered in order, and a client that does not read its reply holds that one reply and nothing
// more. What the replies freed goes back to the system once they have shrunk by a good deal.
//
// Per connection: over TLS, the handshake within the request time limit from its acceptance (it
// holds no thread meanwhile); an idle limit between requests, a limit on the time from a request's
// first byte to its last header byte, 8 KiB for the request line and the headers together (431 beyond it),
// a time limit on writing one reply, and no request body at all: a request that announces one
// (Content-Length above zero, or chunked; "Expect: 100-continue" gets no "100 Continue") is answered
// 413 from its headers alone and the connection is closed without the body being kept. A limit that
// has passed holds however the connection's operations interleave: nothing more of it runs, and it
// closes.
//
// Connections at once: at most limitConnections()'s figure, each counted until its socket is closed
// (closing ones too), so the cap bounds their descriptors. At the cap a new connection takes the place
// of the one idle the longest (waiting for its client with nothing of a request in hand, for more than
// a moment), which is closed if, when its loop looks, not a byte of its client waits unread; a
// connection inside a request or a handshake is never cut for another. When none is idle, new clients
// wait in the system's listen queue until one is. Accepting that fails for want of descriptors or
// buffers waits for a connection to go (or a short while), and is reported once a minute; a passing
// network error is tried again at once.
//
// The parts: http/Listener (accepting), http/ConnectionCap (the count, the idle lists, eviction),
// http/Connection.h (a connection's life, its one closing state and its one time limit),
// http/ReplyMemory; this class joins them to the loops and the pools.

#include "login/LoginQueue.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zalt::backend {

class TlsIdentity;

struct HttpLimits {
    std::size_t maxHeaderBytes = 8 * 1024;         // request line and headers together
    std::chrono::milliseconds requestTimeout{10'000}; // first byte of a request to its last header byte
    std::chrono::milliseconds idleTimeout{120'000};   // keep-alive connection waiting for its next request
    std::chrono::milliseconds writeTimeout{30'000};   // one whole reply
    // A login that would wait longer for a thread to hash its password is turned away at once
    // (HttpExchange::busy).
    std::chrono::milliseconds loginWait{2'000};
};

enum class Placement; // below

// One request as the handler sees it, and the reply it fills in.
struct HttpExchange {
    std::string_view method;
    std::string_view target; // path and query, as sent
    std::string_view cookie; // the Cookie header, or empty
    std::string_view forwardedFor; // the last X-Forwarded-For header, or empty
    std::string_view peer;         // the address the connection comes from, as its socket says it
    std::string_view forwardedProto; // the last X-Forwarded-Proto header, or empty
    bool onLoop = false;             // the handler runs on an event loop (Placement::Loop)
    // A login the login queue turned away, for it would wait too long: the handler answers that the
    // server is busy, and hashes nothing.
    bool busy = false;

    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body sent instead of `body`, without a copy: one body shared by the replies of
    // many requests (a kept reply).
    std::shared_ptr<const std::string> sharedBody;
    // Set by a handler on a loop that finds the request is not quick after all: nothing is answered
    // there, and the handler runs again on the pool named. Set by a login's handler in the login
    // queue: the login is held back, nothing is answered, and it runs again in a later turn.
    std::optional<Placement> runElsewhere;
    // Set with runElsewhere Login: whose login it is, for its turn in the login queue.
    LoginQueue::Owner loginOwner;
};

// Where a request's handler runs.
enum class Placement {
    Loop,      // quick: on the event loop that read it
    Workers,   // may take long
    Login,     // a password hash: the login queue, in its owner's turn (HttpExchange::loginOwner)
    Reads,     // may take long and writes nothing: the third pool, a thread fewer than the workers
};

// How many threads; 0: the default.
struct HttpThreads {
    unsigned loops = 0;   // event loops that read and write the connections (one per two cores)
    unsigned workers = 0; // threads that run the handlers (one per core; as many for the logins, one fewer for reads)
};

class HttpService {
public:
    using Handler = std::function<void(HttpExchange&)>; // runs on a loop or a worker, see Placement
    // Where a request runs, from what it asks (the request fields of the exchange, nothing of the
    // reply yet); none: every request on the workers.
    using Place = std::function<Placement(const HttpExchange& request)>;
    // Gets a line for the operator: the connection cap reached, accepting stalled (at most one of
    // each a minute).
    using Notice = std::function<void(std::string_view line)>;

    HttpService(HttpLimits limits, HttpThreads threads, Handler handler, Place place = {});
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Serves HTTPS with this certificate: given before bind(), every connection. Given again, it
    // serves each handshake from then on; open connections keep the one they were made with. The
    // process ignores SIGPIPE from then on (a client gone before its reply fails that write only).
    void useTls(std::shared_ptr<TlsIdentity> identity);

    // At most `max` connections open at once, before bind(); 0 (the default): no cap.
    void limitConnections(std::size_t max);
    void reportTo(Notice notice); // before bind()
    // The threads that may run the handler: the loops and the pools.
    std::size_t handlerThreads() const;

    // Listens on host:port (port 0: any free port) and returns the port; throws BindError.
    int bind(const std::string& host, int port);
    void start(); // serves on threads of its own; returns at once
    void run();   // start(), then waits until stop()
    // From any thread: ends the loops (a connection still open is closed as it goes, close_notify
    // said if its socket takes it at once), drops the commands queued, waits for those running.
    void stop();

    // Connections accepted and not yet gone (closed and no work of theirs still queued).
    std::size_t openConnections() const;
    // Of those, the ones a new connection at the cap may take the place of (waiting for their client
    // with nothing of a request in hand); 0 without a cap.
    std::size_t idleConnections() const;
    // Logins waiting in the login queue for a thread to hash their passwords.
    std::size_t queuedLogins() const;

    struct Impl; // the event loops, the listener, the worker pools, the threads

private:
    std::unique_ptr<Impl> impl_;
};

// Why bind() could not listen: the system's error (the socket's errno, or the resolver's).
class BindError : public std::runtime_error {
public:
    explicit BindError(std::error_code code) : std::runtime_error(code.message()), code_(code) {}
    const std::error_code& code() const { return code_; }

private:
    std::error_code code_;
};

// Throws BindError when HttpService::bind() could not listen on host:port now (an unknown
// address, a port taken or reserved); binds nothing that stays bound.
void checkListen(const std::string& host, int port);

// Whether every address `host` stands for is on the loopback (127.0.0.0/8, ::1); none when it
// cannot be resolved.
std::optional<bool> isLoopbackHost(const std::string& host);

} // namespace zalt::backend
