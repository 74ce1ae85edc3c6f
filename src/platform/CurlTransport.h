#pragma once
// Transport on libcurl: one reused handle (keep-alive), connect and total time-outs,
// HTTPS verified, "Cache-Control: no-cache", and an in-memory cookie jar for the run
// (the server issues its session cookie at login).
#include "Transport.h"
#include <memory>

namespace zalt {

struct TransportSettings {
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 30000;
};

class CurlTransport : public Transport {
public:
    explicit CurlTransport(TransportSettings settings = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    HttpReply get(const QString& url) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zalt
