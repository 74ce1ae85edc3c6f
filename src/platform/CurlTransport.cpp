#include "CurlTransport.h"

#include <curl/curl.h>
#include <mutex>
#include <stdexcept>

namespace zalt {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("Não foi possível iniciar a biblioteca de comunicação (libcurl).");
    });
}

size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    static_cast<QByteArray*>(userData)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

} // namespace

struct CurlTransport::Impl {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Impl() {
        if (handle) curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

CurlTransport::CurlTransport(TransportSettings settings) : d(std::make_unique<Impl>()) {
    initCurlOnce();
    d->handle = curl_easy_init();
    if (!d->handle) throw std::runtime_error("Não foi possível criar a conexão HTTP (libcurl).");
    d->headers = curl_slist_append(nullptr, "Cache-Control: no-cache");

    CURL* h = d->handle;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, d->headers);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Cookie engine on, nothing read from disk: the session cookie lives as long as the handle.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &d->body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorText);
}

CurlTransport::~CurlTransport() = default;

HttpReply CurlTransport::get(const QString& url) {
    HttpReply reply;
    d->body.clear();
    d->errorText[0] = '\0';

    const QByteArray url8 = url.toUtf8();
    curl_easy_setopt(d->handle, CURLOPT_URL, url8.constData());
    const CURLcode code = curl_easy_perform(d->handle);

    long status = 0;
    curl_easy_getinfo(d->handle, CURLINFO_RESPONSE_CODE, &status);
    reply.status = status;
    if (code != CURLE_OK) {
        reply.error = QString::fromUtf8(d->errorText[0] ? d->errorText : curl_easy_strerror(code));
        d->body.clear();
        return reply;
    }
    reply.body = std::move(d->body);
    d->body = QByteArray();
    if (status != 200) {
        reply.error = QStringLiteral("HTTP %1").arg(status);
        return reply;
    }
    reply.ok = true;
    return reply;
}

} // namespace zalt
