#include "support/ScriptedTransport.h"

#include <QByteArray>

namespace zalt::test {

namespace {

QString keyOf(const QString& command) {
    return command.toLower();
}

QString decoded(const QString& part) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

} // namespace

HttpReply ScriptedTransport::okReply(const QByteArray& body) {
    HttpReply r;
    r.ok = true;
    r.status = 200;
    r.body = body;
    return r;
}

HttpReply ScriptedTransport::failedReply() {
    HttpReply r;
    r.error = QStringLiteral("Falha de conexão simulada");
    return r;
}

void ScriptedTransport::reply(const QString& command, const QByteArray& body) {
    script(command, okReply(body));
}
void ScriptedTransport::fail(const QString& command) {
    script(command, failedReply());
}
void ScriptedTransport::script(const QString& command, const HttpReply& reply) {
    standing_[keyOf(command)] = reply;
}

void ScriptedTransport::enqueueReply(const QString& command, const QByteArray& body) {
    enqueue(command, okReply(body));
}
void ScriptedTransport::enqueueFailure(const QString& command) {
    enqueue(command, failedReply());
}
void ScriptedTransport::enqueue(const QString& command, const HttpReply& reply) {
    queued_[keyOf(command)].push_back(reply);
}

HttpReply ScriptedTransport::get(const HttpRequest& request, const std::atomic<bool>&) {
    const QString& url = request.url;
    urls_.append(url);
    requests_.append(request);
    const QString key = keyOf(commandOf(url));
    auto queue = queued_.find(key);
    if (queue != queued_.end() && !queue->empty()) {
        HttpReply next = queue->front();
        queue->pop_front();
        return next;
    }
    const auto standing = standing_.constFind(key);
    return standing != standing_.constEnd() ? *standing : failedReply();
}

QStringList ScriptedTransport::commands() const {
    QStringList list;
    for (const QString& u : urls_)
        list.append(commandOf(u));
    return list;
}

int ScriptedTransport::countOf(const QString& command) const {
    return static_cast<int>(urlsOf(command).size());
}

QStringList ScriptedTransport::urlsOf(const QString& command) const {
    QStringList list;
    for (const QString& u : urls_)
        if (commandOf(u).compare(command, Qt::CaseInsensitive) == 0) list.append(u);
    return list;
}

QueryItems ScriptedTransport::queryItems(const QString& url) {
    QueryItems items;
    const qsizetype start = url.indexOf(QLatin1Char('?'));
    if (start < 0) return items;
    for (const QString& pair : url.mid(start + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            items.append({decoded(pair), QString()});
        else
            items.append({decoded(pair.left(eq)), decoded(pair.mid(eq + 1))});
    }
    return items;
}

QStringList ScriptedTransport::keysOf(const QString& url) {
    QStringList keys;
    for (const auto& item : queryItems(url))
        keys.append(item.first);
    return keys;
}

QString ScriptedTransport::valueOf(const QString& url, const QString& key) {
    for (const auto& item : queryItems(url))
        if (item.first == key) return item.second.isNull() ? QString(QLatin1String("")) : item.second;
    return {};
}

QString ScriptedTransport::commandOf(const QString& url) {
    for (const auto& item : queryItems(url))
        if (item.first.compare(QLatin1String("comando"), Qt::CaseInsensitive) == 0) return item.second;
    return {};
}

HttpReply getUrl(Transport& transport, const QString& url) {
    const std::atomic<bool> never{false};
    return transport.get(HttpRequest{url, {}}, never);
}

} // namespace zalt::test
