#include "CurlTransport.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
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
    } else if (QFileInfo(path).isDir()) {
        authorities.problem = subject + QStringLiteral(" é uma pasta, não um arquivo");
    } else if (!in.open(QIODevice::ReadOnly)) {
        authorities.problem = subject + (in.error() == QFileDevice::PermissionsError
                                             ? QStringLiteral(" não pôde ser lido: sem permissão de leitura")
                                             : QStringLiteral(" não pôde ser lido"));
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

// What failed, from OpenSSL's verdict on the server's certificate: X509_V_OK when the chain was
// trusted or never checked, X509_V_ERR_UNSPECIFIED (libcurl's value until it records the verdict) when
// libcurl's own check of the host name refused a chain OpenSSL had trusted.
QString tlsFailure(CURLcode code, long verifyResult, const QString& host) {
    switch (verifyResult) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral(
            "o certificado do servidor foi emitido por uma autoridade certificadora que esta "
            "estação não reconhece");
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("o certificado do servidor expirou");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("o certificado do servidor ainda não é válido (confira também a data desta "
                              "estação)");
    default:
        return QStringLiteral("o certificado do servidor foi recusado (erro de verificação %1)")
            .arg(verifyResult);
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        return QStringLiteral("o certificado do servidor não vale para o nome %1 do url").arg(host);
    return QStringLiteral("a negociação TLS falhou (o servidor atende HTTPS nesse endereço e porta?)");
}

// One line on stderr naming the server (never the query, which carries the password), what failed
// and the setting to check.
void reportTlsFailure(const QString& url, const QString& failure, const TransportSettings& settings) {
    const QString server =
        QUrl(url)
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    const QString ca =
        settings.caFile.isEmpty() ? QStringLiteral("vazio: só as autoridades do sistema") : settings.caFile;
    const QString file = settings.settingsFile.isEmpty() ? defaultSettingsPath() : settings.settingsFile;
    std::fprintf(stderr,
                 "zaltemissao: conexão segura com %s falhou: %s. Confira a configuração ca da seção "
                 "[servidor] (%s) no arquivo de configurações %s\n",
                 server.toUtf8().constData(), failure.toUtf8().constData(), ca.toUtf8().constData(),
                 file.toUtf8().constData());
}

} // namespace

// How often a transfer that waits looks at its stop flag.
constexpr int kStopCheckMs = 50;

struct CurlTransport::Impl {
    CURL* handle = nullptr;
    CURLM* multi = nullptr; // runs the handle's transfers; keeps the connection between them
    QByteArray body;
    char errorText[CURL_ERROR_SIZE] = {};
    TransportSettings settings;
    Authorities authorities;

    ~Impl() {
        if (multi) curl_multi_cleanup(multi);
        if (handle) curl_easy_cleanup(handle);
    }
};

CurlTransport::CurlTransport(TransportSettings settings) : d(std::make_unique<Impl>()) {
    initCurlOnce();
    d->handle = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->handle || !d->multi) throw std::runtime_error("Não foi possível criar a conexão HTTP (libcurl).");
    d->settings = settings;

    CURL* h = d->handle;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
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

namespace {

// The headers of one transfer: the transport's own, then the request's.
struct Headers {
    explicit Headers(const HttpRequest& request) {
        list = curl_slist_append(nullptr, "Cache-Control: no-cache");
        for (const auto& [name, value] : request.headers)
            list = curl_slist_append(list, (name + ": " + value).constData());
    }
    ~Headers() { curl_slist_free_all(list); }
    Headers(const Headers&) = delete;
    Headers& operator=(const Headers&) = delete;
    curl_slist* list = nullptr;
};

// Runs the handle's transfer to its end, or until `stop` turns true (CURLE_ABORTED_BY_CALLBACK).
CURLcode perform(CURLM* multi, CURL* handle, const std::atomic<bool>& stop) {
    if (curl_multi_add_handle(multi, handle) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    for (int running = 1;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            while (const CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == handle) code = msg->data.result;
            break;
        }
        if (stop) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr);
    }
    // A transfer stopped halfway leaves its connection closed; a finished one keeps it for the next.
    curl_multi_remove_handle(multi, handle);
    return code;
}

} // namespace

HttpReply CurlTransport::get(const HttpRequest& request, const std::atomic<bool>& stop) {
    HttpReply reply;
    d->body.clear();
    d->errorText[0] = '\0';

    const QString& url = request.url;
    const QByteArray url8 = url.toUtf8();
    curl_easy_setopt(d->handle, CURLOPT_URL, url8.constData());
    const Headers headers(request);
    curl_easy_setopt(d->handle, CURLOPT_HTTPHEADER, headers.list);
    const CURLcode code = perform(d->multi, d->handle, stop);
    curl_easy_setopt(d->handle, CURLOPT_HTTPHEADER, nullptr);
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        reply.error = QStringLiteral("Interrompido a pedido do usuário.");
        d->body.clear();
        return reply;
    }

    if (code != CURLE_OK) {
        long verifyResult = X509_V_OK;
        curl_easy_getinfo(d->handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        if (code == CURLE_SSL_CACERT_BADFILE && !d->authorities.problem.isEmpty())
            reply.error = d->authorities.problem;
        else if (isTlsFailure(code))
            reply.error = tlsFailure(code, verifyResult, QUrl(url).host());
        else
            reply.error = QString::fromUtf8(d->errorText[0] ? d->errorText : curl_easy_strerror(code));
        if (isTlsFailure(code)) reportTlsFailure(url, reply.error, d->settings);
        d->body.clear();
        return reply;
    }
    // Only a reply that arrived whole has a status: one cut halfway is no reply.
    long status = 0;
    curl_easy_getinfo(d->handle, CURLINFO_RESPONSE_CODE, &status);
    reply.status = status;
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
