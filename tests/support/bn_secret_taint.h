// Big numbers for the memcheck runs: a secret number's words are marked
// undefined, and a result is marked defined again, words and record, before
// the program looks at it.
#ifndef QUORIX_TESTS_SUPPORT_BN_SECRET_TAINT_H
#define QUORIX_TESTS_SUPPORT_BN_SECRET_TAINT_H

#include <valgrind/memcheck.h>

#include <cstddef>

#include "crypto/bn/bn_local.h"

namespace qtest {

inline void secret_number(const BIGNUM *a) {
  VALGRIND_MAKE_MEM_UNDEFINED(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->top));
}

inline void public_number(const BIGNUM *a) {
  VALGRIND_MAKE_MEM_DEFINED(a, sizeof *a);
  VALGRIND_MAKE_MEM_DEFINED(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->dmax));
}

}  // namespace qtest

#endif
