// CAST-128: the key schedule of RFC 2144 and the encryption and decryption
// of one two-word block.
#include <cstring>

#include "crypto/cast/cast_local.h"
#include "include/internal/byte_order.h"
#include "include/korvane/crypto.h"

namespace {

using krvn::cast::kS;

// The stored rotation has 16 added, so the S-box indices sit at fixed
// byte positions of the rotated word, each a half word away from RFC 2144.
template <int Type>
inline uint32_t f(uint32_t d, const uint32_t *k) {
  uint32_t i;
  if constexpr (Type == 1)
    i = k[0] + d;
  else if constexpr (Type == 2)
    i = k[0] ^ d;
  else
    i = k[0] - d;
  i = krvn::rotl32(i, k[1]);
  uint32_t a = kS[0][(i >> 8) & 255], b = kS[1][i & 255], c = kS[2][i >> 24], e = kS[3][(i >> 16) & 255];
  if constexpr (Type == 1)
    return ((a ^ b) - c) + e;
  else if constexpr (Type == 2)
    return ((a - b) + c) ^ e;
  else
    return ((a + b) ^ c) - e;
}

// Round r (0-based) on the halves: l' = r, r' = l ^ f(r).
template <int Round>
inline void round(uint32_t &l, uint32_t &r, const CAST_KEY *key) {
  uint32_t t = l ^ f<Round % 3 + 1>(r, key->data + 2 * Round);
  l = r;
  r = t;
}

uint32_t sbox_sum(const uint8_t *p, const int idx[4]) {
  return kS[4][p[idx[0]]] ^ kS[5][p[idx[1]]] ^ kS[6][p[idx[2]]] ^ kS[7][p[idx[3]]];
}

// One word of the schedule's intermediate key: dst[at..at+3] = src[from..from+3]
// XOR S5..S8 at the bytes idx of p XOR the extra S-box at byte xat of q.
void mix_word(uint8_t *dst, int at, const uint8_t *src, int from, const uint8_t *p, const int idx[4], int extra,
              const uint8_t *q, int xat) {
  uint32_t v = krvn::load_be32(src + from) ^ sbox_sum(p, idx) ^ kS[4 + extra][q[xat]];
  krvn::store_be32(dst + at, v);
}

// A subkey: S5..S8 of the bytes of p at idx, and S(extra) of p[xat].
uint32_t subkey(const uint8_t *p, const int idx[4], int extra, int xat) {
  return sbox_sum(p, idx) ^ kS[4 + extra][p[xat]];
}

struct ZStep {
  int idx[4];
  int extra, xat;
};
// The words of z from x and of x from z (RFC 2144), with the source word each starts from.
constexpr ZStep kZfromX[4] = {{{0xD, 0xF, 0xC, 0xE}, 2, 0x8}, {{0x0, 0x2, 0x1, 0x3}, 3, 0xA},
                              {{0x7, 0x6, 0x5, 0x4}, 0, 0x9}, {{0xA, 0x9, 0xB, 0x8}, 1, 0xB}};
constexpr int kZfromXSrc[4] = {0x0, 0x8, 0xC, 0x4};
constexpr ZStep kXfromZ[4] = {{{0x5, 0x7, 0x4, 0x6}, 2, 0x0}, {{0x0, 0x2, 0x1, 0x3}, 3, 0x2},
                              {{0x7, 0x6, 0x5, 0x4}, 0, 0x1}, {{0xA, 0x9, 0xB, 0x8}, 1, 0x3}};
constexpr int kXfromZSrc[4] = {0x8, 0x0, 0x4, 0xC};
// The subkeys of each of the four quarters: taken from z, x, z, x.
constexpr ZStep kSubkeys[4][4] = {
    {{{0x8, 0x9, 0x7, 0x6}, 0, 0x2}, {{0xA, 0xB, 0x5, 0x4}, 1, 0x6}, {{0xC, 0xD, 0x3, 0x2}, 2, 0x9},
     {{0xE, 0xF, 0x1, 0x0}, 3, 0xC}},
    {{{0x3, 0x2, 0xC, 0xD}, 0, 0x8}, {{0x1, 0x0, 0xE, 0xF}, 1, 0xD}, {{0x7, 0x6, 0x8, 0x9}, 2, 0x3},
     {{0x5, 0x4, 0xA, 0xB}, 3, 0x7}},
    {{{0x3, 0x2, 0xC, 0xD}, 0, 0x9}, {{0x1, 0x0, 0xE, 0xF}, 1, 0xC}, {{0x7, 0x6, 0x8, 0x9}, 2, 0x2},
     {{0x5, 0x4, 0xA, 0xB}, 3, 0x6}},
    {{{0x8, 0x9, 0x7, 0x6}, 0, 0x3}, {{0xA, 0xB, 0x5, 0x4}, 1, 0x7}, {{0xC, 0xD, 0x3, 0x2}, 2, 0x8},
     {{0xE, 0xF, 0x1, 0x0}, 3, 0xD}}};

}  // namespace

extern "C" {

void CAST_set_key(CAST_KEY *key, int len, const unsigned char *data) {
  uint8_t x[16] = {}, z[16] = {};
  if (len > CAST_KEY_LENGTH) len = CAST_KEY_LENGTH;
  if (len > 0) std::memcpy(x, data, static_cast<size_t>(len));
  key->short_key = len <= 10 ? 1 : 0;

  uint32_t k[32];
  for (int half = 0; half < 2; ++half) {
    for (int q = 0; q < 4; ++q) {
      // Quarters 0 and 2 derive z from x, quarters 1 and 3 x from z.
      bool to_z = q % 2 == 0;
      uint8_t *dst = to_z ? z : x;
      const uint8_t *src = to_z ? x : z;
      const ZStep *steps = to_z ? kZfromX : kXfromZ;
      const int *from = to_z ? kZfromXSrc : kXfromZSrc;
      // The first word of each quarter indexes the source, the others the
      // words of the destination made before them.
      for (int w = 0; w < 4; ++w)
        mix_word(dst, 4 * w, src, from[w], w == 0 ? src : dst, steps[w].idx, steps[w].extra, src, steps[w].xat);
      for (int i = 0; i < 4; ++i) {
        const ZStep &s = kSubkeys[q][i];
        k[16 * half + 4 * q + i] = subkey(dst, s.idx, s.extra, s.xat);
      }
    }
  }
  for (int i = 0; i < 16; ++i) {
    key->data[2 * i] = k[i];
    key->data[2 * i + 1] = (k[16 + i] + 16) & 31;
  }
  KORVANE_cleanse(x, sizeof x);
  KORVANE_cleanse(z, sizeof z);
  KORVANE_cleanse(k, sizeof k);
}

void CAST_encrypt(uint32_t *data, const CAST_KEY *key) {
  uint32_t l = data[0], r = data[1];
  round<0>(l, r, key);
  round<1>(l, r, key);
  round<2>(l, r, key);
  round<3>(l, r, key);
  round<4>(l, r, key);
  round<5>(l, r, key);
  round<6>(l, r, key);
  round<7>(l, r, key);
  round<8>(l, r, key);
  round<9>(l, r, key);
  round<10>(l, r, key);
  round<11>(l, r, key);
  if (!key->short_key) {
    round<12>(l, r, key);
    round<13>(l, r, key);
    round<14>(l, r, key);
    round<15>(l, r, key);
  }
  data[0] = r;
  data[1] = l;
}

// Undoing round i: with (l, r) as it left them, the input halves were
// (r ^ f(l), l); running the rounds backwards on the exchanged halves gives that.
void CAST_decrypt(uint32_t *data, const CAST_KEY *key) {
  uint32_t l = data[0], r = data[1];
  if (!key->short_key) {
    round<15>(l, r, key);
    round<14>(l, r, key);
    round<13>(l, r, key);
    round<12>(l, r, key);
  }
  round<11>(l, r, key);
  round<10>(l, r, key);
  round<9>(l, r, key);
  round<8>(l, r, key);
  round<7>(l, r, key);
  round<6>(l, r, key);
  round<5>(l, r, key);
  round<4>(l, r, key);
  round<3>(l, r, key);
  round<2>(l, r, key);
  round<1>(l, r, key);
  round<0>(l, r, key);
  data[0] = r;
  data[1] = l;
}

}  // extern "C"
