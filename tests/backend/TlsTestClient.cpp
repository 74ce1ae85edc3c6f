#include "TlsTestClient.h"

#include "support/TestCertificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zalt::backend::test {

using Clock = std::chrono::steady_clock;

namespace {

std::string lastError() {
    const unsigned long e = ERR_get_error();
    char text[256] = "";
    if (e != 0) ERR_error_string_n(e, text, sizeof text);
    ERR_clear_error();
    return text;
}

void setReceiveTimeout(int fd, std::chrono::milliseconds limit) {
    const auto ms = std::max<std::int64_t>(1, limit.count());
    timeval t{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

} // namespace

struct TlsConnection::Impl {
    int fd = -1;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Impl() {
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
        if (fd >= 0) ::close(fd);
    }
};

TlsConnection::TlsConnection(int port, const TlsClientOptions& options) : d_(std::make_unique<Impl>()) {
    d_->ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(d_->ctx, SSL_VERIFY_PEER, nullptr);
    if (!options.authorityPem.empty()) {
        BIO* bio =
            BIO_new_mem_buf(options.authorityPem.data(), static_cast<int>(options.authorityPem.size()));
        X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        X509_STORE_add_cert(SSL_CTX_get_cert_store(d_->ctx), ca);
        X509_free(ca);
    }
    if (options.maxVersion != 0) {
        // The client's own defaults refuse old versions before anything is sent: lift them, so that
        // it is the server that refuses.
        SSL_CTX_set_security_level(d_->ctx, 0);
        SSL_CTX_set_cipher_list(d_->ctx, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(d_->ctx, 0);
        SSL_CTX_set_max_proto_version(d_->ctx, options.maxVersion);
    }
    if (!options.groups.empty()) SSL_CTX_set1_groups_list(d_->ctx, options.groups.c_str());
    if (!options.tls12Ciphers.empty()) {
        SSL_CTX_set_security_level(d_->ctx, 0);
        SSL_CTX_set_cipher_list(d_->ctx, options.tls12Ciphers.c_str());
    }
    if (options.noTickets) SSL_CTX_set_options(d_->ctx, SSL_OP_NO_TICKET);
    if (!options.alpn.empty())
        SSL_CTX_set_alpn_protos(d_->ctx, reinterpret_cast<const unsigned char*>(options.alpn.data()),
                                static_cast<unsigned>(options.alpn.size()));
    d_->ssl = SSL_new(d_->ctx);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(d_->ssl), "127.0.0.1");
    if (options.resume) SSL_set_session(d_->ssl, options.resume.get());
    // What OpenSSL writes goes to memory until connected and, with a request to send with the
    // handshake's end, until that request is written too.
    BIO* out = BIO_new(BIO_s_mem());
    BIO* nothingIn = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(nothingIn, -1); // reading it waits for more
    SSL_set_bio(d_->ssl, nothingIn, out);
    if (const int made = SSL_connect(d_->ssl);
        made != -1 || SSL_get_error(d_->ssl, made) != SSL_ERROR_WANT_READ) {
        failure_ = lastError(); // no ClientHello to send
        return;
    }
    // With a request to send with the handshake's end, the ClientHello leaves with the connection's own
    // handshake.
    char* hello = nullptr;
    const long helloSize = BIO_get_mem_data(out, &hello);
    const bool helloFirst = !options.sentWithHandshake.empty();
    d_->fd = connectToLoopback(port, options.receiveBuffer, {},
                               helloFirst ? std::string_view(hello, static_cast<std::size_t>(helloSize))
                                          : std::string_view());
    if (d_->fd < 0) {
        failure_ = "connect";
        return;
    }
    if (helloFirst) (void)BIO_reset(out);
    setReceiveTimeout(d_->fd, std::chrono::seconds(5));
    const auto flush = [this, out] {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        const bool sent =
            size <= 0 || ::send(d_->fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL) == size;
        (void)BIO_reset(out);
        return sent;
    };
    if (!flush()) {
        failure_ = "the ClientHello was not sent";
        return;
    }
    SSL_set0_rbio(d_->ssl, BIO_new_socket(d_->fd, BIO_NOCLOSE));
    if (options.sentWithHandshake.empty()) {
        BIO_up_ref(SSL_get_rbio(d_->ssl));
        SSL_set0_wbio(d_->ssl, SSL_get_rbio(d_->ssl)); // the rest of the handshake straight to the socket
    }
    if (SSL_connect(d_->ssl) != 1) {
        failure_ = lastError();
        if (failure_.empty()) failure_ = "the handshake ended";
        return;
    }
    done_ = true;
    if (options.sentWithHandshake.empty()) return;
    std::size_t written = 0;
    done_ = SSL_write_ex(d_->ssl, options.sentWithHandshake.data(), options.sentWithHandshake.size(),
                         &written) == 1 &&
            flush();
    BIO_up_ref(SSL_get_rbio(d_->ssl));
    SSL_set0_wbio(d_->ssl, SSL_get_rbio(d_->ssl));
    if (!done_) failure_ = "the handshake's end was not sent";
}

TlsConnection::~TlsConnection() = default;

bool TlsConnection::resumed() const {
    return done_ && SSL_session_reused(d_->ssl) == 1;
}

std::string TlsConnection::presentedCertificate() const {
    if (!done_) return {};
    X509* cert = SSL_get1_peer_certificate(d_->ssl);
    if (!cert) return {};
    std::string pem = zalt::test::pemOf(cert);
    X509_free(cert);
    return pem;
}

std::string TlsConnection::cipher() const {
    return done_ ? SSL_get_cipher_name(d_->ssl) : "";
}

std::string TlsConnection::alpnSelected() const {
    const unsigned char* data = nullptr;
    unsigned int size = 0;
    if (done_) SSL_get0_alpn_selected(d_->ssl, &data, &size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

TlsSession TlsConnection::session() const {
    if (!done_) return {};
    return TlsSession(SSL_get1_session(d_->ssl), SSL_SESSION_free);
}

bool TlsConnection::send(std::string_view bytes) {
    if (!done_) return false;
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (SSL_write_ex(d_->ssl, bytes.data(), bytes.size(), &written) != 1) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::optional<RawReply> TlsConnection::readReply(std::chrono::milliseconds within) {
    return readReplyInto(pending_, within, [this](Clock::time_point deadline) { return receive(deadline); });
}

std::optional<RawReply> TlsConnection::get(const std::string& query, const std::string& cookie) {
    std::string request = "GET /Zuvurazev/ZaltEmissao.asp?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    request += "\r\n";
    if (!send(request)) return std::nullopt;
    return readReply(std::chrono::seconds(10));
}

std::string TlsConnection::madeAside(const std::function<void(SSL*)>& make) {
    if (!done_) return {};
    BIO* socketSide = SSL_get_wbio(d_->ssl);
    BIO_up_ref(socketSide);
    BIO* made = BIO_new(BIO_s_mem());
    SSL_set0_wbio(d_->ssl, made);
    make(d_->ssl);
    ERR_clear_error();
    char* data = nullptr;
    const long size = BIO_get_mem_data(made, &data);
    std::string records(data, static_cast<std::size_t>(std::max(0L, size)));
    SSL_set0_wbio(d_->ssl, socketSide);
    return records;
}

std::string TlsConnection::keyUpdates(std::size_t count, bool askServer) {
    return madeAside([&](SSL* ssl) {
        for (std::size_t i = 0; i < count; ++i)
            if (SSL_key_update(ssl, askServer ? SSL_KEY_UPDATE_REQUESTED : SSL_KEY_UPDATE_NOT_REQUESTED) !=
                    1 ||
                SSL_do_handshake(ssl) != 1)
                break;
    });
}

std::string TlsConnection::records(const std::vector<std::string_view>& pieces) {
    return madeAside([&](SSL* ssl) {
        for (const std::string_view piece : pieces) {
            std::size_t written = 0;
            if (SSL_write_ex(ssl, piece.data(), piece.size(), &written) != 1) break;
        }
    });
}

bool TlsConnection::sendRaw(std::string_view bytes, std::chrono::milliseconds stalledFor) {
    if (d_->fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::send(d_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd writable{d_->fd, POLLOUT, 0};
        if (::poll(&writable, 1, static_cast<int>(stalledFor.count())) == 0) return false;
    }
    return true;
}

bool TlsConnection::endsWithin(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (receive(deadline)) {
    }
    return ended_;
}

bool TlsConnection::receive(Clock::time_point deadline) {
    if (!done_ || ended_) return false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        setReceiveTimeout(d_->fd, left);
        char buf[16384];
        std::size_t n = 0;
        if (SSL_read_ex(d_->ssl, buf, sizeof buf, &n) == 1) {
            pending_.append(buf, n);
            return true;
        }
        const int error = SSL_get_error(d_->ssl, 0);
        ERR_clear_error();
        if (error == SSL_ERROR_WANT_READ) continue; // the time limit of this wait, or a ticket
        ended_ = true;
        cleanEnd_ = error == SSL_ERROR_ZERO_RETURN;
        return false;
    }
}

std::string sessionCookieOf(const RawReply& reply) {
    const std::string key = "Set-Cookie: ZALTSESSAO=";
    const auto at = reply.head.find(key);
    if (at == std::string::npos) return {};
    const auto end = reply.head.find(';', at);
    return reply.head.substr(at + 12, end - at - 12);
}

} // namespace zalt::backend::test
