#pragma once
// Transport on libcurl: one reused handle (keep-alive), connect and total time-outs, a transfer
// that can be stopped from another thread (seen within 50 ms), the request's own headers,
// HTTPS verified (by the system's certificate authorities and those of an optional PEM file),
// "Cache-Control: no-cache", and an in-memory cookie jar for the run (the server issues its
// session cookie at login). A failed TLS handshake or certificate also writes its reason to
// stderr, one line in Portuguese naming what failed and the setting to check: the window only says
// that the server could not be reached.
#include "Transport.h"
#include <memory>

namespace zalt {

struct TransportSettings {
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 30000;
    // A PEM file whose certificates are trusted for HTTPS besides the system's (a company's own
    // authority). Empty: the system's only. A file that cannot be used fails every HTTPS request.
    QString caFile;
    // The settings file the `ca` setting comes from, named when a certificate is refused; empty:
    // the standard one.
    QString settingsFile;
};

class CurlTransport : public Transport {
public:
    explicit CurlTransport(TransportSettings settings = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zalt
