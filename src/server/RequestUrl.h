#pragma once
// A request URL: base URL, the command key as the caller spells it ("comando", "COMANDO",
// "Comando"), the command, then "&key=value" pairs in the caller's order. Values are
// percent-encoded where they could change the query (& = # % + blank, control characters
// and non-ASCII bytes of the UTF-8 text), so a value can never add or change a key; "?" too,
// since the server refuses a request line holding a second one.
#include <QString>

namespace zalt {

QString encodeValue(const QString& value);

class RequestUrl {
public:
    RequestUrl(const QString& baseUrl, const QString& commandKey, const QString& command);
    RequestUrl& add(const QString& key, const QString& value);
    RequestUrl& add(const QString& key, qint64 value);
    // "&ServerName=" and the session's server name.
    RequestUrl& serverName(const QString& name) { return add(QStringLiteral("ServerName"), name); }
    const QString& str() const { return url_; }
    operator const QString&() const { return url_; }

private:
    QString url_;
};

} // namespace zalt
