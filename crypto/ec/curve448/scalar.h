// Scalars modulo q, the prime order of the Ed448 base point (RFC 8032's L,
// 446 bits), as fourteen 32-bit words, least significant first, always
// below q. Constant time throughout.
#ifndef QUORIX_CRYPTO_EC_CURVE448_SCALAR_H
#define QUORIX_CRYPTO_EC_CURVE448_SCALAR_H

#include <cstddef>
#include <cstdint>

#include "crypto/ec/curve448/field.h"

namespace krvn::curve448 {

inline constexpr int SCALAR_LIMBS = 14;
inline constexpr size_t SCALAR_BYTES = 56;
inline constexpr int SCALAR_BITS = 446;

struct curve448_scalar {
  uint32_t limb[SCALAR_LIMBS];
};

inline constexpr curve448_scalar sc_p = {{0xab5844f3, 0x2378c292, 0x8dc58f55, 0x216cc272, 0xaed63690,
                                          0xc44edb49, 0x7cca23e9, 0xffffffff, 0xffffffff, 0xffffffff,
                                          0xffffffff, 0xffffffff, 0xffffffff, 0x3fffffff}};
inline constexpr curve448_scalar curve448_scalar_one = {{1}};
inline constexpr curve448_scalar curve448_scalar_zero = {{0}};

void curve448_scalar_add(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b);
void curve448_scalar_sub(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b);
void curve448_scalar_mul(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b);
void curve448_scalar_halve(curve448_scalar &out, const curve448_scalar &a);
void curve448_scalar_encode(uint8_t out[SCALAR_BYTES], const curve448_scalar &s);
// The mask says whether the value was below q; s is reduced either way.
mask_t curve448_scalar_decode(curve448_scalar &s, const uint8_t in[SCALAR_BYTES]);
// Any length, reduced modulo q.
void curve448_scalar_decode_long(curve448_scalar &s, const uint8_t *in, size_t length);
void curve448_scalar_destroy(curve448_scalar &s);

}  // namespace krvn::curve448

#endif
