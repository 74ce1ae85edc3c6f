#include "RequestUrl.h"

namespace zalt {

namespace {

// Bytes that keep their own form: printable ASCII except those that delimit or escape
// inside a query (& = # % +), the blank, and "?", which the server refuses a second time in
// a request line.
bool keptAsIs(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) return false;
    switch (byte) {
    case '&':
    case '=':
    case '#':
    case '%':
    case '+':
    case '?':
        return false;
    default:
        return true;
    }
}

} // namespace

QString encodeValue(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = value.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptAsIs(byte)) {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return out;
}

RequestUrl::RequestUrl(const QString& baseUrl, const QString& commandKey, const QString& command)
    : url_(baseUrl + commandKey + QLatin1Char('=') + encodeValue(command)) {}

RequestUrl& RequestUrl::add(const QString& key, const QString& value) {
    url_ += QLatin1Char('&') + key + QLatin1Char('=') + encodeValue(value);
    return *this;
}

RequestUrl& RequestUrl::add(const QString& key, qint64 value) {
    url_ += QLatin1Char('&') + key + QLatin1Char('=') + QString::number(value);
    return *this;
}

} // namespace zalt
