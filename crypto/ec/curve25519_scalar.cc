// Scalars modulo L = 2^252 + 27742317777372353535851937790883648493, the
// order of the edwards25519 base point, on signed 21-bit digits in 64-bit
// integers. A digit at weight 2^(21k), k >= 12, is folded down with
// 2^252 = -(L - 2^252) mod L, whose six signed 21-bit digits are below.
// Every step runs the same way whatever the values: signing feeds the
// secret scalar and nonce through here.
#include "include/internal/curve25519.h"
#include "include/internal/cleanse.h"

namespace {

constexpr int64_t kFold[6] = {666643, 470296, 654183, -997805, 136657, -683901};
constexpr int64_t kDigit = int64_t{1} << 21;

// Bits [bit, bit + n) of the little-endian string s of len bytes.
inline int64_t bits_at(const uint8_t *s, int len, int bit, int n) {
  uint64_t w = 0;
  for (int b = 0; b < 5; ++b) {
    const int at = bit / 8 + b;
    if (at < len) w |= static_cast<uint64_t>(s[at]) << (8 * b);
  }
  return static_cast<int64_t>((w >> (bit % 8)) & ((uint64_t{1} << n) - 1));
}

inline void fold(int64_t s[24], int k) {
  for (int j = 0; j < 6; ++j) s[k - 12 + j] += s[k] * kFold[j];
  s[k] = 0;
}

inline void carry_round(int64_t s[24], int k) {
  const int64_t c = (s[k] + (kDigit >> 1)) >> 21;
  s[k + 1] += c;
  s[k] -= c * kDigit;
}

inline void carry_floor(int64_t s[24], int k) {
  const int64_t c = s[k] >> 21;
  s[k + 1] += c;
  s[k] -= c * kDigit;
}

// From 24 digits (the top one up to 29 bits) to the least residue's 32 bytes.
void reduce_digits(int64_t s[24], uint8_t out[32]) {
  for (int k = 23; k >= 18; --k) fold(s, k);
  for (int k = 6; k <= 16; k += 2) carry_round(s, k);
  for (int k = 7; k <= 15; k += 2) carry_round(s, k);
  for (int k = 17; k >= 12; --k) fold(s, k);
  for (int k = 0; k <= 10; k += 2) carry_round(s, k);
  for (int k = 1; k <= 11; k += 2) carry_round(s, k);
  fold(s, 12);
  for (int k = 0; k <= 11; ++k) carry_floor(s, k);
  fold(s, 12);
  for (int k = 0; k <= 10; ++k) carry_floor(s, k);

  uint64_t acc = 0;
  int bits = 0, at = 0;
  for (int k = 0; k < 12; ++k) {
    acc |= static_cast<uint64_t>(s[k]) << bits;
    bits += 21;
    while (bits >= 8) {
      out[at++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  out[at] = static_cast<uint8_t>(acc);  // the last 4 bits of 252
}

void split12(int64_t d[12], const uint8_t s[32]) {
  for (int k = 0; k < 11; ++k) d[k] = bits_at(s, 32, 21 * k, 21);
  d[11] = bits_at(s, 32, 231, 25);
}

}  // namespace

void sc25519_reduce(uint8_t s[64]) {
  int64_t d[24];
  for (int k = 0; k < 23; ++k) d[k] = bits_at(s, 64, 21 * k, 21);
  d[23] = bits_at(s, 64, 483, 29);
  reduce_digits(d, s);
  krvn::cleanse_object(&d);
}

void sc25519_muladd(uint8_t s[32], const uint8_t a[32], const uint8_t b[32], const uint8_t c[32]) {
  int64_t da[12], db[12], dc[12], d[24] = {};
  split12(da, a);
  split12(db, b);
  split12(dc, c);
  for (int k = 0; k < 12; ++k) d[k] = dc[k];
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) d[i + j] += da[i] * db[j];
  for (int k = 0; k <= 22; k += 2) carry_round(d, k);
  for (int k = 1; k <= 21; k += 2) carry_round(d, k);
  reduce_digits(d, s);
  krvn::cleanse_object(&da);
  krvn::cleanse_object(&db);
  krvn::cleanse_object(&dc);
  krvn::cleanse_object(&d);
}
