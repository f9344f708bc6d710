// For taint programs over RSA private-key operations: the key's private
// numbers marked undefined under memcheck, or defined again before the
// program frees or inspects the key.
#ifndef QUORIX_TESTS_SUPPORT_RSA_TAINT_H
#define QUORIX_TESTS_SUPPORT_RSA_TAINT_H

#include <cstddef>

#include "include/internal/bignum.h"
#include "include/korvane/bn.h"
#include "include/korvane/rsa.h"
#include "tests/support/secret_taint.h"

namespace qtest {

// The whole word array, not only the used words: a routine may read the
// record's spare words as a fixed-width operand.
inline void mark_bn(const BIGNUM *a, bool secret) {
  if (a == nullptr) return;
  const size_t n = sizeof(BN_ULONG) * static_cast<size_t>(bn_get_dmax(a));
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(bn_get_words(a), n);
  else
    VALGRIND_MAKE_MEM_DEFINED(bn_get_words(a), n);
}

inline void mark_rsa_key(const RSA *rsa, bool secret) {
  const BIGNUM *p = nullptr, *q = nullptr, *dp = nullptr, *dq = nullptr, *qinv = nullptr;
  RSA_get0_factors(rsa, &p, &q);
  RSA_get0_crt_params(rsa, &dp, &dq, &qinv);
  for (const BIGNUM *b : {RSA_get0_private_exponent(rsa), p, q, dp, dq, qinv}) mark_bn(b, secret);
}

}  // namespace qtest

#endif
