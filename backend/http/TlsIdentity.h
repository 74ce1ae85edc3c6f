#pragma once
// The server's side of HTTPS: a certificate (with its chain) and its private key, read from PEM
// files and checked before anything is served with them, and the TLS settings every handshake
// gets: the server's own policy of versions, key-exchange groups, suites and ALPN (applyPolicy() in
// TlsIdentity.cpp), session resumption, no renegotiation.

#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace zalt::backend {

struct TlsFiles {
    std::filesystem::path certificate; // PEM: the server's certificate, then its chain
    std::filesystem::path key;         // PEM: its private key, unencrypted
};

class TlsIdentity {
public:
    // Reads and checks both files; throws std::runtime_error naming the file and the reason: a file
    // missing or unreadable, one without a PEM certificate or key, a key that is not the
    // certificate's, a certificate expired or not valid yet, a chain out of order, a certificate of
    // the chain the library refuses (named by its subject, with the library's reason).
    static std::shared_ptr<TlsIdentity> load(const TlsFiles& files);

    boost::asio::ssl::context& context() { return context_; }
    std::chrono::system_clock::time_point notAfter() const { return notAfter_; }
    const TlsFiles& files() const { return files_; }

private:
    TlsIdentity(TlsFiles files);

    TlsFiles files_;
    boost::asio::ssl::context context_;
    std::chrono::system_clock::time_point notAfter_;
};

// "31/12/2027 23:59 UTC"
std::string formatUtc(std::chrono::system_clock::time_point when);

} // namespace zalt::backend
