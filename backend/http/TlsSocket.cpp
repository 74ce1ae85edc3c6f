#include "http/TlsSocket.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstring>

namespace zalt::backend {

namespace {

// OpenSSL reads a failure from this thread's error queue, which must be empty before each call.
// Every failure empties it (outcome()), so it is nearly always empty already: emptying it costs
// more than looking.
void clearErrors() {
    if (ERR_peek_error() != 0) ERR_clear_error();
}

} // namespace

TlsSocket::TlsSocket(socket_type socket, SSL_CTX* context, const Deadline& deadline)
    : socket_(std::move(socket)), deadline_(deadline), ssl_(SSL_new(context)) {
    error_code ignored;
    socket_.native_non_blocking(true, ignored);
    if (ssl_) {
        SSL_set_fd(ssl_, socket_.native_handle());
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

// It waits for nothing.
void TlsSocket::close() {
    if (!socket_.is_open()) return;
    if (canShutdown()) {
        shutdownStarted_ = true;
        clearErrors();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
    error_code ignored;
    socket_.shutdown(socket_type::shutdown_both, ignored);
    socket_.close(ignored);
}

TlsSocket::Step TlsSocket::handshakeStep() {
    clearErrors();
    Step step = outcome(ssl_ ? SSL_do_handshake(ssl_) : -1, 0);
    established_ = !step.ec && step.wait == Wait::None;
    return step;
}

TlsSocket::Step TlsSocket::peekStep() {
    const ssize_t n = ::recv(socket_.native_handle(), &firstByte_, 1, MSG_PEEK);
    if (n > 0) return {{}, 1, Wait::None};
    if (n == 0) return {boost::asio::error::eof, 0, Wait::None};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {{}, 0, Wait::Read};
    return {error_code(errno, boost::system::system_category()), 0, Wait::None};
}

// SSL_shutdown() gives 0 once close_notify is out and the client's has not come: the end here.
TlsSocket::Step TlsSocket::shutdownStep() {
    clearErrors();
    const int result = SSL_shutdown(ssl_);
    if (result >= 0) return {};
    const Step step = outcome(result, 0);
    return step.wait == Wait::Read ? Step{} : step;
}

TlsSocket::Step TlsSocket::readStep(void* data, std::size_t size) {
    clearErrors();
    std::size_t n = 0;
    const int ok = SSL_read_ex(ssl_, data, size, &n);
    return outcome(ok, n);
}

// Records while the socket takes them, up to kStepBytes. OpenSSL sends one record per call
// (partial writes): a piece of a record or more goes out from where it is, smaller ones are joined
// first. A record the socket does not take at once is kept by OpenSSL and must be asked for again
// with the same bytes: the bytes already written are reported, and the next write starts there and
// makes the same record. Nothing written yet: the step waits for the socket and is tried again.
TlsSocket::Step TlsSocket::writeStep(const Pieces& pieces) {
    // Where a record is joined from small pieces: one per thread, as a step joins a record and hands
    // it to OpenSSL in the same call (a record asked for again is joined again from the same bytes).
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
    while (piece < pieces.count && written < kStepBytes) {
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
    return {{}, written, Wait::None};
}

// What an OpenSSL call that returned `result` means for the operation. Its error queue is this
// thread's: emptied here, so no other connection of the loop reads this one's failure.
TlsSocket::Step TlsSocket::outcome(int result, std::size_t bytes) {
    if (result == 1) return {{}, bytes, Wait::None};
    const int error = ssl_ ? SSL_get_error(ssl_, result) : SSL_ERROR_SSL;
    clearErrors();
    switch (error) {
    case SSL_ERROR_WANT_READ:
        return {{}, 0, Wait::Read};
    case SSL_ERROR_WANT_WRITE:
        return {{}, 0, Wait::Write};
    case SSL_ERROR_ZERO_RETURN: // the client's close_notify
        return {boost::asio::error::eof, 0, Wait::None};
    case SSL_ERROR_SYSCALL: // the connection failed under the session
        broken_ = true;
        return {boost::asio::ssl::error::stream_truncated, 0, Wait::None};
    default: // not TLS, a version or cipher refused, a record that does not decrypt...
        broken_ = true;
        return {boost::asio::error::connection_aborted, 0, Wait::None};
    }
}

} // namespace zalt::backend
