#pragma once
// A Transport for tests of the wait, as over a network: while held each request hangs until
// release() or its stop; then it is answered by the transport given (a ScriptedTransport), or
// fails when stopped. Counts what it was asked, readable while a request hangs.
#include "platform/Transport.h"
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zalt::test {

class HeldTransport : public Transport {
public:
    explicit HeldTransport(Transport& answers) : answers_(answers) {}

    HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) override;

    void hold();    // the requests from now on hang
    void release(); // they, and the one hanging, are answered

    int started() const { return started_; } // requests begun
    int stopped() const { return stopped_; } // requests ended by their stop
    bool hanging() const { return hanging_; }

private:
    Transport& answers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::atomic<int> started_{0};
    std::atomic<int> stopped_{0};
    std::atomic<bool> hanging_{false};
};

} // namespace zalt::test
