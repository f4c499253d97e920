#pragma once
// A certificate authority made for one test run, and a server certificate it
// signed for one host name.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kinetta::testing {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

class ThrowawayCa {
  public:
    // Writes the CA certificate as PEM into directory.
    ThrowawayCa(const std::string& server_host, const std::filesystem::path& directory);

    const std::filesystem::path& ca_file() const { return ca_file_; }
    X509* server_certificate() const { return server_certificate_.get(); }
    EVP_PKEY* server_key() const { return server_key_.get(); }

  private:
    std::unique_ptr<EVP_PKEY, KeyFree> ca_key_;
    std::unique_ptr<X509, X509Free> ca_certificate_;
    std::unique_ptr<EVP_PKEY, KeyFree> server_key_;
    std::unique_ptr<X509, X509Free> server_certificate_;
    std::filesystem::path ca_file_;
};

}  // namespace kinetta::testing
