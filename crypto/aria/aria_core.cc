// ARIA: the encryption and decryption key set-up and the block function.
// A round is sixteen table look-ups, whose entries already spread each
// S-box value over three bytes, then word XORs, rotations and byte swaps
// that complete the diffusion layer. The decryption keys need the bare
// diffusion layer, which is computed byte by byte.
#include <cstring>

#include "crypto/aria/aria_local.h"
#include "include/internal/aria.h"
#include "include/internal/byte_order.h"

namespace {

using krvn::aria::kTables;

struct Block {
  uint8_t b[16];
};

// The key-schedule constants C1, C2, C3, C1, C2: a key size starts at C1,
// C2 or C3 and takes three in a row.
constexpr uint8_t kConst[5][16] = {
    {0x51, 0x7C, 0xC1, 0xB7, 0x27, 0x22, 0x0A, 0x94, 0xFE, 0x13, 0xAB, 0xE8, 0xFA, 0x9A, 0x6E, 0xE0},
    {0x6D, 0xB1, 0x4A, 0xCC, 0x9E, 0x21, 0xC8, 0x20, 0xFF, 0x28, 0xB1, 0xD5, 0xEF, 0x5D, 0xE2, 0xB0},
    {0xDB, 0x92, 0x37, 0x1D, 0x21, 0x26, 0xE9, 0x70, 0x03, 0x24, 0x97, 0x75, 0x04, 0xE8, 0xC9, 0x0E},
    {0x51, 0x7C, 0xC1, 0xB7, 0x27, 0x22, 0x0A, 0x94, 0xFE, 0x13, 0xAB, 0xE8, 0xFA, 0x9A, 0x6E, 0xE0},
    {0x6D, 0xB1, 0x4A, 0xCC, 0x9E, 0x21, 0xC8, 0x20, 0xFF, 0x28, 0xB1, 0xD5, 0xEF, 0x5D, 0xE2, 0xB0},
};

Block xor_of(const Block &a, const Block &b) {
  Block r;
  for (int i = 0; i < 16; ++i) r.b[i] = static_cast<uint8_t>(a.b[i] ^ b.b[i]);
  return r;
}

// The involutive diffusion layer A: each output byte is the XOR of seven
// input bytes.
Block diffuse(const Block &in) {
  const uint8_t *x = in.b;
  Block r;
  uint8_t *y = r.b;
  y[0] = x[3] ^ x[4] ^ x[6] ^ x[8] ^ x[9] ^ x[13] ^ x[14];
  y[1] = x[2] ^ x[5] ^ x[7] ^ x[8] ^ x[9] ^ x[12] ^ x[15];
  y[2] = x[1] ^ x[4] ^ x[6] ^ x[10] ^ x[11] ^ x[12] ^ x[15];
  y[3] = x[0] ^ x[5] ^ x[7] ^ x[10] ^ x[11] ^ x[13] ^ x[14];
  y[4] = x[0] ^ x[2] ^ x[5] ^ x[8] ^ x[11] ^ x[14] ^ x[15];
  y[5] = x[1] ^ x[3] ^ x[4] ^ x[9] ^ x[10] ^ x[14] ^ x[15];
  y[6] = x[0] ^ x[2] ^ x[7] ^ x[9] ^ x[10] ^ x[12] ^ x[13];
  y[7] = x[1] ^ x[3] ^ x[6] ^ x[8] ^ x[11] ^ x[12] ^ x[13];
  y[8] = x[0] ^ x[1] ^ x[4] ^ x[7] ^ x[10] ^ x[13] ^ x[15];
  y[9] = x[0] ^ x[1] ^ x[5] ^ x[6] ^ x[11] ^ x[12] ^ x[14];
  y[10] = x[2] ^ x[3] ^ x[5] ^ x[6] ^ x[8] ^ x[13] ^ x[15];
  y[11] = x[2] ^ x[3] ^ x[4] ^ x[7] ^ x[9] ^ x[12] ^ x[14];
  y[12] = x[1] ^ x[2] ^ x[6] ^ x[7] ^ x[9] ^ x[11] ^ x[12];
  y[13] = x[0] ^ x[3] ^ x[6] ^ x[7] ^ x[8] ^ x[10] ^ x[13];
  y[14] = x[0] ^ x[3] ^ x[4] ^ x[5] ^ x[9] ^ x[11] ^ x[14];
  y[15] = x[1] ^ x[2] ^ x[4] ^ x[5] ^ x[8] ^ x[10] ^ x[15];
  return r;
}

struct Words {
  uint32_t t[4];
};

Words to_words(const Block &b) {
  Words w;
  for (int i = 0; i < 4; ++i) w.t[i] = krvn::load_be32(b.b + 4 * i);
  return w;
}

Block from_words(const Words &w) {
  Block b;
  for (int i = 0; i < 4; ++i) krvn::store_be32(b.b + 4 * i, w.t[i]);
  return b;
}

inline uint32_t bswap32(uint32_t x) {
  return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

// The word-mixing half of the diffusion layer, run before and after the
// byte moves.
inline void mix_words(uint32_t *t) {
  t[1] ^= t[2];
  t[2] ^= t[3];
  t[0] ^= t[1];
  t[3] ^= t[1];
  t[2] ^= t[0];
  t[1] ^= t[2];
}

// The byte moves: swap bytes within half-words, swap half-words, reverse.
inline void move_bytes(uint32_t &a, uint32_t &b, uint32_t &c) {
  a = ((a << 8) & 0xFF00FF00u) | ((a >> 8) & 0x00FF00FFu);
  b = krvn::rotr32(b, 16);
  c = bswap32(c);
}

// Key XOR, substitution and A: SL1 in odd rounds, SL2 (the boxes of the
// two byte pairs exchanged) in even ones, which also move other words.
template <bool Even>
Words round_fn(Words w, const uint32_t *k) {
  const uint32_t *b0 = Even ? kTables.x1 : kTables.s1, *b1 = Even ? kTables.x2 : kTables.s2;
  const uint32_t *b2 = Even ? kTables.s1 : kTables.x1, *b3 = Even ? kTables.s2 : kTables.x2;
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = w.t[i] ^ k[i];
    w.t[i] = b0[v >> 24] ^ b1[(v >> 16) & 0xFF] ^ b2[(v >> 8) & 0xFF] ^ b3[v & 0xFF];
  }
  mix_words(w.t);
  if (Even)
    move_bytes(w.t[3], w.t[0], w.t[1]);
  else
    move_bytes(w.t[1], w.t[2], w.t[3]);
  mix_words(w.t);
  return w;
}

inline Words odd_round(const Words &w, const uint32_t *k) { return round_fn<false>(w, k); }
inline Words even_round(const Words &w, const uint32_t *k) { return round_fn<true>(w, k); }

// Key XOR and SL2 alone: each box value taken from the byte of its table
// entry that holds it in that position.
Words last_substitution(Words w, const uint32_t *k) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = w.t[i] ^ k[i];
    w.t[i] = (kTables.x1[v >> 24] & 0xFF000000u) ^ (kTables.x2[(v >> 16) & 0xFF] & 0x00FF0000u) ^
             (kTables.s1[(v >> 8) & 0xFF] & 0x0000FF00u) ^ (kTables.s2[v & 0xFF] & 0x000000FFu);
  }
  return w;
}

Block odd_round(const Block &d, const Block &k) { return from_words(odd_round(to_words(d), to_words(k).t)); }
Block even_round(const Block &d, const Block &k) { return from_words(even_round(to_words(d), to_words(k).t)); }

Block load_block(const uint8_t *p) {
  Block r;
  std::memcpy(r.b, p, 16);
  return r;
}

Block key_block(const uint32_t w[4]) {
  Block r;
  for (int i = 0; i < 4; ++i) krvn::store_be32(r.b + 4 * i, w[i]);
  return r;
}

void store_key(uint32_t w[4], const Block &b) {
  for (int i = 0; i < 4; ++i) w[i] = krvn::load_be32(b.b + 4 * i);
}

// A 128-bit left rotation; right rotations are 128 - n.
Block rotl128(const Block &x, unsigned n) {
  Block r;
  const unsigned bytes = n / 8, bits = n % 8;
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned a = x.b[(i + bytes) % 16], b = x.b[(i + bytes + 1) % 16];
    r.b[i] = static_cast<uint8_t>(bits == 0 ? a : (a << bits) | (b >> (8 - bits)));
  }
  return r;
}

bool valid_rounds(uint32_t r) { return r == 12 || r == 14 || r == 16; }

}  // namespace

extern "C" {

int krvn_aria_set_encrypt_key(const unsigned char *userKey, const int bits, ARIA_KEY *key) {
  if (userKey == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  key->rounds = static_cast<uint32_t>((bits + 256) / 32);

  Block kr{};
  std::memcpy(kr.b, userKey + 16, static_cast<size_t>(bits / 8 - 16));
  const int c = (bits - 128) / 64;
  const Block w0 = load_block(userKey);
  const Block w1 = xor_of(odd_round(w0, load_block(kConst[c])), kr);
  const Block w2 = xor_of(even_round(w1, load_block(kConst[c + 1])), w0);
  const Block w3 = xor_of(odd_round(w2, load_block(kConst[c + 2])), w1);

  // ek(4s + 1 .. 4s + 4) pair each W with the next one rotated.
  const Block w[4] = {w0, w1, w2, w3};
  constexpr unsigned kRot[5] = {128 - 19, 128 - 31, 61, 31, 19};
  const uint32_t n = key->rounds + 1;
  for (uint32_t i = 0; i < n; ++i) {
    const unsigned r = kRot[i / 4];
    const Block &a = w[i % 4];
    const Block &b = w[(i + 1) % 4];
    // The fourth of each group rotates W0 rather than W3.
    const Block e = (i % 4 == 3) ? xor_of(rotl128(b, r), a) : xor_of(a, rotl128(b, r));
    store_key(key->rd_key[i], e);
  }
  return 0;
}

int krvn_aria_set_decrypt_key(const unsigned char *userKey, const int bits, ARIA_KEY *key) {
  const int r = krvn_aria_set_encrypt_key(userKey, bits, key);
  if (r != 0) return r;
  const uint32_t n = key->rounds;
  auto swap_keys = [&](uint32_t i, uint32_t j, bool mix) {
    Block a = key_block(key->rd_key[i]), b = key_block(key->rd_key[j]);
    if (mix) {
      a = diffuse(a);
      b = diffuse(b);
    }
    store_key(key->rd_key[i], b);
    store_key(key->rd_key[j], a);
  };
  swap_keys(0, n, false);
  for (uint32_t i = 1, j = n - 1; i < j; ++i, --j) swap_keys(i, j, true);
  store_key(key->rd_key[n / 2], diffuse(key_block(key->rd_key[n / 2])));
  return 0;
}

void krvn_aria_encrypt(const unsigned char *in, unsigned char *out, const ARIA_KEY *key) {
  if (in == nullptr || out == nullptr || key == nullptr || !valid_rounds(key->rounds)) return;
  const uint32_t n = key->rounds;
  Words w;
  for (int i = 0; i < 4; ++i) w.t[i] = krvn::load_be32(in + 4 * i);
  for (uint32_t r = 0; r + 1 < n; r += 2) {
    w = odd_round(w, key->rd_key[r]);
    if (r + 2 < n) w = even_round(w, key->rd_key[r + 1]);
  }
  w = last_substitution(w, key->rd_key[n - 1]);
  for (int i = 0; i < 4; ++i) krvn::store_be32(out + 4 * i, w.t[i] ^ key->rd_key[n][i]);
}

}  // extern "C"
