// Big numbers as the key tests write them: made from hexadecimal text (for
// the set0 calls, which take ownership), held by an owning handle, and
// printed back as hexadecimal to compare.
#ifndef QUORIX_TESTS_SUPPORT_BN_HEX_H
#define QUORIX_TESTS_SUPPORT_BN_HEX_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"

namespace qtest {

struct BnFree {
  void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// A new number the caller owns; text that does not parse whole fails the test.
inline BIGNUM *bn(const std::string &hex) {
  BIGNUM *a = nullptr;
  EXPECT_EQ(BN_hex2bn(&a, hex.c_str()), static_cast<int>(hex.size())) << hex;
  return a;
}

// Upper-case hexadecimal, as BN_bn2hex writes it.
inline std::string hex_of(const BIGNUM *a) {
  char *s = BN_bn2hex(a);
  std::string out = s != nullptr ? s : "";
  KRVN_free(s);
  return out;
}

}  // namespace qtest

#endif
