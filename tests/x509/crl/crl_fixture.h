// Lists and the issuer's keys read from the vector files, and owners for
// them.
#ifndef QUORIX_TESTS_X509_CRL_CRL_FIXTURE_H
#define QUORIX_TESTS_X509_CRL_CRL_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/x509_cert.h"
#include "include/internal/x509_crl.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace qtest {

struct CrlFree {
  void operator()(X509_CRL *c) const { X509_CRL_free(c); }
};
using CrlPtr = std::unique_ptr<X509_CRL, CrlFree>;

inline CrlPtr decode_crl(const Bytes &der) {
  const unsigned char *p = der.data();
  CrlPtr c(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
  if (c != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return c;
}

inline CrlPtr load_crl(const std::string &name) { return decode_crl(read_vector(name)); }

inline Bytes crl_der(const X509_CRL *c) { return der_with(i2d_X509_CRL, c); }

// The private key that signed crl.der and ca.der.
inline Pkey issuer_key() {
  const Bytes priv = unhex(read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_crl/ca_key.txt").at(0)["Private"]);
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size()));
}

// The issuer certificate's public key, borrowed from ca.
inline EVP_PKEY *cert_key(const X509 *ca) { return X509_PUBKEY_get0(ca->cert_info.key); }

inline ASN1_INTEGER *new_serial(long v) {
  ASN1_INTEGER *s = ASN1_INTEGER_new();
  ASN1_INTEGER_set(s, v);
  return s;
}

}  // namespace qtest

#endif
