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
#include <cmath>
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

// High words of the biases 2^52, 2^84, 2^116, 2^148 and of 2^182.
constexpr uint64_t kBiasHigh[5] = {0x43300000, 0x45300000, 0x47300000, 0x49300000, 0x4B500000};

// bias + low * ulp(bias), exact: the integer lands in the mantissa.
inline double biased(uint64_t high_word, uint64_t low) { return std::bit_cast<double>((high_word << 32) + low); }

inline double exact(uint32_t v, int weight_bits) {
  return (biased(kBiasHigh[0], v) - biased(kBiasHigh[0], 0)) * std::ldexp(1.0, weight_bits);
}

// The split at bit `k` of x: returns the part at and above, leaves the rest.
inline double carry(double &x, double bias) {
  double hi = (x + bias) - bias;
  x -= hi;
  return hi;
}

}  // namespace

extern "C" {

int poly1305_init_fpu(void *area, const unsigned char key[16]) {
  TowardZero rz;
  FpuArea st{};
  for (int k = 0; k < 4; ++k) st.c[kB0 + k] = biased(kBiasHigh[k], 0);
  st.c[kB130] = biased(kBiasHigh[4], 0);
  st.c[kFive130] = std::ldexp(5.0, -130);
  for (int k = 0; k < 4; ++k) st.h[k] = st.c[kB0 + k];
  if (key != nullptr) {
    uint32_t r[4];
    krvn::poly1305::clamp(r, key);
    for (int j = 0; j < 4; ++j) {
      st.r[2 * j] = exact(r[j] & 0xFFFF, 32 * j);
      st.r[2 * j + 1] = exact(r[j] & ~0xFFFFu, 32 * j);
    }
    for (int j = 1; j < 4; ++j) {
      uint32_t s = r[j] + (r[j] >> 2);
      st.s[2 * (j - 1)] = exact(s & 0xFFFF, 32 * j - 128);
      st.s[2 * (j - 1) + 1] = exact(s & ~0xFFFFu, 32 * j - 128);
    }
  }
  std::memcpy(area, &st, sizeof st);
  return 0;
}

void poly1305_blocks_fpu(void *area, const unsigned char *inp, size_t len, unsigned int padbit) {
  TowardZero rz;
  FpuArea st;
  std::memcpy(&st, area, sizeof st);
  const double b0 = st.c[kB0], b1 = st.c[kB1], b2 = st.c[kB2], b3 = st.c[kB3];
  const double b130 = st.c[kB130], five = st.c[kFive130];
  const double rl0 = st.r[0], rh0 = st.r[1], rl1 = st.r[2], rh1 = st.r[3];
  const double rl2 = st.r[4], rh2 = st.r[5], rl3 = st.r[6], rh3 = st.r[7];
  const double sl1 = st.s[0], sh1 = st.s[1], sl2 = st.s[2], sh2 = st.s[3];
  const double sl3 = st.s[4], sh3 = st.s[5];
  double h0 = st.h[0] - b0, h1 = st.h[1] - b1, h2 = st.h[2] - b2, h3 = st.h[3] - b3;

  for (; len >= POLY1305_BLOCK_SIZE; len -= POLY1305_BLOCK_SIZE, inp += POLY1305_BLOCK_SIZE) {
    // Limbs 0-2 below 2^33 (limb 0 a little above), limb 3 below 1.5 * 2^34.
    double a0 = h0 + (biased(kBiasHigh[0], krvn::load_le32(inp)) - b0);
    double a1 = h1 + (biased(kBiasHigh[1], krvn::load_le32(inp + 4)) - b1);
    double a2 = h2 + (biased(kBiasHigh[2], krvn::load_le32(inp + 8)) - b2);
    double a3 = h3 + (biased(kBiasHigh[3], krvn::load_le32(inp + 12) + (uint64_t{padbit} << 32)) - b3);

    // Column sums of the low halves stay below 2^52 units, those of the
    // high halves below 2^64 units in steps of 2^16: both exact.
    double l0 = a0 * rl0 + a1 * sl3 + a2 * sl2 + a3 * sl1;
    double u0 = a0 * rh0 + a1 * sh3 + a2 * sh2 + a3 * sh1;
    double l1 = a0 * rl1 + a1 * rl0 + a2 * sl3 + a3 * sl2;
    double u1 = a0 * rh1 + a1 * rh0 + a2 * sh3 + a3 * sh2;
    double l2 = a0 * rl2 + a1 * rl1 + a2 * rl0 + a3 * sl3;
    double u2 = a0 * rh2 + a1 * rh1 + a2 * rh0 + a3 * sh3;
    double l3 = a0 * rl3 + a1 * rl2 + a2 * rl1 + a3 * rl0;
    double u3 = a0 * rh3 + a1 * rh2 + a2 * rh1 + a3 * rh0;

    // The high halves give their part above 32 bits to the next column
    // (above 2^130 for the top one, which comes back times 5).
    double c0 = carry(u0, b1), c1 = carry(u1, b2), c2 = carry(u2, b3), c3 = carry(u3, b130);
    double v0 = l0 + u0 + c3 * five;
    double v1 = l1 + u1 + c0;
    double v2 = l2 + u2 + c1;
    double v3 = l3 + u3 + c2;

    v1 += carry(v0, b1);
    v2 += carry(v1, b2);
    v3 += carry(v2, b3);
    v0 += carry(v3, b130) * five;
    h0 = v0;
    h1 = v1;
    h2 = v2;
    h3 = v3;
  }

  st.h[0] = h0 + b0;
  st.h[1] = h1 + b1;
  st.h[2] = h2 + b2;
  st.h[3] = h3 + b3;
  std::memcpy(area, &st, sizeof st);
}

void poly1305_emit_fpu(void *area, unsigned char mac[16], const uint32_t nonce[4]) {
  TowardZero rz;
  FpuArea st;
  std::memcpy(&st, area, sizeof st);
  // Each biased limb carries its integer in the mantissa's low 52 bits.
  uint32_t h[5];
  uint64_t t = 0;
  for (int k = 0; k < 4; ++k) {
    t += std::bit_cast<uint64_t>(st.h[k]) & ((uint64_t{1} << 52) - 1);
    h[k] = static_cast<uint32_t>(t);
    t >>= 32;
  }
  h[4] = static_cast<uint32_t>(t);
  krvn::poly1305::emit_tag(h, mac, nonce);
}

}  // extern "C"
