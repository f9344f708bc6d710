// Arithmetic in GF(2^255 - 19) on five signed limbs of 51 bits, for builds
// whose compiler forms 128-bit products: five by five 64x64->128 products in
// place of the ten-limb form's hundred 32x32->64 ones. The limbs are signed
// like the ten-limb form's, so sums and differences need no offset and the
// point formulas serve both forms unchanged; a reduced limb is below 2^52 in
// magnitude, which leaves eleven bits of headroom in each limb and more than
// ten in each 128-bit column. Fixed bounds only; no branch or index depends
// on a limb's value.
#include "include/internal/curve25519.h"

#if defined(QUORIX_CURVE25519_RADIX51)

#include "crypto/ec/curve25519_field_chain.h"

namespace {

__extension__ typedef __int128 i128;

constexpr int64_t kMask = (int64_t{1} << 51) - 1;

// Floor carries through the five columns; the carry out of the top one comes
// back times 19 (2^255 = 19 mod p) and is passed on once more. The result's
// limbs lie in [0, 2^51) but for limb 1, within 2^21 of that range.
inline void carry_columns(i128 t[5], fe25519_51 *h) {
  t[1] += t[0] >> 51;
  t[2] += t[1] >> 51;
  t[3] += t[2] >> 51;
  t[4] += t[3] >> 51;
  const i128 top = t[4] >> 51;
  int64_t r0 = static_cast<int64_t>(t[0]) & kMask;
  const int64_t r1 = static_cast<int64_t>(t[1]) & kMask;
  h->v[2] = static_cast<int64_t>(t[2]) & kMask;
  h->v[3] = static_cast<int64_t>(t[3]) & kMask;
  h->v[4] = static_cast<int64_t>(t[4]) & kMask;
  const i128 wrapped = r0 + top * 19;
  r0 = static_cast<int64_t>(wrapped) & kMask;
  h->v[0] = r0;
  h->v[1] = r1 + static_cast<int64_t>(wrapped >> 51);
}

inline i128 wide(int64_t a, int64_t b) { return static_cast<i128>(a) * b; }

// Squaring's columns before carrying: each cross product once, its factor
// of two folded into the left operand and the 19 of the wrap into the right.
inline void square_columns(i128 t[5], const fe25519_51 *f) {
  const int64_t f0 = f->v[0], f1 = f->v[1], f2 = f->v[2], f3 = f->v[3], f4 = f->v[4];
  const int64_t f0_2 = 2 * f0, f1_2 = 2 * f1, f2_2 = 2 * f2, f3_2 = 2 * f3;
  const int64_t f3_19 = 19 * f3, f4_19 = 19 * f4;
  t[0] = wide(f0, f0) + wide(f1_2, f4_19) + wide(f2_2, f3_19);
  t[1] = wide(f0_2, f1) + wide(f2_2, f4_19) + wide(f3, f3_19);
  t[2] = wide(f0_2, f2) + wide(f1, f1) + wide(f3_2, f4_19);
  t[3] = wide(f0_2, f3) + wide(f1_2, f2) + wide(f4, f4_19);
  t[4] = wide(f0_2, f4) + wide(f1_2, f3) + wide(f2, f2);
}

inline uint64_t load_le64(const uint8_t *s) {
  uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | s[i];
  return w;
}

inline void store_le64(uint8_t *s, uint64_t w) {
  for (int i = 0; i < 8; ++i) s[i] = static_cast<uint8_t>(w >> (8 * i));
}

// One pass of floor carries in 64 bits, the top carry wrapped.
inline void carry_pass(int64_t t[5]) {
  for (int i = 0; i < 4; ++i) {
    t[i + 1] += t[i] >> 51;
    t[i] &= kMask;
  }
  const int64_t c = t[4] >> 51;
  t[4] &= kMask;
  t[0] += 19 * c;
}

}  // namespace

void fe25519_from_bytes(fe25519_51 *h, const uint8_t s[32]) {
  const uint64_t w0 = load_le64(s), w1 = load_le64(s + 8), w2 = load_le64(s + 16), w3 = load_le64(s + 24);
  const uint64_t mask = static_cast<uint64_t>(kMask);
  h->v[0] = static_cast<int64_t>(w0 & mask);
  h->v[1] = static_cast<int64_t>((w0 >> 51 | w1 << 13) & mask);
  h->v[2] = static_cast<int64_t>((w1 >> 38 | w2 << 26) & mask);
  h->v[3] = static_cast<int64_t>((w2 >> 25 | w3 << 39) & mask);
  h->v[4] = static_cast<int64_t>((w3 >> 12) & mask);  // drops bit 255
}

void fe25519_to_bytes(uint8_t s[32], const fe25519_51 *h) {
  int64_t t[5] = {h->v[0], h->v[1], h->v[2], h->v[3], h->v[4]};
  // Two passes leave every limb non-negative, limbs 1 to 4 below 2^51 and
  // limb 0 below 2^51 + 19, so the value v lies in [0, 2^255 + 19).
  carry_pass(t);
  carry_pass(t);
  // q = floor((v + 19) / 2^255) is 1 exactly when v >= p.
  int64_t q = (t[0] + 19) >> 51;
  for (int i = 1; i < 5; ++i) q = (t[i] + q) >> 51;
  // Adding 19q and dropping the carry out of the top limb subtracts q*p.
  t[0] += 19 * q;
  for (int i = 0; i < 4; ++i) {
    t[i + 1] += t[i] >> 51;
    t[i] &= kMask;
  }
  t[4] &= kMask;
  const uint64_t u0 = static_cast<uint64_t>(t[0]), u1 = static_cast<uint64_t>(t[1]),
                 u2 = static_cast<uint64_t>(t[2]), u3 = static_cast<uint64_t>(t[3]),
                 u4 = static_cast<uint64_t>(t[4]);
  store_le64(s, u0 | u1 << 51);
  store_le64(s + 8, u1 >> 13 | u2 << 38);
  store_le64(s + 16, u2 >> 26 | u3 << 25);
  store_le64(s + 24, u3 >> 39 | u4 << 12);
}

void fe25519_mul(fe25519_51 *h, const fe25519_51 *f, const fe25519_51 *g) {
  const int64_t f0 = f->v[0], f1 = f->v[1], f2 = f->v[2], f3 = f->v[3], f4 = f->v[4];
  const int64_t g0 = g->v[0], g1 = g->v[1], g2 = g->v[2], g3 = g->v[3], g4 = g->v[4];
  const int64_t g1_19 = 19 * g1, g2_19 = 19 * g2, g3_19 = 19 * g3, g4_19 = 19 * g4;
  i128 t[5];
  t[0] = wide(f0, g0) + wide(f1, g4_19) + wide(f2, g3_19) + wide(f3, g2_19) + wide(f4, g1_19);
  t[1] = wide(f0, g1) + wide(f1, g0) + wide(f2, g4_19) + wide(f3, g3_19) + wide(f4, g2_19);
  t[2] = wide(f0, g2) + wide(f1, g1) + wide(f2, g0) + wide(f3, g4_19) + wide(f4, g3_19);
  t[3] = wide(f0, g3) + wide(f1, g2) + wide(f2, g1) + wide(f3, g0) + wide(f4, g4_19);
  t[4] = wide(f0, g4) + wide(f1, g3) + wide(f2, g2) + wide(f3, g1) + wide(f4, g0);
  carry_columns(t, h);
}

void fe25519_sq(fe25519_51 *h, const fe25519_51 *f) {
  i128 t[5];
  square_columns(t, f);
  carry_columns(t, h);
}

void fe25519_sq2(fe25519_51 *h, const fe25519_51 *f) {
  i128 t[5];
  square_columns(t, f);
  for (auto &x : t) x += x;
  carry_columns(t, h);
}

void fe25519_mul121666(fe25519_51 *h, const fe25519_51 *f) {
  i128 t[5];
  for (int i = 0; i < 5; ++i) t[i] = wide(f->v[i], 121666);
  carry_columns(t, h);
}

QUORIX_FE25519_DEFINE_CHAINS(fe25519_51)

#endif
