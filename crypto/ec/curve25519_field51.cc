// Arithmetic in GF(2^255 - 19) on five signed limbs of 51 bits, for builds
// whose compiler forms 128-bit products: five by five 64x64->128 products in
// place of the ten-limb form's hundred 32x32->64 ones. The limbs are signed
// like the ten-limb form's, so sums and differences need no offset and the
// point formulas serve both forms unchanged; a reduced limb is below 2^52 in
// magnitude, which leaves eleven bits of headroom in each limb and more than
// ten in each 128-bit column. Fixed bounds only; no branch or index depends
// on a limb's value. The product, the square and the product by 121666 are
// inline in the header; the rest of the form is here.
#include "include/internal/curve25519.h"

#if defined(QUORIX_CURVE25519_RADIX51)

#include "crypto/ec/curve25519_field_chain.h"

namespace {

using krvn::curve25519::i128;
using krvn::curve25519::kMask51;
using krvn::curve25519::carry_columns;
using krvn::curve25519::square_columns;
using krvn::curve25519::wide;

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
    t[i] &= kMask51;
  }
  const int64_t c = t[4] >> 51;
  t[4] &= kMask51;
  t[0] += 19 * c;
}

}  // namespace

void fe25519_from_bytes(fe25519_51 *h, const uint8_t s[32]) {
  const uint64_t w0 = load_le64(s), w1 = load_le64(s + 8), w2 = load_le64(s + 16), w3 = load_le64(s + 24);
  const uint64_t mask = static_cast<uint64_t>(kMask51);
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
    t[i] &= kMask51;
  }
  t[4] &= kMask51;
  const uint64_t u0 = static_cast<uint64_t>(t[0]), u1 = static_cast<uint64_t>(t[1]),
                 u2 = static_cast<uint64_t>(t[2]), u3 = static_cast<uint64_t>(t[3]),
                 u4 = static_cast<uint64_t>(t[4]);
  store_le64(s, u0 | u1 << 51);
  store_le64(s + 8, u1 >> 13 | u2 << 38);
  store_le64(s + 16, u2 >> 26 | u3 << 25);
  store_le64(s + 24, u3 >> 39 | u4 << 12);
}

void fe25519_sq2(fe25519_51 *h, const fe25519_51 *f) {
  i128 t[5];
  square_columns(t, f);
  for (auto &x : t) x += x;
  carry_columns(t, h);
}

QUORIX_FE25519_DEFINE_CHAINS(fe25519_51)

#endif
