// The Whirlpool compression: ten rounds of the block cipher W keyed by the
// chaining value, in Miyaguchi-Preneel mode. The round table is derived at
// compile time from the S-box's mini-boxes and the circulant matrix, so
// there is no hand-typed 16 KiB table to get wrong.
#include <bit>
#include <cstdint>

#include "crypto/whrlpool/wp_local.h"
#include "include/internal/byte_order.h"

namespace {

constexpr int kRounds = 10;

struct Tables {
  // Row x: S[x] times the matrix row, then that row rotated by 8k bits for
  // the input column k.
  uint64_t c[256][8];
  // Round constants: only row 0 of each round key constant is non-zero.
  uint64_t rc[kRounds];
};

constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
  unsigned r = 0, x = a;
  for (; b != 0; b >>= 1) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;  // x^8 + x^4 + x^3 + x^2 + 1
  }
  return static_cast<uint8_t>(r);
}

constexpr uint8_t sbox(unsigned x) {
  constexpr uint8_t e[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
  constexpr uint8_t r[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
  uint8_t e_inv[16] = {};
  for (unsigned i = 0; i < 16; ++i) e_inv[e[i]] = static_cast<uint8_t>(i);
  unsigned u = e[x >> 4], l = e_inv[x & 15], t = r[u ^ l];
  return static_cast<uint8_t>((e[u ^ t] << 4) | e_inv[l ^ t]);
}

constexpr Tables make_tables() {
  constexpr uint8_t row[8] = {1, 1, 4, 1, 8, 5, 2, 9};
  Tables t{};
  for (unsigned x = 0; x < 256; ++x) {
    uint64_t v = 0;
    for (unsigned j = 0; j < 8; ++j) v = (v << 8) | gf_mul(sbox(x), row[j]);
    for (unsigned k = 0; k < 8; ++k) t.c[x][k] = std::rotr(v, static_cast<int>(8 * k));
  }
  for (unsigned r = 0; r < kRounds; ++r) {
    uint64_t v = 0;
    for (unsigned j = 0; j < 8; ++j) v = (v << 8) | sbox(8 * r + j);
    t.rc[r] = v;
  }
  return t;
}

constexpr Tables kT = make_tables();

// One round without the key: S-box, column shift and row mixing. Row i of
// the result takes byte k of row i - k of the input.
inline void round_function(uint64_t out[8], const uint64_t in[8]) {
  for (unsigned i = 0; i < 8; ++i) {
    uint64_t v = 0;
    for (unsigned k = 0; k < 8; ++k) v ^= kT.c[(in[(i - k) & 7] >> (56 - 8 * k)) & 0xFF][k];
    out[i] = v;
  }
}

}  // namespace

extern "C" void whirlpool_blocks(WHIRLPOOL_CTX *c, const void *inp, size_t blocks) {
  auto *p = static_cast<const unsigned char *>(inp);
  uint64_t h[8], m[8], k[8], s[8], t[8];
  for (unsigned i = 0; i < 8; ++i) h[i] = krvn::load_be64(c->H.c + 8 * i);
  for (; blocks > 0; --blocks, p += 64) {
    for (unsigned i = 0; i < 8; ++i) {
      m[i] = krvn::load_be64(p + 8 * i);
      k[i] = h[i];
      s[i] = m[i] ^ k[i];
    }
    for (unsigned r = 0; r < kRounds; ++r) {
      round_function(t, k);
      t[0] ^= kT.rc[r];
      for (unsigned i = 0; i < 8; ++i) k[i] = t[i];
      round_function(t, s);
      for (unsigned i = 0; i < 8; ++i) s[i] = t[i] ^ k[i];
    }
    for (unsigned i = 0; i < 8; ++i) h[i] ^= s[i] ^ m[i];
  }
  for (unsigned i = 0; i < 8; ++i) krvn::store_be64(c->H.c + 8 * i, h[i]);
}
