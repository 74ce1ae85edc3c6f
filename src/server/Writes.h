#pragma once
// The requests that change data on the server. Each of them goes with a request id of its own
// (the header Idempotency-Key, a quoted UUID), made once and kept across every sending of it, so
// that the server runs it once however often it arrives.
#include "platform/Transport.h"
#include <QStringList>

namespace zalt {

// The commands that write, as the client sends them (the server matches them ignoring case).
const QStringList& writeCommands();

// The command of a request URL: the value of its key "comando" (in any case); empty when none.
QString commandOf(const QString& url);

// True when the URL's command is one of writeCommands().
bool isWrite(const QString& url);

extern const QByteArray kRequestIdHeader; // "Idempotency-Key"

// The request for a URL: a write gets a new request id; any other request goes without one.
HttpRequest requestFor(const QString& url);

// The request's id (its header's value, quotes included); empty for a request that writes nothing.
inline QByteArray requestId(const HttpRequest& request) {
    return request.header(kRequestIdHeader);
}

} // namespace zalt
