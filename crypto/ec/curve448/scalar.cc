// Scalar arithmetic modulo q through Montgomery multiplication with
// R = 2^448: a product is two Montgomery steps, the second by R^2 mod q.
#include "crypto/ec/curve448/scalar.h"

#include <cstring>

#include "include/internal/cleanse.h"

namespace krvn::curve448 {

namespace {

constexpr curve448_scalar sc_r2 = {{0x049b9b60, 0xe3539257, 0xc1b195d9, 0x7af32c4b, 0x88ea1859, 0x0d66de23,
                                    0x5ee4d838, 0xae17cf72, 0xa3c47c44, 0x1a9cc14b, 0xe4d070af, 0x2052bcb7,
                                    0xf823b729, 0x3402a939}};
// -1/q mod 2^32.
constexpr uint32_t MONTGOMERY_FACTOR = 0xae918bc5;

// out = a - s, plus p when that borrow together with extra goes negative.
void sc_subx(curve448_scalar &out, const uint32_t a[SCALAR_LIMBS], const curve448_scalar &s,
             const curve448_scalar &p, uint32_t extra) {
  // The chain is signed, so after the last limb it is 0, or -1 when s was larger than a.
  int64_t chain = 0;
  for (int i = 0; i < SCALAR_LIMBS; i++) {
    chain = chain + a[i] - s.limb[i];
    out.limb[i] = static_cast<uint32_t>(chain);
    chain >>= 32;
  }
  // extra is the word above the fourteen limbs of a. If it is 1 and the subtraction borrowed, 1 +
  // (-1) = 0 and p is not added back.
  const uint32_t borrow = static_cast<uint32_t>(chain) + extra;  // 0 or all ones
  uint64_t carry = 0;
  for (int i = 0; i < SCALAR_LIMBS; i++) {
    carry = carry + out.limb[i] + (p.limb[i] & borrow);
    out.limb[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
}

// a * b / R mod q.
void sc_montmul(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b) {
  // The result collects here and reaches out only in the final sc_subx, so out may be a or b. One
  // subtraction of q is enough as long as one operand is below q; the other may be any 448-bit
  // value, which lets unreduced input in.
  uint32_t accum[SCALAR_LIMBS + 1] = {0};
  uint32_t hi_carry = 0;
  for (int i = 0; i < SCALAR_LIMBS; i++) {
    uint32_t mand = a.limb[i];
    uint64_t chain = 0;
    for (int j = 0; j < SCALAR_LIMBS; j++) {
      chain += static_cast<uint64_t>(mand) * b.limb[j] + accum[j];
      accum[j] = static_cast<uint32_t>(chain);
      chain >>= 32;
    }
    accum[SCALAR_LIMBS] = static_cast<uint32_t>(chain);

    // This multiple of q makes the lowest word of the sum zero. The inner loop drops that word and
    // moves the rest down by one, a division by 2^32; fourteen rounds divide by R.
    mand = accum[0] * MONTGOMERY_FACTOR;
    chain = 0;
    for (int j = 0; j < SCALAR_LIMBS; j++) {
      chain += static_cast<uint64_t>(mand) * sc_p.limb[j] + accum[j];
      if (j > 0) accum[j - 1] = static_cast<uint32_t>(chain);
      chain >>= 32;
    }
    chain += accum[SCALAR_LIMBS];
    chain += hi_carry;
    accum[SCALAR_LIMBS - 1] = static_cast<uint32_t>(chain);
    hi_carry = static_cast<uint32_t>(chain >> 32);
  }
  sc_subx(out, accum, sc_p, sc_p, hi_carry);
  cleanse_object(&accum);
}

// Up to 56 bytes, little-endian, not reduced.
void sc_read(curve448_scalar &s, const uint8_t *in, size_t length) {
  std::memset(s.limb, 0, sizeof s.limb);
  for (size_t k = 0; k < length; k++) s.limb[k / 4] |= static_cast<uint32_t>(in[k]) << (8 * (k % 4));
}

}  // namespace

void curve448_scalar_add(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b) {
  uint32_t sum[SCALAR_LIMBS];
  uint64_t chain = 0;
  for (int i = 0; i < SCALAR_LIMBS; i++) {
    chain = chain + a.limb[i] + b.limb[i];
    sum[i] = static_cast<uint32_t>(chain);
    chain >>= 32;
  }
  // Both inputs are below q, hence below 2^446, so the sum stays under 2q and a single conditional
  // subtraction reduces it.
  sc_subx(out, sum, sc_p, sc_p, static_cast<uint32_t>(chain));
  cleanse_object(&sum);
}

void curve448_scalar_sub(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b) {
  // A negative difference gets q added once: 2 - 5 becomes q - 3.
  sc_subx(out, a.limb, b, sc_p, 0);
}

void curve448_scalar_mul(curve448_scalar &out, const curve448_scalar &a, const curve448_scalar &b) {
  sc_montmul(out, a, b);
  // The first step leaves ab/R; multiplying by R^2 and dividing by R again restores ab mod q.
  sc_montmul(out, out, sc_r2);
}

void curve448_scalar_halve(curve448_scalar &out, const curve448_scalar &a) {
  // q is odd, so adding it to an odd value makes it even without changing it modulo q: 3 becomes
  // (3 + q)/2, whose double is 3 again. The mask avoids a branch on the secret low bit.
  const uint32_t odd = 0u - (a.limb[0] & 1);
  uint64_t chain = 0;
  for (int i = 0; i < SCALAR_LIMBS; i++) {
    chain = chain + a.limb[i] + (sc_p.limb[i] & odd);
    out.limb[i] = static_cast<uint32_t>(chain);
    chain >>= 32;
  }
  for (int i = 0; i < SCALAR_LIMBS - 1; i++) out.limb[i] = (out.limb[i] >> 1) | (out.limb[i + 1] << 31);
  out.limb[SCALAR_LIMBS - 1] = (out.limb[SCALAR_LIMBS - 1] >> 1) | static_cast<uint32_t>(chain << 31);
}

void curve448_scalar_encode(uint8_t out[SCALAR_BYTES], const curve448_scalar &s) {
  for (size_t k = 0; k < SCALAR_BYTES; k++) out[k] = static_cast<uint8_t>(s.limb[k / 4] >> (8 * (k % 4)));
}

mask_t curve448_scalar_decode(curve448_scalar &s, const uint8_t in[SCALAR_BYTES]) {
  sc_read(s, in, SCALAR_BYTES);
  int64_t borrow = 0;
  // Only the borrow of s - q is kept: all ones when s is below q, 0 otherwise. It must be taken
  // before the multiplication by one reduces s.
  for (int i = 0; i < SCALAR_LIMBS; i++) borrow = (borrow + s.limb[i] - sc_p.limb[i]) >> 32;
  curve448_scalar_mul(s, s, curve448_scalar_one);
  return static_cast<mask_t>(borrow);
}

void curve448_scalar_decode_long(curve448_scalar &s, const uint8_t *in, size_t length) {
  if (length == 0) {
    s = curve448_scalar_zero;
    return;
  }
  // i is the start of the top block, which may be short. For 114 bytes it is 112, leaving 2 bytes,
  // then blocks at 56 and 0; for 112 bytes it steps back to 56, a full block.
  size_t i = length - length % SCALAR_BYTES;
  if (i == length) i -= SCALAR_BYTES;
  curve448_scalar t;
  curve448_scalar block;
  sc_read(t, in + i, length - i);
  // A lone full block can be q or more and needs a reduction. A shorter input has at most 440
  // bits, is already below q and skips the loop.
  if (length == SCALAR_BYTES) {
    curve448_scalar_mul(s, t, curve448_scalar_one);
  } else {
    // Horner over 56-byte blocks from the top: t = t * 2^448 + block.
    while (i > 0) {
      i -= SCALAR_BYTES;
      // One Montgomery step by R^2 yields t * R, which is the shift by 2^448, and also reduces a
      // full top block.
      sc_montmul(t, t, sc_r2);
      (void)curve448_scalar_decode(block, in + i);
      curve448_scalar_add(t, t, block);
    }
    s = t;
  }
  cleanse_object(&t);
  cleanse_object(&block);
}

void curve448_scalar_destroy(curve448_scalar &s) { cleanse_object(&s); }

}  // namespace krvn::curve448
