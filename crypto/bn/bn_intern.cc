// Direct word access for modules that keep values at a fixed length, and
// the windowed non-adjacent form of scalars.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

extern "C" {

int bn_get_top(const BIGNUM *a) { return a->top; }
int bn_get_dmax(const BIGNUM *a) { return a->dmax; }
BN_ULONG *bn_get_words(const BIGNUM *a) { return a->d; }

void bn_set_all_zero(BIGNUM *a) {
  for (int i = a->top; i < a->dmax; ++i) a->d[i] = 0;
}

int bn_copy_words(BN_ULONG *out, const BIGNUM *in, int size) {
  if (in->top > size) return 0;
  std::memset(out, 0, sizeof(*out) * static_cast<size_t>(size));
  if (in->d != nullptr) std::memcpy(out, in->d, sizeof(*out) * static_cast<size_t>(in->top));
  return 1;
}

void bn_set_static_words(BIGNUM *a, const BN_ULONG *words, int size) {
  // The array is borrowed and only read: static data is never written.
  a->d = const_cast<BN_ULONG *>(words);
  a->dmax = a->top = size;
  a->neg = 0;
  a->flags |= BN_FLG_STATIC_DATA;
  bn_correct_top(a);
}

int bn_set_words(BIGNUM *a, const BN_ULONG *words, int num) {
  KRVN_RAISE_RETURN_IF(bn_expand_words(a, num) == nullptr, ERR_LIB_BN, ERR_R_BN_LIB, 0);
  std::memcpy(a->d, words, sizeof(BN_ULONG) * static_cast<size_t>(num));
  a->top = num;
  bn_correct_top(a);
  return 1;
}

signed char *bn_compute_wNAF(const BIGNUM *scalar, int w, uint32_t *ret_len) {
  if (BN_is_zero(scalar)) {
    auto *r = static_cast<signed char *>(KRVN_malloc(1));
    if (r == nullptr) return nullptr;
    r[0] = 0;
    *ret_len = 1;
    return r;
  }
  // A signed byte holds digits below 2^7.
  KRVN_RAISE_RETURN_IF(w <= 0 || w > 7, ERR_LIB_BN, ERR_R_INTERNAL_ERROR, nullptr);
  const int bit = 1 << w;
  const int next_bit = bit << 1;
  const int mask = next_bit - 1;
  const int sign = BN_is_negative(scalar) ? -1 : 1;
  KRVN_RAISE_RETURN_IF(scalar->d == nullptr || scalar->top == 0,
                       ERR_LIB_BN, ERR_R_INTERNAL_ERROR, nullptr);
  const int len = BN_num_bits(scalar);
  auto *r = static_cast<signed char *>(KRVN_malloc(static_cast<uint32_t>(len) + 1));
  if (r == nullptr) return nullptr;
  int window_val = static_cast<int>(scalar->d[0] & static_cast<BN_ULONG>(mask));
  int j = 0;
  while (window_val != 0 || j + w + 1 < len) {
    int digit = 0;
    if ((window_val & 1) != 0) {
      if ((window_val & bit) != 0) {
        digit = window_val - next_bit;
        // Near the top no more bits enter the window: a positive digit
        // gives the shorter, modified form.
        if (j + w + 1 >= len) digit = window_val & (mask >> 1);
      } else {
        digit = window_val;
      }
      if (digit <= -bit || digit >= bit || (digit & 1) == 0) goto internal_error;
      window_val -= digit;
      if (window_val != 0 && window_val != next_bit && window_val != bit) goto internal_error;
    }
    if (j > len) goto internal_error;  // the array holds len + 1 digits
    r[j++] = static_cast<signed char>(sign * digit);
    window_val >>= 1;
    window_val += bit * BN_is_bit_set(scalar, j + w);
    if (window_val > next_bit) goto internal_error;
  }
  if (j > len + 1) goto internal_error;
  *ret_len = static_cast<uint32_t>(j);
  return r;
internal_error:
  ERR_raise(ERR_LIB_BN, ERR_R_INTERNAL_ERROR);
  KRVN_free(r);
  return nullptr;
}

}  // extern "C"
