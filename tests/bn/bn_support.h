// Helpers of the big-number tests: owning handles, values from and to
// hexadecimal text, and the tests' own deterministic generator of values
// with the shapes that stress carries and method thresholds.
#ifndef QUORIX_TESTS_BN_BN_SUPPORT_H
#define QUORIX_TESTS_BN_BN_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/bn/bn_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace bntest {

struct BnFree {
  void operator()(BIGNUM *a) const { BN_free(a); }
};
struct CtxFree {
  void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

inline Bn make() { return Bn(BN_new()); }

// "-1F", "0", "ABC" ...
inline Bn hex(const std::string &text) {
  BIGNUM *a = nullptr;
  EXPECT_EQ(BN_hex2bn(&a, text.c_str()), static_cast<int>(text.size())) << text;
  return Bn(a);
}

// Decimal, or hexadecimal after "0x": "-0x1F", "255" ...
inline Bn asc(const std::string &text) {
  BIGNUM *a = nullptr;
  EXPECT_EQ(BN_asc2bn(&a, text.c_str()), 1) << text;
  return Bn(a);
}

inline Bn word(BN_ULONG w) {
  Bn a = make();
  EXPECT_EQ(BN_set_word(a.get(), w), 1);
  return a;
}

inline Bn sword(int64_t v) {
  Bn a = make();
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  BN_set_word(a.get(), static_cast<BN_ULONG>(m >> 32));
  BN_lshift(a.get(), a.get(), 32);
  BN_add_word(a.get(), static_cast<BN_ULONG>(m));
  BN_set_negative(a.get(), v < 0);
  return a;
}

inline std::string text(const BIGNUM *a) {
  char *s = BN_bn2hex(a);
  std::string out = s != nullptr ? s : "(null)";
  CRYPTO_free(s, __FILE__, __LINE__);
  return out;
}

inline std::vector<BN_ULONG> words(const BIGNUM *a) { return std::vector<BN_ULONG>(a->d, a->d + a->top); }

// The newest error's reason, then the queue cleared.
inline int last_reason() { return qtest::take_last_reason(); }

// splitmix64: small, fast and the same on every build.
class Gen {
 public:
  explicit Gen(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t word() { return static_cast<uint32_t>(next() >> 16); }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

  // A value of exactly nwords words (top word non-zero) in one of several
  // shapes: random, all ones, sparse, a lone top bit, or equal halves.
  void fill(BIGNUM *a, int nwords, bool allow_negative = true) {
    BN_zero(a);
    if (nwords == 0) return;
    ASSERT_NE(bn_expand_words(a, nwords), nullptr);
    const uint32_t shape = below(8);
    for (int i = 0; i < nwords; ++i) {
      switch (shape) {
        case 0:
          a->d[i] = 0xFFFFFFFFu;
          break;
        case 1:
          a->d[i] = below(4) == 0 ? word() : 0;
          break;
        case 2:
          a->d[i] = i == nwords - 1 ? 0x80000000u : 0;
          break;
        case 3:
          a->d[i] = i >= nwords / 2 && nwords % 2 == 0 ? a->d[i - nwords / 2] : word();
          break;
        case 4:
          a->d[i] = below(2) == 0 ? 0xFFFFFFFFu : word();
          break;
        default:
          a->d[i] = word();
      }
    }
    if (a->d[nwords - 1] == 0) a->d[nwords - 1] = 1 + (word() >> 1);
    a->top = nwords;
    a->neg = allow_negative && below(2) == 0 ? 1 : 0;
  }

 private:
  uint64_t s_;
};

}  // namespace bntest

#endif
