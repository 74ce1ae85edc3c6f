#pragma once
// One HTTP GET: what the client needs of the network.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

namespace zalt {

struct HttpRequest {
    QString url;
    // Sent besides the transport's own (name, value), e.g. a write's request id.
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of the header so named (ignoring case); empty when it is not there.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
};

struct HttpReply {
    bool ok = false;      // a complete reply with HTTP status 200 arrived
    long status = 0;      // HTTP status, 0 when no reply arrived whole (none, or one cut halfway)
    QByteArray body;      // the reply body as received
    QString error;        // why it failed (connection refused, time-out, HTTP 500...)
};

class Transport {
public:
    virtual ~Transport() = default;
    // The GET, done before it returns. It ends at once, failed, when `stop` turns true (set from
    // any thread): the gateway may run it on a thread of its own and stop it from its own.
    virtual HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) = 0;
};

} // namespace zalt
