// What the RSA encoding tests share: numbers written as the fixture files
// write them, and a value's DER through its i2d function.
#ifndef QUORIX_TESTS_RSA_ENC_ENC_SUPPORT_H
#define QUORIX_TESTS_RSA_ENC_ENC_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "tests/rsa/rsa_support.h"

namespace rsaenc {

// Hexadecimal without leading zeros.
inline std::string hex_of(const BIGNUM *a) {
  std::string h = rsatest::hex_of(a);
  return h.size() > 1 && h[0] == '0' ? h.substr(1) : h;
}

template <typename T>
std::vector<unsigned char> der_of(int (*i2d)(const T *, unsigned char **), const T *v) {
  unsigned char *out = nullptr;
  const int len = i2d(v, &out);
  std::vector<unsigned char> b(out, out + (len > 0 ? len : 0));
  KRVN_free(out);
  // Measuring alone gives the same length.
  EXPECT_EQ(i2d(v, nullptr), len);
  return b;
}

}  // namespace rsaenc

#endif
