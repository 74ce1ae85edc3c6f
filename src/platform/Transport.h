#pragma once
// One synchronous HTTP GET: what the client needs of the network.
#include <QByteArray>
#include <QString>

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
    virtual HttpReply get(const QString& url) = 0;
};

} // namespace zalt
