// The security strength of an integer-factorisation modulus or a
// finite-field group from the general number field sieve's cost
// (NIST SP 800-56B rev. 2, appendix D), in 18-bit fixed point so that
// every build gives the same bits.
#include <cstdint>

#include "include/internal/ifc_ffc.h"

namespace {

constexpr int kScale = 18;
constexpr uint64_t kOne = uint64_t{1} << kScale;
constexpr uint64_t kLog2 = 181704;   // ln 2
constexpr uint64_t kLogE = 378193;   // log2 e
constexpr uint64_t kC1923 = 504102;  // 1.923
constexpr uint64_t kC4690 = 1229455; // 4.690
constexpr int kCubeRootScale = 2 * kScale / 3;

uint64_t mul2(uint64_t a, uint64_t b) { return a * b >> kScale; }

// ln x for x in fixed point: the integer part of log2 by halving, the
// fraction bit by bit by squaring, then the change of base.
uint64_t ln(uint64_t x) {
  uint64_t r = 0;
  while (x >= 2 * kOne) {
    x >>= 1;
    r += kOne;
  }
  for (uint64_t i = kOne >> 1; i != 0; i >>= 1) {
    x = x * x >> kScale;
    if (x >= 2 * kOne) {
      x >>= 1;
      r += i;
    }
  }
  return r * kOne / kLogE;
}

// The integer cube root by the shifting n-th root method, three bits a step.
uint64_t icbrt(uint64_t t) {
  uint64_t r = 0;
  for (int s = 63; s >= 0; s -= 3) {
    r <<= 1;
    const uint64_t b = 3 * r * (r + 1) + 1;
    if ((t >> s) >= b) {
      t -= b << s;
      r += 1;
    }
  }
  return r;
}

}  // namespace

extern "C" uint16_t krvn_ifc_ffc_compute_security_bits(int n) {
  switch (n) {
    case 2048: return 112;
    case 3072: return 128;
    case 4096: return 152;
    case 6144: return 176;
    case 7680: return 192;
    case 8192: return 200;
    case 15360: return 256;
    default: break;
  }
  if (n > 687736) return 1200;
  if (n < 8) return 0;
  const uint16_t cap = n <= 7680 ? 192 : n <= 15360 ? 256 : 1200;
  // ln of the modulus size in nats, x = n ln 2, and the cube root of
  // x (ln x)^2: the exponent of the sieve's cost.
  const uint64_t x = static_cast<uint64_t>(n) * kLog2;
  const uint64_t lx = ln(x);
  const uint64_t t = mul2(mul2(x, lx), lx);
  const uint64_t root = icbrt(t) << kCubeRootScale;
  auto y = static_cast<uint16_t>((mul2(kC1923, root) - kC4690) / kLog2);
  y = static_cast<uint16_t>((y + 4) & ~7);
  return y < cap ? y : cap;
}
