// The floating-point Poly1305 routine set, for processors whose FPU
// multiplies faster than their integer unit. Every product and sum below is
// exact in double precision; the only rounding is the deliberate one that
// splits off carries, (x + 2^(52+k)) - 2^(52+k), which with rounding toward
// zero is floor(x / 2^k) * 2^k for the non-negative x that occur here.
//
// Doubles hold true values, powers of two included. Accumulator limb k
// (weight 2^32k, 32 bits, the top one a few more) is kept on a bias of
// 2^(52+32k) so that its integer sits in the low mantissa bits; r is split
// into 16-bit halves and the wrapped terms 5 r_j / 2^130 likewise, which
// keeps every product within 53 bits.
#include <bit>
#include <cstddef>
#include <cstring>

#include "crypto/poly1305/poly1305_local.h"
#include "crypto/poly1305/poly1305_rounding.h"

namespace {

using krvn::poly1305::TowardZero;

enum Const { kB0, kB1, kB2, kB3, kB130, kFive130, kConstCount };

struct FpuArea {
  double h[4];   // biased accumulator limbs
  double r[8];   // r_j mod 2^16 and r_j - (r_j mod 2^16), weight 2^32j
  double s[6];   // the same halves of 5 r_j / 4, weight 2^(32j - 128), j = 1..3
  double c[kConstCount];
};
static_assert(sizeof(FpuArea) == sizeof(POLY1305::opaque));

// Positions of the fields in the area, counted in doubles.
constexpr size_t kAtH = offsetof(FpuArea, h) / sizeof(double);
constexpr size_t kAtR = offsetof(FpuArea, r) / sizeof(double);
constexpr size_t kAtS = offsetof(FpuArea, s) / sizeof(double);
constexpr size_t kAtC = offsetof(FpuArea, c) / sizeof(double);

inline double get(const void *area, size_t i) { return krvn::poly1305::get<double>(area, i); }
inline void put(void *area, size_t i, double v) { krvn::poly1305::put<double>(area, i, v); }

// High words of the biases 2^52, 2^84, 2^116, 2^148 and of 2^182.
constexpr uint64_t kBiasHigh[5] = {0x43300000, 0x45300000, 0x47300000, 0x49300000, 0x4B500000};

// bias + low * ulp(bias), exact: the integer lands in the mantissa.
inline double biased(uint64_t high_word, uint64_t low) { return std::bit_cast<double>((high_word << 32) + low); }

// 2^e for the normal exponents used here, built from its bits: the C
// library's scaling call would cost more than the rest of a key set-up.
inline double pow2(int e) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + e) << 52); }

inline double exact(uint32_t v, int weight_bits) {
  return (biased(kBiasHigh[0], v) - biased(kBiasHigh[0], 0)) * pow2(weight_bits);
}

// The split at bit `k` of x: returns the part at and above, leaves the rest.
inline double carry(double &x, double bias) {
  double hi = (x + bias) - bias;
  x -= hi;
  return hi;
}

// Four exact products summed, in either order the same. Where multiply and
// add fuse (PowerPC), the running chain costs one operation per product,
// and the single FPU's throughput is what limits; elsewhere pairs summed
// side by side shorten the chain from one block to the next.
inline double dot4(double a0, double x0, double a1, double x1, double a2, double x2, double a3, double x3) {
#if defined(__FP_FAST_FMA)
  return a0 * x0 + a1 * x1 + a2 * x2 + a3 * x3;
#else
  return (a0 * x0 + a1 * x1) + (a2 * x2 + a3 * x3);
#endif
}

}  // namespace

extern "C" {

int poly1305_init_fpu(void *area, const unsigned char key[16]) {
  TowardZero rz;
  uint32_t r[4] = {};
  if (key != nullptr) krvn::poly1305::clamp(r, key);
  // Field by field: a cleared copy on the stack first would cost more than
  // the conversions.
  for (size_t k = 0; k < 4; ++k) {
    put(area, kAtC + kB0 + k, biased(kBiasHigh[k], 0));
    put(area, kAtH + k, biased(kBiasHigh[k], 0));
  }
  put(area, kAtC + kB130, biased(kBiasHigh[4], 0));
  put(area, kAtC + kFive130, 5.0 * pow2(-130));
  for (size_t j = 0; j < 4; ++j) {
    put(area, kAtR + 2 * j, exact(r[j] & 0xFFFF, 32 * static_cast<int>(j)));
    put(area, kAtR + 2 * j + 1, exact(r[j] & ~0xFFFFu, 32 * static_cast<int>(j)));
  }
  for (size_t j = 1; j < 4; ++j) {
    uint32_t s = r[j] + (r[j] >> 2);
    put(area, kAtS + 2 * (j - 1), exact(s & 0xFFFF, 32 * static_cast<int>(j) - 128));
    put(area, kAtS + 2 * (j - 1) + 1, exact(s & ~0xFFFFu, 32 * static_cast<int>(j) - 128));
  }
  return 0;
}

// Exact arithmetic is associative, so the sums below are grouped for the
// shortest chain from one block to the next (or, with fused multiply-add,
// for the fewest operations): the two carry steps split
// every column at once instead of rippling from limb 0 to limb 3, and the
// next block's words join each limb while its carry is still being split
// off. Bounds, in units of each column's weight: limbs 0 to 2 below
// 2^33 + 2^21 with the input added, limb 3 below 1.5 * 2^34 + 2^21; the low
// halves' column sums below 0.76 * 2^52, the high halves' below 2^48 units
// of 2^16; after the carries limbs 0 to 2 below 2^32 + 2^21 and limb 3
// below 2^34 + 2^21.
void poly1305_blocks_fpu(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
  TowardZero rz;
  if (len < POLY1305_BLOCK_SIZE) return;
  const double b0 = get(area, kAtC + kB0), b1 = get(area, kAtC + kB1);
  const double b2 = get(area, kAtC + kB2), b3 = get(area, kAtC + kB3);
  const double b130 = get(area, kAtC + kB130), five = get(area, kAtC + kFive130);
  const double rl0 = get(area, kAtR + 0), rh0 = get(area, kAtR + 1), rl1 = get(area, kAtR + 2);
  const double rh1 = get(area, kAtR + 3), rl2 = get(area, kAtR + 4), rh2 = get(area, kAtR + 5);
  const double rl3 = get(area, kAtR + 6), rh3 = get(area, kAtR + 7);
  const double sl1 = get(area, kAtS + 0), sh1 = get(area, kAtS + 1), sl2 = get(area, kAtS + 2);
  const double sh2 = get(area, kAtS + 3), sl3 = get(area, kAtS + 4), sh3 = get(area, kAtS + 5);
  const uint64_t pad = uint64_t{padbit} << 32;
  // The block's four words as true values (the pad bit on top of the last).
  auto word = [&](size_t k) {
    const double bias[4] = {b0, b1, b2, b3};
    uint64_t w = krvn::load_le32(inp + 4 * k) + (k == 3 ? pad : 0);
    return biased(kBiasHigh[k], w) - bias[k];
  };

  double a0 = (get(area, kAtH + 0) - b0) + word(0), a1 = (get(area, kAtH + 1) - b1) + word(1);
  double a2 = (get(area, kAtH + 2) - b2) + word(2), a3 = (get(area, kAtH + 3) - b3) + word(3);
  for (;;) {
    double l0 = dot4(a0, rl0, a1, sl3, a2, sl2, a3, sl1);
    double u0 = dot4(a0, rh0, a1, sh3, a2, sh2, a3, sh1);
    double l1 = dot4(a0, rl1, a1, rl0, a2, sl3, a3, sl2);
    double u1 = dot4(a0, rh1, a1, rh0, a2, sh3, a3, sh2);
    double l2 = dot4(a0, rl2, a1, rl1, a2, rl0, a3, sl3);
    double u2 = dot4(a0, rh2, a1, rh1, a2, rh0, a3, sh3);
    double l3 = dot4(a0, rl3, a1, rl2, a2, rl1, a3, rl0);
    double u3 = dot4(a0, rh3, a1, rh2, a2, rh1, a3, rh0);

    // The high halves give their part above 32 bits to the next column
    // (above 2^130 for the top one, which comes back times 5).
    double c0 = carry(u0, b1), c1 = carry(u1, b2), c2 = carry(u2, b3), c3 = carry(u3, b130);
    double v0 = (l0 + c3 * five) + u0;
    double v1 = (l1 + c0) + u1;
    double v2 = (l2 + c1) + u2;
    double v3 = (l3 + c2) + u3;

    // Each column's part above its 32 bits (above 2^130 for the top one).
    double g0 = (v0 + b1) - b1, g1 = (v1 + b2) - b2, g2 = (v2 + b3) - b3, g3 = (v3 + b130) - b130;
    inp += POLY1305_BLOCK_SIZE;
    len -= POLY1305_BLOCK_SIZE;
    if (len < POLY1305_BLOCK_SIZE) {
      put(area, kAtH + 0, ((v0 - g0) + g3 * five) + b0);
      put(area, kAtH + 1, ((v1 - g1) + g0) + b1);
      put(area, kAtH + 2, ((v2 - g2) + g1) + b2);
      put(area, kAtH + 3, ((v3 - g3) + g2) + b3);
      return;
    }
    a0 = ((v0 + word(0)) - g0) + g3 * five;
    a1 = ((v1 + word(1)) - g1) + g0;
    a2 = ((v2 + word(2)) - g2) + g1;
    a3 = ((v3 + word(3)) - g3) + g2;
  }
}

void poly1305_emit_fpu(void *area, unsigned char mac[16], const uint32_t nonce[4]) {
  TowardZero rz;
  // Each biased limb carries its integer in the mantissa's low 52 bits.
  constexpr uint64_t kMantissa = (uint64_t{1} << 52) - 1;
  uint64_t t = std::bit_cast<uint64_t>(get(area, kAtH)) & kMantissa;
  uint32_t h0 = static_cast<uint32_t>(t);
  t = (t >> 32) + (std::bit_cast<uint64_t>(get(area, kAtH + 1)) & kMantissa);
  uint32_t h1 = static_cast<uint32_t>(t);
  t = (t >> 32) + (std::bit_cast<uint64_t>(get(area, kAtH + 2)) & kMantissa);
  uint32_t h2 = static_cast<uint32_t>(t);
  t = (t >> 32) + (std::bit_cast<uint64_t>(get(area, kAtH + 3)) & kMantissa);
  uint32_t h3 = static_cast<uint32_t>(t);
  krvn::poly1305::emit_tag(h0, h1, h2, h3, static_cast<uint32_t>(t >> 32), mac, nonce);
}

}  // extern "C"
