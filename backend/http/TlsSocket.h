#pragma once
// A TLS session of OpenSSL on a connection's own socket, for the event loops: the socket is
// non-blocking, and where OpenSSL would block the operation waits for the socket to be readable or
// writable on the loop, holding no thread. An idle connection holds OpenSSL's session state and
// nothing more (the context releases the read and write buffers between records), a writing one its
// reply until written.
//
// OpenSSL reaches the socket through two BIOs of ours, so that no client takes more than its share of
// the loop or of memory, whatever it sends:
// - Input: one step takes kReadStepBytes from the socket at most (kReadPieceBytes a read); a step
//   that has taken them and needs more ends there, and the operation goes on in a later turn of the
//   loop (posted: the step yields), after the loop's other connections. A read step hands over the
//   bytes of every record in hand that fit the caller's buffer, not one record's. A client sending
//   records that make no bytes for the caller (key updates, one after the other) holds its loop for
//   one step's bytes at a time, one cutting its request into tiny records costs a turn of the loop
//   per buffer, not per record, and the time limit is checked before each step.
// - Output: what OpenSSL writes in one step (a handshake's flight, a write's records, its answers to
//   what it read) is gathered in its thread's buffer and sent with one send(); what the socket does
//   not take is kept, and the next step waits for the socket to take it before it reads or writes
//   anything more. One step stages kMaxStaged at most: beyond it OpenSSL is told to try again, and
//   the operation waits for the socket. A client that makes the server write and never reads is then
//   held by the socket's buffers, and its connection by its time limit.
//
// Used by one thread at a time (its loop's); its operations complete on that loop, never inside the
// call that starts them (but read_or_wait()). Each step and each wait first checks the connection's
// time limit (http/Deadline): once it has passed, the operation fails (timed_out) and tries nothing
// more.

#include "http/Deadline.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace zalt::backend {

class TlsSocket {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;
    using error_code = boost::system::error_code;

    // A server's side of a handshake yet to come, with the context's certificate and settings, its
    // operations under `deadline` (which outlives it).
    TlsSocket(socket_type socket, SSL_CTX* context, const Deadline& deadline);
    ~TlsSocket();
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    executor_type get_executor() { return socket_.get_executor(); }
    socket_type& socket() { return socket_; }

    template <class Handler> void async_handshake(Handler&& handler) {
        run([this] { return handshakeStep(); }, std::forward<Handler>(handler));
    }

    // Before the handshake: waits for a byte of the client in the socket and looks at it without
    // taking it (peekedByte()), so that what is not TLS can be told apart. The handler gets (error, 1).
    template <class Handler> void async_peek(Handler&& handler) {
        run([this] { return peekStep(); }, std::forward<Handler>(handler));
    }
    unsigned char peekedByte() const { return peekedByte_; }

    // Whether close_notify can still be sent: the handshake is through, nothing failed since, and
    // no close_notify was sent or started.
    bool canShutdown() const;
    // Sends close_notify, without waiting for the client's. The client learns that the stream ends
    // there and not cut short, and the session stays in the TLS 1.2 cache (OpenSSL drops the
    // session of a connection that ends without it). Only when canShutdown(); the socket stays open.
    // After cancel() too: it is the one operation a closing connection still runs.
    template <class Handler> void async_shutdown(Handler&& handler) {
        shutdownStarted_ = true;
        run([this] { return shutdownStep(); }, std::forward<Handler>(handler), true);
    }

    // The connection closes: the waits in progress end (operation_aborted), and nothing but
    // close_notify runs from now on, not even a step whose wait had already ended.
    void cancel();
    // Whether decrypted bytes, or a record not yet decrypted, wait in OpenSSL's buffers.
    bool hasBufferedBytes() const;
    // Closes the socket; a session that could still say close_notify (the connection goes without
    // a close of its own: the server stopping) says it first if the socket takes it at once.
    void close();

    // Decrypted bytes into the first buffer of the sequence: at least one, or an error.
    template <class Buffers, class Handler> void async_read_some(const Buffers& buffers, Handler&& handler) {
        const auto first = *boost::asio::buffer_sequence_begin(buffers);
        run([this, first] { return readStep(first.data(), first.size(), Until::Decrypted); },
            std::forward<Handler>(handler));
    }
    // The wait for a client's next bytes: ends as soon as a step has taken any from the socket,
    // decrypted or not (a record begun, or one that makes no bytes for the caller), with the bytes
    // decrypted so far (none, or more) or an error; a caller that got none reads on with
    // async_read_some. Where the bytes (or an error) are at hand at once the handler runs inside this
    // call, and after a wait in the same turn that reads them: the client's bytes never sit between
    // the socket and the caller while the loop turns (where an eviction would not see them), and a
    // request already there costs no turn of the loop. For the caller's own continuation, not a
    // composed operation's.
    template <class Handler> void read_or_wait(boost::asio::mutable_buffer buffer, Handler&& handler) {
        run([this, buffer] { return readStep(buffer.data(), buffer.size(), Until::Taken); },
            std::forward<Handler>(handler), false, Completion::Direct);
    }

    // Bytes from the start of the sequence, as records of up to 16 KiB sent together, up to kStepBytes
    // (fewer after a send the socket did not take whole), at least one; done once the socket has
    // taken them all. Small pieces (a reply's head and the start of its body) are joined into one
    // record instead of one each.
    template <class Buffers, class Handler> void async_write_some(const Buffers& buffers, Handler&& handler) {
        run(
            [this, buffers] {
                Pieces pieces;
                for (auto at = boost::asio::buffer_sequence_begin(buffers),
                          end = boost::asio::buffer_sequence_end(buffers);
                     at != end && pieces.count < pieces.at.size(); ++at)
                    pieces.at[pieces.count++] = *at;
                return writeStep(pieces);
            },
            std::forward<Handler>(handler));
    }

    static constexpr std::size_t kRecord = 16 * 1024; // the largest TLS record's payload
    // What one write writes at most before the loop goes on with its other connections: a reply of
    // a few records in one go, a long one in turns.
    static constexpr std::size_t kStepBytes = 8 * kRecord;
    // What one step takes from the socket at most: a request's head or a whole record in one step.
    static constexpr std::size_t kReadStepBytes = kRecord + 1024;
    // What one read of the socket takes at most. OpenSSL reads ahead (a request's records in one
    // read), and moves what it has read ahead to the front of its buffer at each record: a client
    // cutting its request into tiny records would have it move most of a record's worth of bytes per
    // record. A request's head (a few hundred bytes) still comes in one read.
    static constexpr std::size_t kReadPieceBytes = 2 * 1024;
    // What one step stages at most: a write step's records (up to kStepBytes and one more record,
    // each with its header and tag), or what a read step's input makes OpenSSL answer.
    static constexpr std::size_t kMaxStaged = kStepBytes + 2 * kRecord;

    // The socket's side of the session, as the input BIO sees it: this step's allowance and what it
    // took. The BIO's own, but reset at each step.
    struct Intake {
        int fd = -1;
        std::size_t left = 0;  // what the step may still take
        std::size_t taken = 0; // what it took
        bool spent = false;    // it wanted more than its allowance
        bool ended = false;    // the client closed its side
        void newStep() {
            left = kReadStepBytes;
            taken = 0;
            spent = false;
        }
    };

private:
    // The first pieces of a write's buffer sequence (a reply's head comes in a few dozen): more
    // than these are left to the next write.
    struct Pieces {
        std::array<boost::asio::const_buffer, 64> at;
        std::size_t count = 0;
    };

    // How an operation goes on after a step: it is done (well, or with the step's error), or it is
    // tried again once the socket is readable or writable, or in a later turn of the loop (Yield: the
    // step took its allowance and yields the loop to its other connections).
    enum class Next { Done, WhenReadable, WhenWritable, Yield };
    struct Step {
        error_code ec;
        std::size_t bytes = 0;
        Next next = Next::Done;
        bool ok() const { return !ec && next == Next::Done; } // done, and well
    };
    Step handshakeStep();
    Step peekStep();
    Step shutdownStep();
    // Until::Decrypted: until some bytes are decrypted; Until::Taken: until some are taken from the
    // socket.
    enum class Until { Decrypted, Taken };
    Step readStep(void* data, std::size_t size, Until until);
    Step writeStep(const Pieces& pieces);
    Step outcome(int result, std::size_t bytes);
    // Sends what is left unsent, then what OpenSSL's last call staged (to the thread's buffer): a
    // step makes one send() of it all. Next::WhenWritable while the socket has not taken all of it.
    Step flush();

    // How the handler is called when the first try ends the operation: posted, so that it never runs
    // inside the call that started it (asio's rule), or directly (read_or_wait()). After a wait it
    // is called directly, from the wait's completion.
    enum class Completion { Posted, Direct };

    // Tries the step, once what the socket did not take before is out; where that or OpenSSL would
    // block, waits for the socket and tries again; where the step took its allowance, tries again in
    // a later turn of the loop. Before each try, the time limit and cancel() are checked
    // (close_notify's steps heed only the limit). The handler gets (error, bytes).
    template <class Attempt, class Handler>
    void run(Attempt attempt, Handler&& handler, bool closeNotify = false,
             Completion first = Completion::Posted) {
        Step step;
        if (const error_code refused = deadline_.refusal((stopped_ && !closeNotify) || !socket_.is_open())) {
            step.ec = refused;
        } else {
            const Step sent = flush();
            intake_.newStep();
            step = sent.ok() ? attempt() : sent;
        }
        if (step.next == Next::Done) {
            auto done = [handler = std::forward<Handler>(handler), step]() mutable {
                std::move(handler)(step.ec, step.bytes);
            };
            if (first == Completion::Posted)
                boost::asio::post(socket_.get_executor(), std::move(done));
            else
                done();
            return;
        }
        auto again = [this, attempt = std::move(attempt), handler = std::forward<Handler>(handler),
                      closeNotify](error_code ec = {}) mutable {
            if (ec) return std::move(handler)(ec, std::size_t{0});
            run(std::move(attempt), std::move(handler), closeNotify, Completion::Direct);
        };
        if (step.next == Next::Yield) return boost::asio::post(socket_.get_executor(), std::move(again));
        socket_.async_wait(step.next == Next::WhenReadable ? socket_type::wait_read : socket_type::wait_write,
                           std::move(again));
    }
    socket_type socket_;
    const Deadline& deadline_;
    Intake intake_;
    SSL* ssl_ = nullptr;
    unsigned char peekedByte_ = 0;
    bool established_ = false; // the handshake is through
    bool broken_ = false;      // a failure of the session or its socket: no close_notify any more
    bool shutdownStarted_ = false; // close_notify started
    bool stopped_ = false;         // cancel(): only close_notify from now on
    // What a write step makes records of at most: kStepBytes, or what the socket took of the last
    // send it did not take whole (one record at least), doubled again by each send taken whole.
    std::size_t stepBytes_ = kStepBytes;
    std::string unsent_;       // what the socket has not taken yet, from unsentAt_ on
    std::size_t unsentAt_ = 0;
    std::size_t doneBytes_ = 0; // a write step's bytes, once the socket has taken its records
};

} // namespace zalt::backend
