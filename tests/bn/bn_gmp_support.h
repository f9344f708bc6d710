// A GMP integer made from one of ours, for the differential tests (host only).
#ifndef QUORIX_TESTS_BN_BN_GMP_SUPPORT_H
#define QUORIX_TESTS_BN_BN_GMP_SUPPORT_H

#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "bn_support.h"

namespace bntest {

class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  explicit Mpz(const BIGNUM *a) {
    mpz_init(z_);
    mpz_import(z_, static_cast<size_t>(a->top), -1, sizeof(BN_ULONG), 0, 0, a->d);
    if (a->neg != 0) mpz_neg(z_, z_);
  }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }
  std::string str(int base = 16) const {
    std::vector<char> buf(mpz_sizeinbase(z_, base) + 3);
    mpz_get_str(buf.data(), base, z_);
    return buf.data();
  }
  Bn bn() const { return hex(str(16).c_str()); }

 private:
  mpz_t z_;
};

// A result must be normalised (no leading zero word, no negative zero) and
// equal the reference.
inline ::testing::AssertionResult same(const BIGNUM *got, const Mpz &want) {
  if (got->top > 0 && got->d[got->top - 1] == 0)
    return ::testing::AssertionFailure() << "leading zero word, top " << got->top;
  if (got->top == 0 && got->neg != 0) return ::testing::AssertionFailure() << "negative zero";
  Mpz g(got);
  if (mpz_cmp(g.get(), want.get()) != 0)
    return ::testing::AssertionFailure() << "got " << g.str() << " want " << want.str();
  return ::testing::AssertionSuccess();
}

}  // namespace bntest

#endif
