// What the power methods share: the window sizes, the table of odd powers
// and the sliding-window scan over an exponent, parametrised by the product
// of the working representation.
#ifndef QUORIX_CRYPTO_BN_BN_EXP_LOCAL_H
#define QUORIX_CRYPTO_BN_BN_EXP_LOCAL_H

#include "crypto/bn/bn_local.h"

namespace krvn::bn {

// At most 2^(6-1) odd powers.
constexpr int kMaxWindowTable = 32;

// r = a * b in the working representation.
struct Product {
  int (*mul)(BIGNUM *r, const BIGNUM *a, const BIGNUM *b, void *arg, BN_CTX *ctx);
  void *arg;
};

int sliding_window_bits(int bits);

// val[0] holds the base; fills val[1 .. 2^(w-1) - 1] with fresh temporaries
// of the open frame: val[i] = base^(2i+1).
int odd_powers(BIGNUM **val, int window, const Product &prod, BN_CTX *ctx);

// r (holding 1 in the working representation) = r * base^p.
int sliding_scan(BIGNUM *r, const BIGNUM *p, int window, BIGNUM *const *val,
                 const Product &prod, BN_CTX *ctx);

}  // namespace krvn::bn

#endif
