// The parts of GF(2^255 - 19) that are built from products alone: the
// exponent chains of inversion and square-root extraction and the tests on
// the canonical bytes. Both field forms instantiate them, so the two cannot
// drift apart.
#ifndef QUORIX_CRYPTO_EC_CURVE25519_FIELD_CHAIN_H
#define QUORIX_CRYPTO_EC_CURVE25519_FIELD_CHAIN_H

#include "include/internal/cleanse.h"
#include "include/internal/curve25519.h"
#include "include/korvane/crypto.h"

namespace krvn::curve25519 {

template <fe25519_form F>
inline void sq_times(F *h, const F *f, int n) {
  fe25519_sq(h, f);
  for (int i = 1; i < n; ++i) fe25519_sq(h, h);
}

// z^(2^250 - 1) into out, with z^11 left in z11; both exponent chains share it.
template <fe25519_form F>
void pow_2_250_minus_1(F *out, F *z11, const F *z) {
  F t0, t1, t2, t3;
  fe25519_sq(&t0, z);                 // z^2
  sq_times(&t1, &t0, 2);              // z^8
  fe25519_mul(&t1, z, &t1);           // z^9
  fe25519_mul(&t0, &t0, &t1);         // z^11
  fe25519_copy(z11, &t0);
  fe25519_sq(&t2, &t0);               // z^22
  fe25519_mul(&t1, &t1, &t2);         // z^(2^5 - 1)
  sq_times(&t2, &t1, 5);
  fe25519_mul(&t1, &t2, &t1);         // z^(2^10 - 1)
  sq_times(&t2, &t1, 10);
  fe25519_mul(&t2, &t2, &t1);         // z^(2^20 - 1)
  sq_times(&t3, &t2, 20);
  fe25519_mul(&t2, &t3, &t2);         // z^(2^40 - 1)
  sq_times(&t2, &t2, 10);
  fe25519_mul(&t1, &t2, &t1);         // z^(2^50 - 1)
  sq_times(&t2, &t1, 50);
  fe25519_mul(&t2, &t2, &t1);         // z^(2^100 - 1)
  sq_times(&t3, &t2, 100);
  fe25519_mul(&t2, &t3, &t2);         // z^(2^200 - 1)
  sq_times(&t2, &t2, 50);
  fe25519_mul(out, &t2, &t1);         // z^(2^250 - 1)
  krvn::cleanse_object(&t0);
  krvn::cleanse_object(&t1);
  krvn::cleanse_object(&t2);
  krvn::cleanse_object(&t3);
}

template <fe25519_form F>
void invert(F *out, const F *z) {
  F t, z11;
  pow_2_250_minus_1(&t, &z11, z);
  sq_times(&t, &t, 5);                // z^(2^255 - 32)
  fe25519_mul(out, &t, &z11);         // z^(2^255 - 21)
  krvn::cleanse_object(&t);
  krvn::cleanse_object(&z11);
}

template <fe25519_form F>
void pow_p58(F *out, const F *z) {
  F t, z11;
  pow_2_250_minus_1(&t, &z11, z);
  sq_times(&t, &t, 2);                // z^(2^252 - 4)
  fe25519_mul(out, &t, z);            // z^(2^252 - 3)
  krvn::cleanse_object(&t);
  krvn::cleanse_object(&z11);
}

template <fe25519_form F>
int is_negative(const F *f) {
  uint8_t s[32];
  fe25519_to_bytes(s, f);
  const int r = s[0] & 1;
  KORVANE_cleanse(s, sizeof s);
  return r;
}

template <fe25519_form F>
int is_nonzero(const F *f) {
  static const uint8_t zero[32] = {};
  uint8_t s[32];
  fe25519_to_bytes(s, f);
  const int r = CRYPTO_memcmp(s, zero, sizeof s);
  KORVANE_cleanse(s, sizeof s);
  return r;
}

}  // namespace krvn::curve25519

// The chain-built operations of form F, defined once per form's file.
#define QUORIX_FE25519_DEFINE_CHAINS(F)                                                         \
  void fe25519_invert(F *out, const F *z) { krvn::curve25519::invert(out, z); }                \
  void fe25519_pow_p58(F *out, const F *z) { krvn::curve25519::pow_p58(out, z); }              \
  int fe25519_is_negative(const F *f) { return krvn::curve25519::is_negative(f); }             \
  int fe25519_is_nonzero(const F *f) { return krvn::curve25519::is_nonzero(f); }

#endif
