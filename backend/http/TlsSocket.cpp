#include "http/TlsSocket.h"

#include "http/SocketLook.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace zalt::backend {

namespace {

// OpenSSL reads a failure from this thread's error queue, which must be empty before each call.
// Every failure empties it (outcome()), so it is nearly always empty already: emptying it costs
// more than looking.
void clearErrors() {
    if (ERR_peek_error() != 0) ERR_clear_error();
}

// What OpenSSL wrote in the call under way on this thread, every session's output passing here
// between the call and its flush(): a step's records leave in one send() instead of one write()
// each, and an idle connection holds no buffer for them. A step stages TlsSocket::kMaxStaged at
// most, so this buffer never grows beyond it whatever a client makes OpenSSL answer.
std::string& staged() {
    thread_local std::string bytes;
    return bytes;
}

int stageOutput(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
    BIO_clear_retry_flags(bio);
    std::string& out = staged();
    if (out.size() + size > TlsSocket::kMaxStaged) {
        BIO_set_retry_write(bio); // tried again once the socket has taken the step's bytes
        return 0;
    }
    out.append(data, size);
    *written = size;
    return 1;
}

// OpenSSL flushes after a handshake's flight: the step's flush() sends it.
long stageControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// From the socket, within the step's allowance (TlsSocket::Intake).
int takeInput(BIO* bio, char* data, std::size_t size, std::size_t* read) {
    BIO_clear_retry_flags(bio);
    auto& intake = *static_cast<TlsSocket::Intake*>(BIO_get_data(bio));
    if (intake.left == 0) {
        intake.spent = true;
        BIO_set_retry_read(bio);
        return 0;
    }
    ssize_t n;
    do
        n = ::recv(intake.fd, data, std::min({size, intake.left, TlsSocket::kReadPieceBytes}), 0);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        intake.left -= static_cast<std::size_t>(n);
        intake.taken += static_cast<std::size_t>(n);
        *read = static_cast<std::size_t>(n);
        return 1;
    }
    if (n == 0)
        intake.ended = true;
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
        BIO_set_retry_read(bio);
    return 0; // the end, or a failure: errno says which
}

// The end of the client's side, as a socket's BIO tells it: OpenSSL takes it for a close_notify
// (SSL_OP_IGNORE_UNEXPECTED_EOF), not for a failed connection.
long inputControl(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_EOF) return static_cast<TlsSocket::Intake*>(BIO_get_data(bio))->ended ? 1 : 0;
    return 0;
}

int markInitialised(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* newMethod(const char* name) {
    return BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, name);
}

BIO* newStageBio() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = newMethod("zalt staged output");
        if (m) {
            BIO_meth_set_write_ex(m, stageOutput);
            BIO_meth_set_ctrl(m, stageControl);
            BIO_meth_set_create(m, markInitialised);
        }
        return m;
    }();
    return method ? BIO_new(method) : nullptr;
}

BIO* newInputBio(TlsSocket::Intake& intake) {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = newMethod("zalt socket input");
        if (m) {
            BIO_meth_set_read_ex(m, takeInput);
            BIO_meth_set_ctrl(m, inputControl);
            BIO_meth_set_create(m, markInitialised);
        }
        return m;
    }();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio) BIO_set_data(bio, &intake);
    return bio;
}

} // namespace

TlsSocket::TlsSocket(socket_type socket, SSL_CTX* context, const Deadline& deadline)
    : socket_(std::move(socket)), deadline_(deadline), ssl_(SSL_new(context)) {
    error_code ignored;
    socket_.native_non_blocking(true, ignored);
    intake_.fd = socket_.native_handle();
    if (ssl_) {
        SSL_set0_rbio(ssl_, newInputBio(intake_)); // none of either: the handshake fails
        SSL_set0_wbio(ssl_, newStageBio());
        SSL_set_accept_state(ssl_);
    }
}

TlsSocket::~TlsSocket() {
    SSL_free(ssl_);
}

bool TlsSocket::canShutdown() const {
    return ssl_ && established_ && !broken_ && !shutdownStarted_;
}

void TlsSocket::cancel() {
    stopped_ = true;
    error_code ignored;
    socket_.cancel(ignored);
}

bool TlsSocket::hasBufferedBytes() const {
    return ssl_ && (SSL_pending(ssl_) > 0 || SSL_has_pending(ssl_) == 1);
}

// It waits for nothing: close_notify goes out if the socket takes it at once, and what the socket
// has not taken is dropped with it.
void TlsSocket::close() {
    if (!socket_.is_open()) return;
    if (canShutdown()) {
        shutdownStarted_ = true;
        clearErrors();
        SSL_shutdown(ssl_);
        ERR_clear_error();
        flush();
    }
    std::string().swap(unsent_);
    unsentAt_ = 0;
    error_code ignored;
    socket_.shutdown(socket_type::shutdown_both, ignored);
    socket_.close(ignored);
}

// The flight goes out before the handshake goes on: a step whose output the socket did not take
// whole waits for it and is tried again (a finished handshake stays finished).
TlsSocket::Step TlsSocket::handshakeStep() {
    clearErrors();
    const Step step = outcome(ssl_ ? SSL_do_handshake(ssl_) : -1, 0);
    established_ = !step.ec && step.next == Next::Done;
    const Step sent = flush(); // a refusal's alert too
    return step.ec || sent.ok() ? step : sent;
}

TlsSocket::Step TlsSocket::peekStep() {
    const socket_look::FirstByte first = socket_look::firstByte(socket_.native_handle());
    if (first.byte) {
        peekedByte_ = *first.byte;
        return {{}, 1, Next::Done};
    }
    if (first.ended) return {boost::asio::error::eof, 0, Next::Done};
    if (first.error) return {error_code(first.error, boost::system::system_category()), 0, Next::Done};
    return {{}, 0, Next::WhenReadable};
}

// Ends once close_notify is out (a step that waited for the socket finds it so): SSL_shutdown()
// gives 0 when the client's has not come, which is not waited for.
TlsSocket::Step TlsSocket::shutdownStep() {
    if (SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN) return {};
    clearErrors();
    const int result = SSL_shutdown(ssl_);
    const Step step = result >= 0 ? Step{} : outcome(result, 0);
    const Step sent = flush();
    return step.ec ? step : sent;
}

// Bytes read go up at once; what the read made OpenSSL write (an alert, an answer to a key update)
// and the socket did not take goes out first at the next step, before anything more is read.
TlsSocket::Step TlsSocket::readStep(void* data, std::size_t size, Until until) {
    clearErrors();
    std::size_t n = 0;
    const int ok = SSL_read_ex(ssl_, data, size, &n);
    Step step = outcome(ok, n);
    // OpenSSL hands over one record a call: the records in hand go up in this step too, as far as the
    // buffer and the step's allowance go. What stops the reading (the allowance, a failure, the
    // client's close) is left to the next step, which meets it again.
    while (step.bytes > 0 && step.bytes < size && SSL_has_pending(ssl_) == 1) {
        if (SSL_read_ex(ssl_, static_cast<char*>(data) + step.bytes, size - step.bytes, &n) != 1) {
            clearErrors();
            break;
        }
        step.bytes += n;
    }
    const Step sent = flush();
    if (step.bytes > 0 || step.ec) return step;
    if (sent.ec) return sent;
    if (until == Until::Taken && intake_.taken > 0) return {}; // begun: none decrypted yet
    return sent.ok() ? step : sent;
}

// Records up to stepBytes_, so that a client that reads slowly holds here about what its socket
// takes at a time, not a whole step. OpenSSL makes one record per call (partial writes): a piece of
// a record or more goes out from where it is, smaller ones are joined first. The step's records are
// staged and sent together; until the socket has taken them all the step waits and is tried again
// with the same bytes, and is done then with the bytes it made records of.
TlsSocket::Step TlsSocket::writeStep(const Pieces& pieces) {
    if (doneBytes_ > 0) return {{}, std::exchange(doneBytes_, 0), Next::Done};
    // Where a record is joined from small pieces: one per thread, as a step joins a record and hands
    // it to OpenSSL in the same call.
    thread_local std::array<char, kRecord> joinedRecord;
    std::size_t piece = 0; // where the next record starts
    std::size_t offset = 0;
    std::size_t written = 0;
    const auto skipEmpty = [&] {
        while (piece < pieces.count && offset == pieces.at[piece].size()) {
            ++piece;
            offset = 0;
        }
    };
    skipEmpty();
    while (piece < pieces.count && written < stepBytes_) {
        const auto* start = static_cast<const char*>(pieces.at[piece].data()) + offset;
        std::size_t size = pieces.at[piece].size() - offset;
        if (size < kRecord && piece + 1 < pieces.count) {
            size = 0;
            for (std::size_t p = piece, from = offset; p < pieces.count && size < kRecord; ++p, from = 0) {
                const std::size_t n = std::min(pieces.at[p].size() - from, kRecord - size);
                std::memcpy(joinedRecord.data() + size, static_cast<const char*>(pieces.at[p].data()) + from,
                            n);
                size += n;
            }
            start = joinedRecord.data();
        }
        clearErrors();
        std::size_t n = 0;
        const int ok = SSL_write_ex(ssl_, start, size, &n);
        if (ok != 1) {
            const Step failed = outcome(ok, 0);
            if (written > 0 && !failed.ec) break; // the rest on the next write
            flush();
            return failed;
        }
        written += n;
        for (std::size_t left = n; left > 0;) {
            const std::size_t step = std::min(left, pieces.at[piece].size() - offset);
            offset += step;
            left -= step;
            skipEmpty();
        }
    }
    const Step sent = flush();
    if (sent.ok()) return {{}, written, Next::Done};
    if (!sent.ec) doneBytes_ = written;
    return sent;
}

TlsSocket::Step TlsSocket::flush() {
    std::string& fresh = staged();
    if (unsent_.empty() && fresh.empty()) return {};
    const bool backlog = !unsent_.empty(); // sent first, the new bytes after it
    if (backlog) {
        unsent_.append(fresh);
        fresh.clear();
    }
    const std::string& out = backlog ? unsent_ : fresh;
    std::size_t sent = unsentAt_;
    while (sent < out.size()) {
        const ssize_t n = ::send(socket_.native_handle(), out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            const error_code failed(errno, boost::system::system_category());
            broken_ = true;
            std::string().swap(unsent_);
            unsentAt_ = 0;
            fresh.clear();
            return {failed, 0, Next::Done};
        }
    }
    const bool whole = sent == out.size();
    if (!backlog) {
        stepBytes_ = whole ? std::min(kStepBytes, 2 * stepBytes_) : std::max(kRecord, sent);
        if (!whole) unsent_.assign(fresh, sent);
        fresh.clear();
    } else if (whole) {
        std::string().swap(unsent_); // its storage too: a connection at rest holds none
        unsentAt_ = 0;
    } else {
        unsentAt_ = sent;
    }
    return {{}, 0, whole ? Next::Done : Next::WhenWritable};
}

// What an OpenSSL call that returned `result` means for the operation. Its error queue is this
// thread's: emptied here, so no other connection of the loop reads this one's failure.
TlsSocket::Step TlsSocket::outcome(int result, std::size_t bytes) {
    if (result == 1) return {{}, bytes, Next::Done};
    const int error = ssl_ ? SSL_get_error(ssl_, result) : SSL_ERROR_SSL;
    clearErrors();
    switch (error) {
    case SSL_ERROR_WANT_READ: // the socket is empty, or the step took its allowance
        return {{}, 0, intake_.spent ? Next::Yield : Next::WhenReadable};
    case SSL_ERROR_WANT_WRITE:
        return {{}, 0, Next::WhenWritable};
    case SSL_ERROR_ZERO_RETURN: // the client's close_notify
        return {boost::asio::error::eof, 0, Next::Done};
    case SSL_ERROR_SYSCALL: // the connection failed under the session
        broken_ = true;
        return {boost::asio::ssl::error::stream_truncated, 0, Next::Done};
    default: // not TLS, a version or cipher refused, a record that does not decrypt...
        broken_ = true;
        return {boost::asio::error::connection_aborted, 0, Next::Done};
    }
}

} // namespace zalt::backend
