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
};

class TestAuthority {
public:
    explicit TestAuthority(std::string_view name = "Autoridade de teste do ZaltEmissao");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& certificatePem() const { return pem_; }
    // A server certificate signed by this authority, with a key of its own.
    PemPair issue(const CertificateRequest& request = {}) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::string pem_;
};

// The PEM text of a certificate.
std::string pemOf(X509* cert);

// Writes `text` to `path` (replacing it); throws std::runtime_error on failure.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

} // namespace zalt::test
