// What the certificate tests share: the vector folder reached as the
// volume "Vectors:", certificates and keys read from it, and owning
// pointers for the objects the tests make.
#ifndef QUORIX_TESTS_SSL_CERT_CERT_SUPPORT_H
#define QUORIX_TESTS_SSL_CERT_CERT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/pem.h"
#include "platform/dos/dos.h"
#include "ssl/ssl_local.h"

namespace qtest::cert {

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Free<SSL, SSL_free>>;
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<CERT, Free<CERT, ssl_cert_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

// An AmigaOS name of a file under tests/vectors ("x509_verify/rsa_leaf.pem").
inline std::string vec(const std::string &rel) { return "Vectors:" + rel; }
inline std::string verify_fixture(const std::string &name) { return vec("x509_verify/" + name); }
inline std::string cert_fixture(const std::string &name) { return vec("ssl/cert/" + name); }

inline X509 *read_cert(const std::string &name) {
  BioPtr b(BIO_new_file(name.c_str(), "r"));
  return b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr;
}
inline EVP_PKEY *read_key(const std::string &name) {
  BioPtr b(BIO_new_file(name.c_str(), "r"));
  return b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr;
}

// The vector folder as a volume, a context and a connection on it.
class CertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_dos_set_volumes("Vectors=" QUORIX_VECTORS_DIR "/");
    ERR_clear_error();
    ctx_.reset(SSL_CTX_new(TLS_any_version_method()));
    ASSERT_NE(ctx_, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
  }
  void TearDown() override {
    ssl_.reset();
    ctx_.reset();
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
  }
  SSL_CONNECTION *sc() const { return krvn::ssl::connection_of(ssl_.get()); }
  CtxPtr ctx_;
  SslPtr ssl_;
};

}  // namespace qtest::cert

#endif
