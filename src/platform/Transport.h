#pragma once
// One HTTP GET: what the client needs of the network.
#include <QByteArray>
#include <QString>
#include <atomic>

namespace zalt {

struct HttpReply {
    bool ok = false;      // a complete reply with HTTP status 200 arrived
    long status = 0;      // HTTP status, 0 when no reply arrived
    QByteArray body;      // the reply body as received
    QString error;        // why it failed (connection refused, time-out, HTTP 500...)
};

class Transport {
public:
    virtual ~Transport() = default;
    // The GET, done before it returns.
    virtual HttpReply get(const QString& url) = 0;

    // True when get() waits on the network: the gateway then runs the GET off the UI thread,
    // through getStoppable(). A transport that answers at once (the tests' fakes) says false and
    // is called where the request is made.
    virtual bool waitsOnNetwork() const { return false; }
    // The GET on a thread of its own: the transfer ends at once, failed, when `stop` turns true
    // (set from any thread).
    virtual HttpReply getStoppable(const QString& url, const std::atomic<bool>& stop) { return get(url); }
};

} // namespace zalt
