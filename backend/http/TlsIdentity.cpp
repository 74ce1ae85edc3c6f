#include "http/TlsIdentity.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace zalt::backend {

namespace {

namespace ssl = boost::asio::ssl;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* c) const { X509_free(c); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

[[noreturn]] void refuse(std::string text) {
    ERR_clear_error(); // what OpenSSL queued while failing is said here, not left for a later call
    throw std::runtime_error(std::move(text));
}

// The whole file; `what` names it in the refusal ("o certificado", "a chave").
std::string readFile(const std::filesystem::path& path, const std::string& what) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) refuse("não foi possível ler " + what + " " + path.string() + ": " + std::strerror(errno));
    std::string text;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (error != 0)
        refuse("não foi possível ler " + what + " " + path.string() + ": " + std::strerror(error));
    return text;
}

std::unique_ptr<BIO, BioFree> memoryOf(const std::string& text) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// Every certificate of the file, the server's first.
std::vector<Certificate> certificatesOf(const std::string& pem) {
    const auto bio = memoryOf(pem);
    std::vector<Certificate> chain;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        chain.emplace_back(cert);
    ERR_clear_error(); // the end of the file reads as an error
    return chain;
}

// An encrypted key is not asked for its password (a server starting unattended has nobody to type
// it): the callback gives none, and the key is not read.
PrivateKey keyOf(const std::string& pem) {
    const auto bio = memoryOf(pem);
    return PrivateKey(PEM_read_bio_PrivateKey(
        bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
}

// What OpenSSL said of its last failure.
std::string libraryReason() {
    const char* reason = ERR_reason_error_string(ERR_peek_last_error());
    return reason ? reason : "erro desconhecido";
}

std::chrono::system_clock::time_point timeOf(const ASN1_TIME* t) {
    std::tm tm{};
    ASN1_TIME_to_tm(t, &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

} // namespace

std::string formatUtc(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M UTC", &utc);
    return text;
}

TlsIdentity::TlsIdentity(TlsFiles files) : files_(std::move(files)), context_(ssl::context::tls_server) {}

std::shared_ptr<TlsIdentity> TlsIdentity::load(const TlsFiles& files) {
    const std::string certName = files.certificate.string();
    const std::string keyName = files.key.string();
    const std::vector<Certificate> chain = certificatesOf(readFile(files.certificate, "o certificado"));
    if (chain.empty()) refuse("o arquivo " + certName + " não contém um certificado PEM");
    const PrivateKey key = keyOf(readFile(files.key, "a chave"));
    if (!key) refuse("o arquivo " + keyName + " não contém uma chave privada PEM sem senha");

    X509* cert = chain.front().get();
    if (X509_check_private_key(cert, key.get()) != 1)
        refuse("a chave " + keyName + " não é a do certificado " + certName);
    const auto notBefore = timeOf(X509_get0_notBefore(cert));
    const auto notAfter = timeOf(X509_get0_notAfter(cert));
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0)
        refuse("o certificado " + certName + " expirou em " + formatUtc(notAfter));
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0)
        refuse("o certificado " + certName + " só é válido a partir de " + formatUtc(notBefore));

    std::shared_ptr<TlsIdentity> identity(new TlsIdentity(files));
    identity->notAfter_ = notAfter;
    SSL_CTX* ctx = identity->context_.native_handle();
    // TLS 1.2 and 1.3 at the library's default security level and ciphers. Renegotiation asked by
    // a client costs the server a handshake each time for nothing HTTP needs: refused.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // Idle connections give their read and write buffers back. A write that waits for the socket is
    // tried again with the same bytes, from where the connection holds them at the time.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                              SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_read_ahead(ctx, 1);
    // Resumption: TLS 1.3 and 1.2 tickets (on by default), and the session cache of TLS 1.2.
    static constexpr unsigned char kSessionContext[] = "zalt-server";
    SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
    if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1)
        refuse("o certificado " + certName + " ou a chave " + keyName +
               " não pode ser usado: " + libraryReason());
    for (std::size_t i = 1; i < chain.size(); ++i)
        SSL_CTX_add1_chain_cert(ctx, chain[i].get());
    return identity;
}

std::string TlsIdentity::expiryWarning() const {
    const auto left = notAfter_ - std::chrono::system_clock::now();
    if (left > std::chrono::hours(24 * 30)) return {};
    const auto days = std::chrono::duration_cast<std::chrono::hours>(left).count() / 24;
    return "o certificado " + files_.certificate.string() + " expira em " + formatUtc(notAfter_) + " (em " +
           std::to_string(days) + (days == 1 ? " dia" : " dias") +
           "); renove-o e envie SIGHUP ao servidor para usar o novo";
}

} // namespace zalt::backend
