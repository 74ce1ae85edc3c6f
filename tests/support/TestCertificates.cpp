/*
 * Builds certificate chains with OpenSSL for tests. newKey and newCertificate make an unsigned
 * certificate, addExtension adds X.509v3 extensions, and an authority's finish or issue names the
 * issuer, adds extensions and signs last. A TestAuthority owns its key and certificate through
 * Keys, which keeps OpenSSL types out of the header, and holds its own PEM. issue returns fresh
 * PEM text for each server certificate and frees its key when done. Failures in key generation,
 * extensions or signing throw std::runtime_error.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace zalt::test {

std::string pemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // This gives the length and a pointer into the BIO's own buffer; the text is copied before
    // BIO_free releases it.
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
}

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificado de teste: ") + what);
}

Key newKey(int rsaBits = 0) {
    // A positive rsaBits gives an RSA key of that size; 0 or less gives P-256.
    Key key(rsaBits > 0 ? EVP_RSA_gen(static_cast<unsigned>(rsaBits)) : EVP_EC_gen("P-256"));
    require(key != nullptr, "EVP_EC_gen");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject in the context let "hash" derive the subject key identifier from the
    // certificate's key and "keyid" copy the issuer's, so the issuer needs its own identifier
    // first.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    require(ext != nullptr, "extensão");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, valid in the window given, not signed yet.
Cert newCertificate(EVP_PKEY* key, const std::string& commonName, std::chrono::seconds from,
                    std::chrono::seconds until) {
    // Shared by every certificate made in the process, so each gets a distinct serial counting up
    // from 1.
    static std::atomic<long> serial{1};
    Cert cert(X509_new());
    // Version value 2 is X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Offsets are seconds from now: from = -1 hour makes a certificate already valid when it is
    // made.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(from.count()));
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(until.count()));
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
}

} // namespace

struct TestAuthority::Keys {
    Key key;
    Cert cert;
};

TestAuthority::TestAuthority(std::string_view name) : keys_(std::make_unique<Keys>()) {
    keys_->key = newKey();
    // Self-signed, valid from an hour ago for 30 years.
    keys_->cert = newCertificate(keys_->key.get(), std::string(name), -std::chrono::hours(1),
                                 std::chrono::hours(24 * 365 * 30));
    finish(keys_->cert.get(), keys_->key.get(), EVP_sha256());
}

TestAuthority::TestAuthority(const TestAuthority& issuer, const AuthorityRequest& request)
    : keys_(std::make_unique<Keys>()) {
    keys_->key = newKey(request.rsaBits);
    keys_->cert = newCertificate(keys_->key.get(), request.name, -std::chrono::hours(1),
                                 std::chrono::hours(24 * 365 * 10));
    // An intermediate is signed with the issuer's key and named after the issuer's subject; SHA-1
    // only when asked.
    finish(issuer.keys_->cert.get(), issuer.keys_->key.get(),
           request.sha1Signature ? EVP_sha1() : EVP_sha256());
}

// Names the issuer, marks the certificate an authority's, and signs it.
void TestAuthority::finish(X509* issuer, EVP_PKEY* issuerKey, const EVP_MD* digest) {
    X509* cert = keys_->cert.get();
    X509_set_issuer_name(cert, X509_get_subject_name(issuer));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    // A self-signed certificate passes itself as issuer and so gets no authority key identifier.
    if (issuer != cert) addExtension(cert, issuer, NID_authority_key_identifier, "keyid");
    // Signing comes after every extension, since later changes would not be covered by the
    // signature.
    require(X509_sign(cert, issuerKey, digest) > 0, "assinatura da autoridade");
    pem_ = pemOf(cert);
}

TestAuthority::~TestAuthority() = default;

PemPair TestAuthority::issue(const CertificateRequest& request) const {
    const Key key = newKey(request.rsaBits);
    const Cert cert = newCertificate(key.get(), request.commonName, request.validFrom, request.validUntil);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(keys_->cert.get()));
    addExtension(cert.get(), keys_->cert.get(), NID_basic_constraints, "CA:FALSE");
    addExtension(cert.get(), keys_->cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), keys_->cert.get(), NID_authority_key_identifier, "keyid");
    std::string names;
    for (const std::string& dns : request.dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    for (const std::string& ip : request.ipAddresses)
        names += (names.empty() ? "IP:" : ",IP:") + ip;
    if (!names.empty()) addExtension(cert.get(), keys_->cert.get(), NID_subject_alt_name, names);
    require(X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) > 0, "assinatura do certificado");
    return {pemOf(cert.get()), pemOf(key.get())};
}

void writeTextFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check lets a failed final flush show in the stream's state too.
    out.close();
    if (!out) throw std::runtime_error("não foi possível gravar " + path.string());
}

} // namespace zalt::test
