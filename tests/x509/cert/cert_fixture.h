// Certificates read from the vector files, owners for them and the DER
// they encode to.
#ifndef QUORIX_TESTS_X509_CERT_CERT_FIXTURE_H
#define QUORIX_TESTS_X509_CERT_CERT_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

namespace qtest {

// Turns vector files into owned certificates and library objects back into DER, so that tests can
// compare bytes. load_cert feeds read_vector into decode_cert, and der_of passes i2d_X509 to
// der_with. Trouble in reading is only recorded as a failed expectation, so callers still have to
// check the pointer for null.
struct CertFree {
  void operator()(X509 *x) const { X509_free(x); }
};
using CertPtr = std::unique_ptr<X509, CertFree>;
using Bytes = std::vector<unsigned char>;

inline Bytes read_vector(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/" + name, std::ios::binary);
  Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_FALSE(b.empty()) << name;
  return b;
}

// Decodes the whole of der.
inline CertPtr decode_cert(const Bytes &der) {
  // d2i_X509 moves p past what it consumed, so p short of the end means trailing bytes.
  const unsigned char *p = der.data();
  CertPtr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (x != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return x;
}

inline CertPtr load_cert(const std::string &name) { return decode_cert(read_vector(name)); }

template <typename T>
Bytes der_with(int (*i2d)(T, unsigned char **), T x) {
  // A null out makes i2d allocate the buffer, which is then freed here.
  unsigned char *out = nullptr;
  const int len = i2d(x, &out);
  if (len <= 0) return {};
  Bytes b(out, out + len);
  KRVN_free(out);
  return b;
}

inline Bytes der_of(const X509 *x) { return der_with(i2d_X509, x); }

inline Bytes name_der(const X509_NAME *n) {
  // Copied out, so the result does not depend on the name's lifetime.
  const unsigned char *p = nullptr;
  size_t len = 0;
  if (X509_NAME_get0_der(n, &p, &len) == 0) return {};
  return Bytes(p, p + len);
}

}  // namespace qtest

#endif
