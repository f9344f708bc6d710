// Certificates made and signed here for chains certtool cannot make: a
// body with the names, key and version asked for, extensions given by
// configuration value or as raw DER, signed with an issuer's key. A
// version that signing would raise is kept by signing the body again by
// hand.
#ifndef QUORIX_TESTS_X509_VERIFY_CHAIN_CHAIN_FORGE_H
#define QUORIX_TESTS_X509_VERIFY_CHAIN_CHAIN_FORGE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509v3.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace qtest {

struct PkeyFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

inline PkeyPtr load_chain_key(const std::string &name, const std::string &dir = "x509_verify") {
  BIO *in = BIO_new_file(verify_vector(name + ".key", dir).c_str(), "r");
  if (in == nullptr) return nullptr;
  EVP_PKEY *k = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return PkeyPtr(k);
}

// An unsigned body valid from 2020 to 2049.
inline CertPtr new_cert(const X509_NAME *subject, EVP_PKEY *pub, const X509_NAME *issuer, long version,
                        long serial) {
  CertPtr x(X509_new());
  ASN1_INTEGER *sn = ASN1_INTEGER_new();
  ASN1_TIME *from = ASN1_TIME_new();
  ASN1_TIME *until = ASN1_TIME_new();
  const bool ok = x != nullptr && sn != nullptr && from != nullptr && until != nullptr &&
                  ASN1_INTEGER_set(sn, serial) == 1 && ASN1_TIME_set_string(from, "200101000000Z") == 1 &&
                  ASN1_TIME_set_string(until, "491231235959Z") == 1 && X509_set_version(x.get(), version) == 1 &&
                  X509_set_serial_number(x.get(), sn) == 1 && X509_set_issuer_name(x.get(), issuer) == 1 &&
                  X509_set_subject_name(x.get(), subject) == 1 && X509_set1_notBefore(x.get(), from) == 1 &&
                  X509_set1_notAfter(x.get(), until) == 1 && X509_set_public_key(x.get(), pub) == 1;
  ASN1_INTEGER_free(sn);
  ASN1_TIME_free(from);
  ASN1_TIME_free(until);
  return ok ? std::move(x) : nullptr;
}

inline void add_conf_ext(X509 *x, int nid, const char *value) {
  X509_EXTENSION *ex = X509V3_EXT_conf_nid(nullptr, nullptr, nid, value);
  ASSERT_NE(ex, nullptr) << value;
  ASSERT_GT(X509_add_ext(x, ex, -1), 0);
  X509_EXTENSION_free(ex);
}

// An extension whose value is the given bytes, whatever its type asks.
inline void add_raw_ext(X509 *x, int nid, bool critical, const std::vector<unsigned char> &der) {
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(ASN1_OCTET_STRING_set(value, der.data(), static_cast<int>(der.size())), 1);
  X509_EXTENSION *ex = X509_EXTENSION_create_by_NID(nullptr, nid, critical ? 1 : 0, value);
  ASN1_OCTET_STRING_free(value);
  ASSERT_NE(ex, nullptr);
  ASSERT_GT(X509_add_ext(x, ex, -1), 0);
  X509_EXTENSION_free(ex);
}

// Signs x with key under SHA-256 and leaves its version as it was.
inline bool sign_cert(X509 *x, EVP_PKEY *key) {
  const long version = X509_get_version(x);
  if (X509_sign(x, key, EVP_sha256()) <= 0) return false;
  if (version == X509_get_version(x)) return true;
  if (X509_set_version(x, version) != 1) return false;
  unsigned char *tbs = nullptr;
  const int tbs_len = i2d_re_X509_tbs(x, &tbs);
  if (tbs_len <= 0) return false;
  EVP_MD_CTX *md = EVP_MD_CTX_new();
  unsigned char sig[512];
  size_t sig_len = sizeof(sig);
  const bool signed_ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                         EVP_DigestSign(md, sig, &sig_len, tbs, static_cast<size_t>(tbs_len)) == 1;
  EVP_MD_CTX_free(md);
  CRYPTO_free(tbs, __FILE__, __LINE__);
  return signed_ok && ASN1_BIT_STRING_set(&x->signature, sig, static_cast<int>(sig_len)) == 1;
}

}  // namespace qtest

#endif
