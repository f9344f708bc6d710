// ANY values of the cipher parameter tests, to and from DER in hex.
#ifndef QUORIX_TESTS_EVP_CIPHER_ASN1_ANY_VALUE_H
#define QUORIX_TESTS_EVP_CIPHER_ASN1_ANY_VALUE_H

#include <memory>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "tests/support/cipher_support.h"

namespace anyval {

// Keeps ASN1_TYPE values under an owning pointer and converts them to and from hex DER, so that a
// test can state an expected encoding as a string. from_hex gives the caller ownership; der_hex
// only borrows its argument.
struct TypeFree {
  void operator()(ASN1_TYPE *t) const { ASN1_TYPE_free(t); }
};
using Type = std::unique_ptr<ASN1_TYPE, TypeFree>;

inline std::string der_hex(const ASN1_TYPE *t) {
  // Starting from null makes the encoder allocate the buffer, which then has to be freed here.
  unsigned char *out = nullptr;
  const int n = i2d_ASN1_TYPE(t, &out);
  if (n <= 0) return "";
  std::string h = ctest::hex(out, static_cast<size_t>(n));
  KRVN_free(out);
  return h;
}

inline Type from_hex(const std::string &hex) {
  const ctest::Bytes der = ctest::unhex(hex);
  const unsigned char *p = der.data();
  return Type(d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace anyval

#endif
