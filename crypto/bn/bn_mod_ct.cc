// Helpers for callers that keep residues at their modulus' full width so
// that no branch or length follows a secret value.
#include "crypto/bn/bn_local.h"
#include "include/internal/bignum.h"
#include "include/internal/constant_time.h"

extern "C" {

int krvn_bn_widen_fixed_top(BIGNUM *a, int words) {
  if (a->top > words || bn_expand_words(a, words) == nullptr) return 0;
  for (int i = a->top; i < words; ++i) a->d[i] = 0;
  a->top = words;
  return 1;
}

void krvn_bn_declassify(const BIGNUM *a) {
#if defined(KRVN_CT_TAINT_HINTS)
  if (krvn_ct_taint_declassify != nullptr && a->top > 0)
    krvn_ct_taint_declassify(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->top));
#else
  (void)a;
#endif
}

}  // extern "C"
