#pragma once
// A Transport for tests: answers each request by its command (the value of the key
// "comando", "COMANDO" or "Comando"; commands match ignoring case), at once, and records every
// request.
// A command without a scripted answer fails as if the server could not be reached.
#include "platform/Transport.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <deque>

namespace zalt::test {

using QueryItems = QList<QPair<QString, QString>>;

class ScriptedTransport : public Transport {
public:
    // Standing answers: every later request of the command gets them.
    void reply(const QString& command, const QByteArray& body); // HTTP 200 with body
    void fail(const QString& command);                          // no reply at all
    void script(const QString& command, const HttpReply& reply);
    // One-time answers, used in order before the standing one.
    void enqueueReply(const QString& command, const QByteArray& body);
    void enqueueFailure(const QString& command);
    void enqueue(const QString& command, const HttpReply& reply);

    HttpReply get(const HttpRequest& request, const std::atomic<bool>& stop) override;

    // What was asked, in order.
    const QList<HttpRequest>& requests() const { return requests_; }
    const QStringList& urls() const { return urls_; }
    int count() const { return static_cast<int>(urls_.size()); }
    QString url(int i) const { return urls_.value(i); }
    QString lastUrl() const { return urls_.isEmpty() ? QString() : urls_.last(); }
    QStringList commands() const;                     // the command of each request
    int countOf(const QString& command) const;        // ignoring case
    QStringList urlsOf(const QString& command) const; // ignoring case
    void clearRecord() {
        urls_.clear();
        requests_.clear();
    }

    // Reading a recorded URL: the query after the first "?", split at "&" and the first "=",
    // keys and values percent-decoded (UTF-8), in order; the command key included.
    static QueryItems queryItems(const QString& url);
    static QStringList keysOf(const QString& url);
    // The value of the first key spelled exactly so; a null QString when there is none.
    static QString valueOf(const QString& url, const QString& key);
    static QString commandOf(const QString& url);

    static HttpReply okReply(const QByteArray& body);
    static HttpReply failedReply();

private:
    QHash<QString, HttpReply> standing_;
    QHash<QString, std::deque<HttpReply>> queued_;
    QStringList urls_;
    QList<HttpRequest> requests_;
};

// One GET of a bare URL (no header of the request's own, never stopped), for the tests that
// call a transport directly.
HttpReply getUrl(Transport& transport, const QString& url);

} // namespace zalt::test
