/*
 * Creates an RSA key and a certificate signed with it, then writes both as PEM files into the
 * given folder. The caller must check ok before using the paths, since they are filled in even on
 * failure.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace throng_test {

TestCertificate makeLoopbackCertificate(const std::string& folder) {
    TestCertificate out;
    out.certPath = folder + "/cert.pem";
    out.keyPath = folder + "/key.pem";
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (!key || !cert) return out;
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour ago to one hour ahead, so a small clock difference does not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the subject itself, which makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // An address is matched against an IP entry in the alternative name. CA:TRUE lets the
    // certificate stand as issuer of itself.
    const char* exts[][2] = {{"subjectAltName", "IP:127.0.0.1"}, {"basicConstraints", "critical,CA:TRUE"}};
    for (auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        if (ext) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // The signature covers the fields and extensions, so it comes after the last change to them.
    X509_sign(cert, key, EVP_sha256());
    std::FILE* c = std::fopen(out.certPath.c_str(), "w");
    std::FILE* k = std::fopen(out.keyPath.c_str(), "w");
    // The key is written without encryption, as no cipher or passphrase is passed.
    if (c && k) out.ok = PEM_write_X509(c, cert) == 1 && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

}  // namespace throng_test
