/*
 * Creates, for one test run, a P-256 CA key with a self-signed CA certificate, then a server key
 * with a certificate for one host name signed by that CA. The CA certificate is written as PEM so
 * an HTTPS client can be given it as its trust anchor. Each failing check goes through require and
 * throws std::runtime_error, so the constructor never returns a half-built CA.
 */
#include "google_auth/throwaway_ca.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace kinetta::testing {
namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("throwaway CA: ") + what);
}

// The context names the issuer and subject so that extensions such as the authority key identifier
// can read from the issuer's certificate. X509_add_ext stores its own copy, which is why the
// extension is freed here.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

std::unique_ptr<X509, X509Free> new_certificate(EVP_PKEY* key, const std::string& common_name,
                                                long serial) {
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    X509* raw = certificate.get();
    // Version value 2 means X.509 v3, the version that carries extensions.
    X509_set_version(raw, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(raw), serial);
    // The certificate is valid from one hour before now until 24 hours after.
    X509_gmtime_adj(X509_getm_notBefore(raw), -3600);
    X509_gmtime_adj(X509_getm_notAfter(raw), 24 * 3600);
    X509_set_pubkey(raw, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(raw), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    return certificate;
}

}  // namespace

ThrowawayCa::ThrowawayCa(const std::string& server_host, const std::filesystem::path& directory)
    : ca_key_(EVP_EC_gen("P-256")), server_key_(EVP_EC_gen("P-256")) {
    require(ca_key_ && server_key_, "keys");

    ca_certificate_ = new_certificate(ca_key_.get(), "Kinetta throwaway test CA", 1);
    X509* ca = ca_certificate_.get();
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    add_extension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // This must come before the server's authority key identifier, because "keyid:always" copies
    // this value from the issuer and fails without it.
    add_extension(ca, ca, NID_subject_key_identifier, "hash");
    require(X509_sign(ca, ca_key_.get(), EVP_sha256()) > 0, "sign CA");

    server_certificate_ = new_certificate(server_key_.get(), server_host, 2);
    X509* server = server_certificate_.get();
    X509_set_issuer_name(server, X509_get_subject_name(ca));
    add_extension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server, ca, NID_key_usage, "critical,digitalSignature");
    add_extension(server, ca, NID_ext_key_usage, "serverAuth");
    // The host goes into the subject alternative name as well as the common name, since TLS
    // clients match host names against the SAN.
    add_extension(server, ca, NID_subject_alt_name, ("DNS:" + server_host).c_str());
    add_extension(server, ca, NID_authority_key_identifier, "keyid:always");
    require(X509_sign(server, ca_key_.get(), EVP_sha256()) > 0, "sign server");

    ca_file_ = directory / "throwaway-ca.pem";
    FILE* file = std::fopen(ca_file_.c_str(), "w");
    require(file != nullptr, "open CA file");
    const bool written = PEM_write_X509(file, ca) == 1;
    // The file is closed before the write result is checked, so the handle is released on failure
    // too.
    std::fclose(file);
    require(written, "write CA file");
}

}  // namespace kinetta::testing
