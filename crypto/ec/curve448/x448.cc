// X448 (RFC 7748): the Montgomery ladder for shared secrets and the comb
// for public keys. The clamping is applied while the key is read; the
// caller's bytes are never changed.
#include <cstring>

#include "crypto/ec/curve448/point.h"
#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"
#include "include/internal/curve448.h"

namespace krvn::curve448 {
namespace {

inline constexpr uint32_t X448_A24 = 39081;

uint8_t clamped_byte(const uint8_t k[X448_KEYLEN], size_t i) {
  uint8_t b = k[i];
  if (i == 0) b &= 0xFC;
  if (i == X448_KEYLEN - 1) b |= 0x80;
  return b;
}

struct ladder_state {
  gf x1, x2, z2, x3, z3;
  gf a, b, c, d, da, cb, aa, bb, e, t1, t2;
};

void ladder_step(ladder_state &s) {
  gf_add_nr(s.a, s.x2, s.z2);
  gf_sub(s.b, s.x2, s.z2);
  gf_sub(s.d, s.x3, s.z3);
  gf_mul(s.da, s.d, s.a);
  gf_add_nr(s.c, s.x3, s.z3);
  gf_mul(s.cb, s.c, s.b);
  gf_sub(s.t1, s.da, s.cb);
  gf_sqr(s.t2, s.t1);
  gf_mul(s.z3, s.x1, s.t2);
  gf_add_nr(s.t1, s.da, s.cb);
  gf_sqr(s.x3, s.t1);
  gf_sqr(s.aa, s.a);
  gf_sqr(s.bb, s.b);
  gf_mul(s.x2, s.aa, s.bb);
  gf_sub(s.e, s.aa, s.bb);
  gf_mulw_unsigned(s.t1, s.e, X448_A24);
  gf_add_nr(s.t2, s.aa, s.t1);
  gf_mul(s.z2, s.e, s.t2);
}

mask_t x448_int(uint8_t out[X448_KEYLEN], const uint8_t base[X448_KEYLEN], const uint8_t scalar[X448_KEYLEN]) {
  ladder_state s;
  // All 448 bits of u count, and values of p or more are reduced by the
  // arithmetic, as RFC 7748 asks; the mask is no verdict here.
  (void)gf_deserialize(s.x1, base, 1, 0);
  s.x2 = ONE;
  s.z2 = ZERO;
  s.x3 = s.x1;
  s.z3 = ONE;
  mask_t swap = 0;

  for (int t = 8 * static_cast<int>(X448_KEYLEN) - 1; t >= 0; t--) {
    const uint8_t b = clamped_byte(scalar, static_cast<size_t>(t) / 8);
    const mask_t kt = 0u - static_cast<mask_t>((b >> (t % 8)) & 1);
    swap ^= kt;
    gf_cond_swap(s.x2, s.x3, swap);
    gf_cond_swap(s.z2, s.z3, swap);
    swap = kt;
    ladder_step(s);
  }
  gf_cond_swap(s.x2, s.x3, swap);
  gf_cond_swap(s.z2, s.z3, swap);

  gf_invert(s.z2, s.z2);
  gf_mul(s.x1, s.x2, s.z2);
  gf_serialize(out, s.x1, 1);
  // A low-order peer gives the all-zero secret (RFC 7748 section 6.2).
  const mask_t ok = ~gf_eq(s.x1, ZERO);
  cleanse_object(&s);
  return ok;
}

void x448_derive_public_key(uint8_t out[X448_KEYLEN], const uint8_t k[X448_KEYLEN]) {
  uint8_t copy[X448_KEYLEN];
  for (size_t i = 0; i < X448_KEYLEN; i++) copy[i] = clamped_byte(k, i);
  curve448_scalar s;
  curve448_scalar_decode_long(s, copy, sizeof copy);
  // The encoding doubles: the isogeny's round trip against the u-line.
  curve448_scalar_halve(s, s);
  curve448_point p;
  curve448_precomputed_scalarmul(p, curve448_precomputed_base, s);
  curve448_point_encode_x448(out, p);
  curve448_point_destroy(p);
  curve448_scalar_destroy(s);
  cleanse_object(&copy);
}

}  // namespace
}  // namespace krvn::curve448

using namespace krvn::curve448;

extern "C" int krvn_x448(uint8_t out_shared_key[56], const uint8_t private_key[56],
                         const uint8_t peer_public_value[56]) {
  // The low-order verdict fails the exchange, so it is public.
  return krvn::ct::declassify(x448_int(out_shared_key, peer_public_value, private_key)) == 0xFFFFFFFFu;
}

extern "C" void krvn_x448_public_from_private(uint8_t out_public_value[56], const uint8_t private_key[56]) {
  x448_derive_public_key(out_public_value, private_key);
}
