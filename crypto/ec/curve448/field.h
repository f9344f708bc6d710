// Arithmetic modulo p = 2^448 - 2^224 - 1 on sixteen 28-bit limbs, laid out
// for a 32-bit processor with 64-bit products. Values are kept weakly
// reduced (limbs a little above 28 bits, value possibly above p) between
// operations; every routine runs in constant time and answers with masks
// (all ones for true) where it answers at all.
#ifndef QUORIX_CRYPTO_EC_CURVE448_FIELD_H
#define QUORIX_CRYPTO_EC_CURVE448_FIELD_H

#include <cstddef>
#include <cstdint>

namespace krvn::curve448 {

inline constexpr int GF_LIMBS = 16;
inline constexpr int GF_LIMB_BITS = 28;
inline constexpr uint32_t GF_LIMB_MASK = (1u << GF_LIMB_BITS) - 1;
inline constexpr size_t GF_SER_BYTES = 56;

struct gf {
  uint32_t limb[GF_LIMBS];
};

using mask_t = uint32_t;

inline constexpr gf ZERO = {{0}};
inline constexpr gf ONE = {{1}};
inline constexpr gf MODULUS = {{GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK,
                                GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK - 1, GF_LIMB_MASK,
                                GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK, GF_LIMB_MASK,
                                GF_LIMB_MASK}};

void gf_weak_reduce(gf &a);
void gf_strong_reduce(gf &a);

// The sum without its carries, for a multiplier input or a subtraction
// whose bias covers the extra bit.
void gf_add_nr(gf &c, const gf &a, const gf &b);
void gf_add(gf &c, const gf &a, const gf &b);
// c = a - b + bias * p, weakly reduced; bias 2 covers a weakly reduced b,
// 3 and 4 an unreduced sum.
void gf_sub_bias(gf &c, const gf &a, const gf &b, uint32_t bias);
inline void gf_sub(gf &c, const gf &a, const gf &b) { gf_sub_bias(c, a, b, 2); }

// c must be neither a nor b.
void gf_mul(gf &c, const gf &a, const gf &b);
inline void gf_sqr(gf &c, const gf &a) { gf_mul(c, a, a); }
// w below 2^28.
void gf_mulw_unsigned(gf &c, const gf &a, uint32_t w);

void gf_serialize(uint8_t out[GF_SER_BYTES], const gf &a, int with_hibit);
mask_t gf_deserialize(gf &x, const uint8_t in[GF_SER_BYTES], int with_hibit, uint8_t hi_nmask);

mask_t gf_hibit(const gf &a);
mask_t gf_lobit(const gf &a);
mask_t gf_eq(const gf &a, const gf &b);

// a = x^((p-3)/4); the mask says whether x * a^2 = 1 (x a nonzero square).
mask_t gf_isr(gf &a, const gf &x);
// y = 1/x, 0 for 0; y may be x.
void gf_invert(gf &y, const gf &x);

void gf_cond_swap(gf &a, gf &b, mask_t swap);
void gf_cond_neg(gf &a, mask_t neg);
// a = b where the mask is set; a unchanged elsewhere.
void gf_cond_sel(gf &a, const gf &b, mask_t sel);

}  // namespace krvn::curve448

#endif
