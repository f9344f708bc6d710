// Certificates and keys of the signing vectors, owned, for the comparison,
// signing and stream tests.
#ifndef QUORIX_TESTS_X509_CMP_CMP_FIXTURE_H
#define QUORIX_TESTS_X509_CMP_CMP_FIXTURE_H

#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace qtest {

// A PKCS#8 private key of tests/vectors/x509_sign/.
inline Pkey load_sign_key(const std::string &name) {
  const Bytes der = read_vector("x509_sign/" + name + ".key.der");
  const unsigned char *p = der.data();
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

inline CertPtr load_sign_cert(const std::string &name) { return load_cert("x509_sign/" + name + ".der"); }

struct CertStackFree {
  void operator()(KORVANE_STACK_OF(X509) * sk) const { X509_stack_free_all(sk); }
};
// A list that holds one reference on each of its certificates.
using CertStack = std::unique_ptr<KORVANE_STACK_OF(X509), CertStackFree>;

}  // namespace qtest

#endif
