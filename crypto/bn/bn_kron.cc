// The Kronecker symbol (a | b), by the binary method with quadratic
// reciprocity.
#include <cstdint>

#include "crypto/bn/bn_local.h"
#include "include/korvane/crypto.h"

namespace {

// (2 | x) by x mod 8.
constexpr int kTwoSymbol[8] = {0, 1, 0, -1, 0, -1, 0, 1};

BN_ULONG low_word(const BIGNUM *x) { return x->top == 0 ? 0 : x->d[0]; }

// The value must not be zero: BN_is_bit_set reads 0 past top, so the scan would find no bit to
// stop at.
int trailing_zeros(const BIGNUM *x) {
  int i = 0;
  while (!BN_is_bit_set(x, i)) ++i;
  return i;
}

}  // namespace

extern "C" {

int BN_kronecker(const BIGNUM *a, const BIGNUM *b, BN_CTX *ctx) {
  BN_CTX_start(ctx);
  int ret = -2;
  BIGNUM *A = BN_CTX_get(ctx);
  BIGNUM *B = BN_CTX_get(ctx);
  do {
    if (B == nullptr || BN_copy(A, a) == nullptr || BN_copy(B, b) == nullptr) break;
    if (BN_is_zero(B)) {
      ret = BN_abs_is_word(A, 1) ? 1 : 0;
      break;
    }
    if (!BN_is_odd(A) && !BN_is_odd(B)) {
      ret = 0;
      break;
    }
    int v = trailing_zeros(B);
    if (!BN_rshift(B, B, v)) break;
    // An odd power of two leaves one factor (2 | A); for B = 8 and A = 3, v is 3 and k becomes -1.
    // A is odd whenever v is above 0, since two even inputs returned earlier.
    int k = (v & 1) != 0 ? kTwoSymbol[low_word(A) & 7] : 1;
    if (B->neg != 0) {
      B->neg = 0;
      if (A->neg != 0) k = -k;
    }
    bool failed = false;
    while (!BN_is_zero(A)) {
      v = trailing_zeros(A);
      if (!BN_rshift(A, A, v)) {
        failed = true;
        break;
      }
      if ((v & 1) != 0) k *= kTwoSymbol[low_word(B) & 7];
      // Reciprocity flips the sign when both values are 3 mod 4, which bit 1 shows for odd
      // numbers. Inverting the word gives that bit for a negative A: -1 counts as 3 mod 4.
      const BN_ULONG alow = A->neg != 0 ? ~low_word(A) : low_word(A);
      if ((alow & low_word(B) & 2) != 0) k = -k;
      if (!BN_nnmod(B, B, A, ctx)) {
        failed = true;
        break;
      }
      A->neg = 0;
      BIGNUM *t = A;
      A = B;
      B = t;
    }
    if (failed) break;
    // B has ended as the gcd, so anything but 1 means a common factor and the symbol is 0.
    ret = BN_is_one(B) ? k : 0;
  } while (false);
  BN_CTX_end(ctx);
  return ret;
}

}  // extern "C"
