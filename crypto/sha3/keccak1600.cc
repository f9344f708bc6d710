// Keccak-f[1600] over bit-interleaved lanes, and the sponge's absorb and
// squeeze over whole blocks. Interleaving keeps every lane rotation to two
// 32-bit rotations on the 32-bit target.
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/sha3.h"
#include "include/korvane/crypto.h"

using krvn::rotl32;

namespace {

constexpr int kOdd = 0;
constexpr int kEven = 1;

struct Split {
  uint32_t odd, even;
};

// Gathers the even bits of x into its low half and the odd bits into its
// high half; unshuffle() undoes it.
constexpr uint32_t shuffle_even_odd(uint32_t x) {
  uint32_t t = (x ^ (x >> 1)) & 0x22222222;
  x ^= t ^ (t << 1);
  t = (x ^ (x >> 2)) & 0x0c0c0c0c;
  x ^= t ^ (t << 2);
  t = (x ^ (x >> 4)) & 0x00f000f0;
  x ^= t ^ (t << 4);
  t = (x ^ (x >> 8)) & 0x0000ff00;
  x ^= t ^ (t << 8);
  return x;
}
constexpr uint32_t unshuffle(uint32_t x) {
  uint32_t t = (x ^ (x >> 8)) & 0x0000ff00;
  x ^= t ^ (t << 8);
  t = (x ^ (x >> 4)) & 0x00f000f0;
  x ^= t ^ (t << 4);
  t = (x ^ (x >> 2)) & 0x0c0c0c0c;
  x ^= t ^ (t << 2);
  t = (x ^ (x >> 1)) & 0x22222222;
  x ^= t ^ (t << 1);
  return x;
}

constexpr Split interleave(uint32_t lo, uint32_t hi) {
  lo = shuffle_even_odd(lo);
  hi = shuffle_even_odd(hi);
  return {(lo >> 16) | (hi & 0xffff0000), (lo & 0x0000ffff) | (hi << 16)};
}

// Back to the lane's low and high 32 bits.
inline void deinterleave(const uint32_t w[2], uint32_t *lo, uint32_t *hi) {
  *lo = unshuffle((w[kEven] & 0x0000ffff) | (w[kOdd] << 16));
  *hi = unshuffle((w[kEven] >> 16) | (w[kOdd] & 0xffff0000));
}

// FIPS 202, 3.2.5.
constexpr uint64_t kRound64[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000, 0x000000000000808b,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008a, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000a, 0x000000008000808b, 0x800000000000008b, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

struct RoundConstants {
  Split rc[24];
};
constexpr RoundConstants make_round_constants() {
  RoundConstants t{};
  for (int i = 0; i < 24; ++i)
    t.rc[i] = interleave(static_cast<uint32_t>(kRound64[i]), static_cast<uint32_t>(kRound64[i] >> 32));
  return t;
}
constexpr RoundConstants kRc = make_round_constants();

// Rotation offsets of FIPS 202, 3.2.2, by lane index 5y + x.
constexpr unsigned char kRho[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                    25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

// A 64-bit rotation left by n of an interleaved lane.
inline void rotate_lane(uint32_t out[2], const uint32_t in[2], unsigned n) {
  unsigned k = n / 2;
  if (n % 2 == 0) {
    out[kOdd] = rotl32(in[kOdd], k);
    out[kEven] = rotl32(in[kEven], k);
  } else {
    out[kOdd] = rotl32(in[kEven], k);
    out[kEven] = rotl32(in[kOdd], k + 1);
  }
}

// Every loop is unrolled so that lane indices and rotation counts are
// constants and rotate_lane's choice by the parity of the offset is made at
// compile time. θ, ρ and π are done one output row at a time and χ follows
// on that row at once, so only a row of moved lanes is live instead of the
// whole state. A round stays a call of its own: inlined into the
// permutation, the compiler keeps both lane arrays as a hundred scalars
// across the rounds and spills most of them, where a round on arrays in
// memory reads each lane where it is.
__attribute__((noinline)) void keccak_round(KECCAK1600_LANES R, const KECCAK1600_LANES A, size_t i) {
  uint32_t c[5][2], d[5][2];
#pragma GCC unroll 5
  for (int x = 0; x < 5; ++x)
#pragma GCC unroll 2
    for (int w = 0; w < 2; ++w) c[x][w] = A[x][w] ^ A[x + 5][w] ^ A[x + 10][w] ^ A[x + 15][w] ^ A[x + 20][w];
#pragma GCC unroll 5
  for (int x = 0; x < 5; ++x) {
    uint32_t r1[2];
    rotate_lane(r1, c[(x + 1) % 5], 1);
    d[x][kOdd] = c[(x + 4) % 5][kOdd] ^ r1[kOdd];
    d[x][kEven] = c[(x + 4) % 5][kEven] ^ r1[kEven];
  }
  // Lane (x, y) moves to (y, 2x + 3y): output lane (x, y) comes from lane
  // ((x + 3y) mod 5, x).
#pragma GCC unroll 5
  for (int y = 0; y < 5; ++y) {
    uint32_t b[5][2];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) {
      const int sx = (x + 3 * y) % 5;
      const int src = 5 * x + sx;
      uint32_t v[2] = {A[src][kOdd] ^ d[sx][kOdd], A[src][kEven] ^ d[sx][kEven]};
      rotate_lane(b[x], v, kRho[src]);
    }
    // χ along the row.
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x)
#pragma GCC unroll 2
      for (int w = 0; w < 2; ++w) R[5 * y + x][w] = b[x][w] ^ (~b[(x + 1) % 5][w] & b[(x + 2) % 5][w]);
  }
  // ι
  R[0][kOdd] ^= kRc.rc[i].odd;
  R[0][kEven] ^= kRc.rc[i].even;
}

void permute(KECCAK1600_LANES A) {
  KECCAK1600_LANES t;
  for (size_t i = 0; i < 24; i += 2) {
    keccak_round(t, A, i);
    keccak_round(A, t, i + 1);
  }
  KORVANE_cleanse(t, sizeof t);
}

}  // namespace

extern "C" {

void keccak1600_round(KECCAK1600_LANES R, const KECCAK1600_LANES A, size_t i) { keccak_round(R, A, i); }

size_t keccak1600_absorb(KECCAK1600_LANES A, const unsigned char *data, size_t len, size_t r) {
  size_t words = r / 8;
  while (len >= r) {
    for (size_t i = 0; i < words; ++i) {
      Split s = interleave(krvn::load_le32(data + 8 * i), krvn::load_le32(data + 8 * i + 4));
      A[i][kOdd] ^= s.odd;
      A[i][kEven] ^= s.even;
    }
    permute(A);
    data += r;
    len -= r;
  }
  return len;
}

void keccak1600_squeeze(KECCAK1600_LANES A, unsigned char *out, size_t len, size_t r, int next) {
  if (len == 0) return;
  if (next) permute(A);
  size_t words = r / 8;
  for (;;) {
    for (size_t i = 0; i < words; ++i) {
      uint32_t lo, hi;
      deinterleave(A[i], &lo, &hi);
      unsigned char lane[8];
      krvn::store_le32(lane, lo);
      krvn::store_le32(lane + 4, hi);
      if (len < 8) {
        std::memcpy(out, lane, len);
        return;
      }
      std::memcpy(out, lane, 8);
      out += 8;
      len -= 8;
      if (len == 0) return;
    }
    permute(A);
  }
}

}  // extern "C"
