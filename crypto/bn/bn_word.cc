// Arithmetic of a value with a single word: add, subtract, multiply,
// divide and remainder. All ones is the error value of the word results.
#include <cstdint>

#include "crypto/bn/bn_local.h"

extern "C" {

// Works on the magnitude and leaves the sign to the negative branch, which hands over to
// BN_sub_word.
int BN_add_word(BIGNUM *a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) return BN_set_word(a, w);
  if (a->neg != 0) {
    a->neg = 0;
    const int ret = BN_sub_word(a, w);
    // For -3 + 5, 3 - 5 gives -2, flipped to 2; a zero result is left unflipped so it never turns
    // negative.
    if (!BN_is_zero(a)) a->neg = !a->neg;
    return ret;
  }
  int i = 0;
  for (; w != 0 && i < a->top; ++i) {
    a->d[i] = a->d[i] + w;
    // A wrapped sum is smaller than the addend: 0xFFFFFFFF + 2 leaves 1, so 1 carries on.
    w = a->d[i] < w ? 1 : 0;
  }
  if (w != 0 && i == a->top) {
    if (bn_expand_words(a, a->top + 1) == nullptr) return 0;
    a->top++;
    a->d[i] = w;
  }
  return 1;
}

int BN_sub_word(BIGNUM *a, BN_ULONG w) {
  if (w == 0) return 1;
  if (BN_is_zero(a)) {
    const int ret = BN_set_word(a, w);
    if (ret != 0) BN_set_negative(a, 1);
    return ret;
  }
  if (a->neg != 0) {
    a->neg = 0;
    const int ret = BN_add_word(a, w);
    a->neg = 1;
    return ret;
  }
  if (a->top == 1 && a->d[0] < w) {
    a->d[0] = w - a->d[0];
    a->neg = 1;
    return 1;
  }
  int i = 0;
  // The loop has no bound on i: the magnitude is at least w here, so a higher nonzero word stops
  // the borrow, provided the top word is nonzero.
  for (;;) {
    if (a->d[i] >= w) {
      a->d[i] -= w;
      break;
    }
    a->d[i] -= w;
    ++i;
    w = 1;
  }
  if (a->d[i] == 0 && i == a->top - 1) a->top--;
  return 1;
}

int BN_mul_word(BIGNUM *a, BN_ULONG w) {
  if (a->top == 0) return 1;
  if (w == 0) {
    BN_zero(a);
    return 1;
  }
  const BN_ULONG ll = bn_mul_words(a->d, a->d, a->top, w);
  if (ll != 0) {
    if (bn_expand_words(a, a->top + 1) == nullptr) return 0;
    a->d[a->top++] = ll;
  }
  return 1;
}

BN_ULONG BN_div_word(BIGNUM *a, BN_ULONG w) {
  if (w == 0) return BN_MASK2;
  if (a->top == 0) return 0;
  // Normalise the divisor so that every quotient word is one division.
  const int j = BN_BITS2 - BN_num_bits_word(w);
  w <<= j;
  if (!BN_lshift(a, a, j)) return BN_MASK2;
  BN_ULONG ret = 0;
  for (int i = a->top - 1; i >= 0; --i) {
    const BN_ULONG l = a->d[i];
    // The running remainder stays below w, which meets bn_div_words's demand that h < d.
    const BN_ULONG d = bn_div_words(ret, l, w);
    ret = l - d * w;
    a->d[i] = d;
  }
  // One trim is enough: a zero top quotient word leaves a nonzero remainder, making the next word
  // at least 1.
  if (a->top > 0 && a->d[a->top - 1] == 0) a->top--;
  // The remainder was scaled with the divisor: 7 by 3 leaves 1 << 30, shifted back to 1.
  ret >>= j;
  if (a->top == 0) a->neg = 0;
  return ret;
}

BN_ULONG BN_mod_word(const BIGNUM *a, BN_ULONG w) {
  if (w == 0) return BN_MASK2;
  uint64_t ret = 0;
  // ret stays below w, so shifting it by 32 fits 64 bits.
  for (int i = a->top - 1; i >= 0; --i) ret = ((ret << 32) | a->d[i]) % w;
  return static_cast<BN_ULONG>(ret);
}

}  // extern "C"
