#pragma once
// A TLS client socket on 127.0.0.1 for the HTTPS tests, on OpenSSL directly: it verifies the server
// against the authority given, can be held to old protocol versions, resume an earlier session and
// show the certificate the server presented; it sends the bytes given and reads HTTP/1.1 replies as
// RawConnection does.

#include "RawHttpClient.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct ssl_session_st SSL_SESSION;
typedef struct ssl_st SSL;

namespace zalt::backend::test {

using TlsSession = std::shared_ptr<SSL_SESSION>;

struct TlsClientOptions {
    std::string authorityPem; // the server's certificate must chain to it
    int maxVersion = 0;       // e.g. TLS1_1_VERSION (with the client's security level lowered); 0: any
    TlsSession resume;        // a session of an earlier connection to offer
    std::string groups;       // key-exchange groups offered ("ffdhe2048"); empty: the library's
    std::string tls12Ciphers; // TLS 1.2 suites offered (with the client's security level lowered)
    bool noTickets = false;   // asks for no session ticket: resumption by session ID only
    std::string alpn;         // protocols offered, in ALPN's wire form ("\x08http/1.1")
    int receiveBuffer = 0;    // the socket's receive buffer in bytes, set before connecting; 0: the system's
    // Sent with the handshake's last flight, in the same write: a request there as soon as the
    // handshake ends. The ClientHello is then made before connecting and leaves with the TCP
    // handshake (connectToLoopback's firstBytes).
    std::string sentWithHandshake;
};

class TlsConnection {
public:
    // Connects and completes the handshake (within 5 s); see handshakeDone() and failure().
    TlsConnection(int port, const TlsClientOptions& options);
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    bool handshakeDone() const { return done_; }
    const std::string& failure() const { return failure_; } // OpenSSL's reason when it did not
    bool resumed() const;                                   // the server took the session offered
    std::string presentedCertificate() const;               // PEM of the server's certificate
    std::string cipher() const;                             // the suite agreed
    std::string alpnSelected() const;                       // the protocol the server chose, or empty
    // The server ended the connection with close_notify (after endsWithin() or a read at the end).
    bool closedCleanly() const { return cleanEnd_; }
    // The session to resume later: read a reply first, as TLS 1.3 sends its tickets after the
    // handshake.
    TlsSession session() const;

    bool send(std::string_view bytes);
    std::optional<RawReply> readReply(std::chrono::milliseconds within);
    // One GET of the endpoint with the query given, and its reply (within 10 s).
    std::optional<RawReply> get(const std::string& query, const std::string& cookie = {});
    // True when the server ends the connection within the time.
    bool endsWithin(std::chrono::milliseconds within);

    // TLS 1.3 key updates, `count` of them, asking the server to update its own keys too or not,
    // as the records to send (sendRaw()); the session's keys are updated as if they were sent.
    std::string keyUpdates(std::size_t count, bool askServer);
    // Each piece as a record of its own (of 16 KiB at most), to send (sendRaw()); the session's
    // sequence goes on as if they were sent.
    std::string records(const std::vector<std::string_view>& pieces);
    // Bytes straight to the socket, outside the session (a record's beginning, key updates made
    // beforehand), as fast as it takes them; reads nothing. False once the socket has taken no more
    // for the time given, or has failed.
    bool sendRaw(std::string_view bytes, std::chrono::milliseconds stalledFor = std::chrono::seconds(5));

private:
    // What `make` has OpenSSL write, kept instead of sent.
    std::string madeAside(const std::function<void(SSL*)>& make);
    // Reads what arrives before the deadline; false at the end of the connection or of the time.
    bool receive(std::chrono::steady_clock::time_point deadline);

    struct Impl;
    std::unique_ptr<Impl> d_;
    bool done_ = false;
    bool ended_ = false;
    bool cleanEnd_ = false;
    std::string failure_;
    std::string pending_;
};

// The session cookie a reply sets ("ZALTSESSAO=..."), or empty.
std::string sessionCookieOf(const RawReply& reply);

} // namespace zalt::backend::test
