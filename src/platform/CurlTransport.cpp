#include "CurlTransport.h"

#include <QFile>
#include <QUrl>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <optional>
#include <stdexcept>
#include <vector>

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

struct CertificateFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Certificate = std::unique_ptr<X509, CertificateFree>;

// The certificates of the `ca` file, or why it cannot be used.
struct Authorities {
    std::vector<Certificate> certificates;
    QString problem;
};

// Every certificate of the PEM text; nothing when a certificate block cannot be decoded.
std::optional<std::vector<Certificate>> pemCertificates(const QByteArray& pem) {
    std::vector<Certificate> certificates;
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    ERR_clear_error();
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        certificates.emplace_back(cert);
    // Reading stops at the end of the text ("no start line") or at a block it cannot decode.
    const unsigned long stop = ERR_peek_last_error();
    ERR_clear_error();
    BIO_free(bio);
    if (ERR_GET_LIB(stop) != ERR_LIB_PEM || ERR_GET_REASON(stop) != PEM_R_NO_START_LINE) return {};
    return certificates;
}

Authorities readAuthorities(const QString& path) {
    Authorities authorities;
    const QString subject = QStringLiteral("o arquivo de autoridades certificadoras %1").arg(path);
    QFile in(path);
    if (!in.exists()) {
        authorities.problem = subject + QStringLiteral(" não existe");
    } else if (!in.open(QIODevice::ReadOnly)) {
        authorities.problem = subject + QStringLiteral(" não pôde ser lido (%1)").arg(in.errorString());
    } else if (auto certificates = pemCertificates(in.readAll()); !certificates) {
        authorities.problem = subject + QStringLiteral(" tem um certificado danificado");
    } else if (certificates->empty()) {
        authorities.problem = subject + QStringLiteral(" não contém nenhum certificado PEM");
    } else {
        authorities.certificates = std::move(*certificates);
    }
    return authorities;
}

// Called by libcurl for each new TLS connection: adds the authorities of the `ca` file to the
// connection's store, which libcurl fills with the system's too; or stops the connection when the
// file could not be used.
CURLcode addAuthorities(CURL*, void* sslContext, void* data) {
    const auto& authorities = *static_cast<const Authorities*>(data);
    if (!authorities.problem.isEmpty()) return CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    for (const Certificate& cert : authorities.certificates)
        if (X509_STORE_add_cert(store, cert.get()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// The handshake or the server's certificate failed (unknown authority, wrong host name, expired,
// a server not speaking TLS), or the `ca` file could not be used.
bool isTlsFailure(CURLcode code) {
    return code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
           code == CURLE_SSL_CACERT_BADFILE;
}

// One line on stderr naming the server (never the query, which carries the password) and why.
void reportTlsFailure(const QString& url, const QString& reason) {
    const QString server =
        QUrl(url)
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    std::fprintf(stderr, "zaltemissao: conexão segura com %s falhou: %s\n", server.toUtf8().constData(),
                 reason.toUtf8().constData());
}

} // namespace

struct CurlTransport::Impl {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    char errorText[CURL_ERROR_SIZE] = {};
    Authorities authorities;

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
    if (!settings.caFile.isEmpty()) {
        d->authorities = readAuthorities(settings.caFile);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &addAuthorities);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &d->authorities);
    }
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
        const bool caUnusable = code == CURLE_SSL_CACERT_BADFILE && !d->authorities.problem.isEmpty();
        reply.error = caUnusable
                          ? d->authorities.problem
                          : QString::fromUtf8(d->errorText[0] ? d->errorText : curl_easy_strerror(code));
        if (isTlsFailure(code)) reportTlsFailure(url, reply.error);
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
