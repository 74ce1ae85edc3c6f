#pragma once
// Certificates made at test time with OpenSSL: a certificate authority of the test, and server
// certificates it signs for host names and IP addresses, valid for the window asked. Keys are
// P-256 (quick to make). Everything comes as PEM text, to write where a program expects a file.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_st EVP_MD;

namespace zalt::test {

struct PemPair {
    std::string certificate;
    std::string key; // PKCS#8, unencrypted
};

struct CertificateRequest {
    std::string commonName = "127.0.0.1";
    std::vector<std::string> dnsNames;                       // subjectAltName DNS entries
    std::vector<std::string> ipAddresses = {"127.0.0.1"};    // subjectAltName IP entries
    std::chrono::seconds validFrom = -std::chrono::hours(1); // relative to now
    std::chrono::seconds validUntil = std::chrono::hours(24 * 365);
    int rsaBits = 0; // an RSA key of this size instead of P-256
};

// An intermediate authority, signed by another.
struct AuthorityRequest {
    std::string name = "Intermediária de teste do ZaltEmissao";
    int rsaBits = 0;            // an RSA key of this size instead of P-256
    bool sha1Signature = false; // signed with SHA-1 instead of SHA-256
};

class TestAuthority {
public:
    explicit TestAuthority(std::string_view name = "Autoridade de teste do ZaltEmissao");
    // An intermediate authority signed by `issuer`.
    TestAuthority(const TestAuthority& issuer, const AuthorityRequest& request);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& certificatePem() const { return pem_; }
    // A server certificate signed by this authority, with a key of its own.
    PemPair issue(const CertificateRequest& request = {}) const;

private:
    void finish(X509* issuer, EVP_PKEY* issuerKey, const EVP_MD* digest);
    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::string pem_;
};

// The PEM text of a certificate.
std::string pemOf(X509* cert);

// Writes `text` to `path` (replacing it); throws std::runtime_error on failure.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

} // namespace zalt::test
