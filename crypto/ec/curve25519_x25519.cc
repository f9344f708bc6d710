// X25519 (RFC 7748): the Montgomery ladder for shared secrets, and the public
// key by way of the faster fixed-base product on the Edwards form.
#include <cstring>

#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"
#include "include/internal/curve25519.h"
#include "include/korvane/crypto.h"

namespace {

void clamp(uint8_t e[32], const uint8_t private_key[32]) {
  std::memcpy(e, private_key, 32);
  e[0] &= 248;
  e[31] &= 127;
  e[31] |= 64;
}

struct Ladder {
  fe25519 x1, x2, z2, x3, z3, t0, t1;
};

// With A = x2 + z2, B = x2 - z2, C = x3 + z3, D = x3 - z3: x3 = (DA + CB)^2,
// z3 = x1 (DA - CB)^2, x2 = A^2 B^2, z2 = E (B^2 + 121666 E), E = A^2 - B^2.
void ladder_step(Ladder *l) {
  fe25519_sub(&l->t0, &l->x3, &l->z3);
  fe25519_sub(&l->t1, &l->x2, &l->z2);
  fe25519_add(&l->x2, &l->x2, &l->z2);
  fe25519_add(&l->z2, &l->x3, &l->z3);
  fe25519_mul(&l->z3, &l->t0, &l->x2);
  fe25519_mul(&l->z2, &l->z2, &l->t1);
  fe25519_sq(&l->t0, &l->t1);
  fe25519_sq(&l->t1, &l->x2);
  fe25519_add(&l->x3, &l->z3, &l->z2);
  fe25519_sub(&l->z2, &l->z3, &l->z2);
  fe25519_mul(&l->x2, &l->t1, &l->t0);
  fe25519_sub(&l->t1, &l->t1, &l->t0);
  fe25519_sq(&l->z2, &l->z2);
  fe25519_mul121666(&l->z3, &l->t1);
  fe25519_sq(&l->x3, &l->x3);
  fe25519_add(&l->t0, &l->t0, &l->z3);
  fe25519_mul(&l->z3, &l->x1, &l->z2);
  fe25519_mul(&l->z2, &l->t1, &l->t0);
}

}  // namespace

int krvn_x25519(uint8_t out[32], const uint8_t private_key[32], const uint8_t peer_public_value[32]) {
  static const uint8_t zero[32] = {};
  uint8_t e[32];
  clamp(e, private_key);

  Ladder l;
  fe25519_from_bytes(&l.x1, peer_public_value);
  fe25519_one(&l.x2);
  fe25519_zero(&l.z2);
  fe25519_copy(&l.x3, &l.x1);
  fe25519_one(&l.z3);
  unsigned swap = 0;
  for (int pos = 254; pos >= 0; --pos) {
    const unsigned b = (e[pos / 8] >> (pos & 7)) & 1;
    swap ^= b;
    fe25519_cswap(&l.x2, &l.x3, swap);
    fe25519_cswap(&l.z2, &l.z3, swap);
    swap = b;
    ladder_step(&l);
  }
  // Bit 0 of the clamped scalar is 0, so the last step leaves no exchange.
  fe25519_invert(&l.z2, &l.z2);
  fe25519_mul(&l.x2, &l.x2, &l.z2);
  fe25519_to_bytes(out, &l.x2);

  KORVANE_cleanse(e, sizeof e);
  krvn::cleanse_object(&l);
  KORVANE_cleanse(&swap, sizeof swap);
  // An all-zero secret (a low-order peer) fails the exchange: the verdict
  // is public.
  return krvn::ct::declassify(CRYPTO_memcmp(out, zero, sizeof zero));
}

void krvn_x25519_public_from_private(uint8_t out[32], const uint8_t private_key[32]) {
  uint8_t e[32];
  clamp(e, private_key);
  ed25519_point_ext A;
  ed25519_scalarmult_base(&A, e);
  // u = (1 + y) / (1 - y) maps edwards25519 onto Curve25519.
  fe25519 zplusy, zminusy, u;
  fe25519_add(&zplusy, &A.Z, &A.Y);
  fe25519_sub(&zminusy, &A.Z, &A.Y);
  fe25519_invert(&zminusy, &zminusy);
  fe25519_mul(&u, &zplusy, &zminusy);
  fe25519_to_bytes(out, &u);

  KORVANE_cleanse(e, sizeof e);
  krvn::cleanse_object(&A);
  krvn::cleanse_object(&zplusy);
  krvn::cleanse_object(&zminusy);
  krvn::cleanse_object(&u);
}
