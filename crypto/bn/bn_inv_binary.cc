// The shift-and-subtract inversion for odd moduli on bare word vectors. The
// steps on A and B are exactly those of the value form. The coefficients are
// kept scaled by a common power of two, 2^e: where the value form halves one
// coefficient modulo n, this one doubles the other and counts e up, so
// x * A + y * B = n holds throughout and bounds both by n. One division by
// 2^e modulo n at the end, a word at a time (adding the one multiple m * n,
// m < 2^k, that clears the low k bits, then shifting by k, is k halvings),
// gives the value form's coefficient, and so the same inverse.
#include <cstdint>

#include "crypto/bn/bn_local.h"

namespace {

// The vectors' own length, without leading zero words.
int used(const BN_ULONG *v, int n) {
  while (n > 0 && v[n - 1] == 0) --n;
  return n;
}

int trailing_zeros(BN_ULONG w) {
  int k = 0;
  while ((w & 1) == 0) {
    w >>= 1;
    ++k;
  }
  return k;
}

// v[0 .. n - 1] >>= k for 0 < k < 32.
void shift_right(BN_ULONG *v, int n, int k) {
  for (int i = 0; i + 1 < n; ++i) v[i] = (v[i] >> k) | (v[i + 1] << (BN_BITS2 - k));
  if (n > 0) v[n - 1] >>= k;
}

// Removes the factors 2 of v (non-zero, *len words in use); returns their count.
int strip_twos(BN_ULONG *v, int *len) {
  int words = 0;
  while (v[words] == 0) ++words;
  const int bits = trailing_zeros(v[words]);
  if (words > 0) {
    for (int i = 0; i + words < *len; ++i) v[i] = v[i + words];
    for (int i = *len - words; i < *len; ++i) v[i] = 0;
    *len -= words;
  }
  if (bits > 0) shift_right(v, *len, bits);
  *len = used(v, *len);
  return words * BN_BITS2 + bits;
}

// v <<= k, the result known to fit cap words (the coefficients' bound).
void shift_left(BN_ULONG *v, int *len, int k, int cap) {
  if (*len == 0 || k == 0) return;
  const int words = k / BN_BITS2, bits = k % BN_BITS2;
  int n = *len + words + (bits > 0 ? 1 : 0);
  if (n > cap) n = cap;
  for (int i = n - 1; i >= 0; --i) {
    const int src = i - words;
    BN_ULONG w = src >= 0 && src < *len ? v[src] << bits : 0;
    if (bits > 0 && src - 1 >= 0 && src - 1 < *len) w |= v[src - 1] >> (BN_BITS2 - bits);
    v[i] = w;
  }
  *len = used(v, n);
}

// x += y, the sum known to fit cap words.
void add_into(BN_ULONG *x, int *lx, const BN_ULONG *y, int ly, int cap) {
  int n = *lx > ly ? *lx : ly;
  const BN_ULONG carry = bn_add_words(x, x, y, n);  // words beyond each length are zero
  if (carry != 0 && n < cap) x[n++] = carry;
  *lx = used(x, n);
}

// x = x * 2^(-e) mod n for x below n (nw + 1 words of room).
void divide_by_power_of_two(BN_ULONG *x, int e, const BN_ULONG *n, int nw) {
  BN_ULONG ninv = n[0];  // n^(-1) mod 2^32 by Newton's steps from 3 bits
  for (int i = 0; i < 4; ++i) ninv *= 2u - n[0] * ninv;
  for (int left = e; left > 0;) {
    const int k = left < BN_BITS2 ? left : BN_BITS2;
    const BN_ULONG mask = k == BN_BITS2 ? BN_MASK2 : (BN_ULONG{1} << k) - 1;
    const BN_ULONG m = (0u - x[0] * ninv) & mask;
    x[nw] = bn_mul_add_words(x, n, nw, m);
    if (k == BN_BITS2) {
      for (int i = 0; i < nw; ++i) x[i] = x[i + 1];
    } else {
      shift_right(x, nw + 1, k);
    }
    // x < n and m < 2^k make (x + m n) / 2^k < n: nothing is left above.
    x[nw] = 0;
    left -= k;
  }
}

}  // namespace

extern "C" {

int krvn_bn_binary_inverse(BIGNUM *r, const BIGNUM *b, const BIGNUM *n, BIGNUM *scratch) {
  const int nw = n->top;
  if (nw == 0 || b->top > nw || (n->d[0] & 1) == 0) return -1;
  if (bn_expand_words(scratch, 4 * (nw + 1)) == nullptr) return -1;
  BN_ULONG *A = scratch->d, *B = A + nw + 1, *x = B + nw + 1, *y = x + nw + 1;
  for (int i = 0; i < 4 * (nw + 1); ++i) A[i] = 0;
  for (int i = 0; i < nw; ++i) A[i] = n->d[i];
  for (int i = 0; i < b->top; ++i) B[i] = b->d[i];
  x[0] = 1;
  int la = nw, lb = used(B, b->top), lx = 1, ly = 0;
  int e = 0;

  while (lb > 0) {
    int k = strip_twos(B, &lb);
    shift_left(y, &ly, k, nw);
    e += k;
    k = strip_twos(A, &la);
    shift_left(x, &lx, k, nw);
    e += k;
    const int c = la != lb ? (lb > la ? 1 : -1) : bn_cmp_words(B, A, lb);
    if (c >= 0) {
      add_into(x, &lx, y, ly, nw);
      bn_sub_words(B, B, A, lb);
      lb = used(B, lb);
    } else {
      add_into(y, &ly, x, lx, nw);
      bn_sub_words(A, A, B, la);
      la = used(A, la);
    }
  }
  if (la != 1 || A[0] != 1) return 0;
  // y <= n; the value form's coefficient is y * 2^(-e) mod n, and the
  // inverse its negative.
  if (bn_cmp_words(y, n->d, nw) >= 0) bn_sub_words(y, y, n->d, nw);
  divide_by_power_of_two(y, e, n->d, nw);
  if (bn_expand_words(r, nw) == nullptr) return -1;
  if (used(y, nw) == 0) {
    for (int i = 0; i < nw; ++i) r->d[i] = 0;
  } else {
    bn_sub_words(r->d, n->d, y, nw);
  }
  r->top = nw;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

}  // extern "C"
