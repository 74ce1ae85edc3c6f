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

// "CN=Intermediária, O=Empresa": a certificate's subject as the operator reads it.
std::string subjectOf(X509* cert) {
    const std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : "(sem nome)";
}

// ALPN: HTTP/1.1 is all the server speaks. A client that offers only other protocols gets no
// answer to its offer rather than a refused handshake, and finds out from the replies.
int selectHttp11(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* offered,
                 unsigned int offeredLength, void*) {
    static constexpr unsigned char kHttp11[] = "\x08http/1.1";
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, outLength, kHttp11, sizeof kHttp11 - 1, offered, offeredLength) !=
        OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

// How long a session stays resumable (TLS 1.2 session IDs and the tickets of both versions), and
// how many the TLS 1.2 cache holds (OpenSSL's default; the oldest go first). A new context, on
// SIGHUP, starts with an empty cache and new ticket keys.
constexpr long kSessionSeconds = 60 * 60;
constexpr long kSessionCacheSize = 20 * 1024;

// The server's TLS policy, here alone. Every handshake gets it; backend/README.md states it.
void applyPolicy(SSL_CTX* ctx) {
    // TLS 1.2 and 1.3 only: the versions before have no AEAD suite and known weaknesses.
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Level 2 whatever the system's configuration says: 112-bit keys at least (RSA 2048, P-256), no
    // SHA-1 signature, for the server's certificate and every certificate of its chain.
    SSL_CTX_set_security_level(ctx, 2);
    // Key exchange on elliptic curves only. The finite-field groups cost the server up to fifty times
    // more CPU per handshake (ffdhe8192 about 150 ms), which a client could ask for with one small
    // packet, for no gain in security over these three. A client offering none of them gets no
    // handshake.
    SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384");
    // TLS 1.2: ECDHE (forward secrecy) with an AEAD cipher, GCM or ChaCha20-Poly1305, for ECDSA and
    // RSA certificates alike. No static-RSA key exchange (a stolen key would decrypt recorded
    // traffic), no CBC (padding oracles), no finite-field DHE (its cost, as above). Every suite
    // left is strong, so the client's order is followed: a client without AES in hardware picks
    // ChaCha20.
    SSL_CTX_set_cipher_list(ctx, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                 "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                 "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    // TLS 1.3: its three standard suites, all AEAD.
    SSL_CTX_set_ciphersuites(ctx,
                             "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
    SSL_CTX_set_alpn_select_cb(ctx, selectHttp11, nullptr);
    // Renegotiation asked by a client costs the server a handshake each time for nothing HTTP
    // needs: refused. A client that closes without close_notify ends its connection as if it had
    // sent one: a request's end is its own (the HTTP framing), and its session stays resumable.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Idle connections give their read and write buffers back. A write makes one record per call
    // (TlsSocket makes a step's records in a loop and sends them together).
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_CTX_set_read_ahead(ctx, 1);
    // Resumption: tickets (TLS 1.2 and 1.3), and the TLS 1.2 session cache for clients without
    // tickets. A session stays in the cache only when its connection ended with close_notify
    // (TlsSocket sends it on every close).
    static constexpr unsigned char kSessionContext[] = "zalt-server";
    SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
    SSL_CTX_sess_set_cache_size(ctx, kSessionCacheSize);
    SSL_CTX_set_timeout(ctx, kSessionSeconds);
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
    if (X509_check_private_key(cert, key.get()) != 1) {
        for (std::size_t i = 1; i < chain.size(); ++i)
            if (X509_check_private_key(chain[i].get(), key.get()) == 1)
                refuse("a cadeia em " + certName + " está fora de ordem: o certificado do servidor (" +
                       subjectOf(chain[i].get()) + ") é o " + std::to_string(i + 1) +
                       "º do arquivo, e deve vir primeiro, seguido dos intermediários");
        refuse("a chave " + keyName + " não é a do certificado " + certName);
    }
    const auto notBefore = timeOf(X509_get0_notBefore(cert));
    const auto notAfter = timeOf(X509_get0_notAfter(cert));
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0)
        refuse("o certificado " + certName + " expirou em " + formatUtc(notAfter));
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0)
        refuse("o certificado " + certName + " só é válido a partir de " + formatUtc(notBefore));

    std::shared_ptr<TlsIdentity> identity(new TlsIdentity(files));
    identity->notAfter_ = notAfter;
    SSL_CTX* ctx = identity->context_.native_handle();
    applyPolicy(ctx); // first: the security level judges the certificates below
    if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1)
        refuse("o certificado " + certName + " ou a chave " + keyName +
               " não pode ser usado: " + libraryReason());
    // Every certificate of the chain is sent to the clients: one the library refuses would be
    // left out without a word, and the clients could not reach their authority.
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (SSL_CTX_add1_chain_cert(ctx, chain[i].get()) != 1)
            refuse("o certificado " + subjectOf(chain[i].get()) + " da cadeia em " + certName +
                   " foi recusado: " + libraryReason());
    return identity;
}

} // namespace zalt::backend
