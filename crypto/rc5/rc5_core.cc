// RC5-32: the key expansion and the block functions for 8, 12 or 16
// rounds.
#include <cstdint>

#include "include/internal/byte_order.h"
#include "include/korvane/rc5.h"

namespace {

// Expands a key of up to 255 bytes into 2 * (rounds + 1) subkeys and uses them to transform a
// block of two 32-bit words in place. The key record carries the round count to the block
// functions, so it must be set up first. Decryption undoes the encryption steps in reverse.
constexpr uint32_t kP32 = 0xB7E15163u;
constexpr uint32_t kQ32 = 0x9E3779B9u;

// Any count other than 12 and 16 runs 8 rounds, so a hand-made record never
// reads past the subkeys.
inline int effective_rounds(int32_t rounds) { return rounds == 12 || rounds == 16 ? rounds : 8; }

}  // namespace

extern "C" {

int RC5_32_set_key(RC5_32_KEY *key, int32_t len, const unsigned char *data, int32_t rounds) {
  if (len > 255) return 0;
  if (len < 0) len = 0;
  if (rounds != 8 && rounds != 12 && rounds != 16) rounds = 16;
  key->rounds = rounds;

  uint32_t l[64] = {};
  // Key length in words, rounded up: 5 bytes give 2, and 255 give 64, just filling `l`. An empty
  // key counts as one zero word.
  const int c = len == 0 ? 1 : (len + 3) / 4;
  for (int32_t i = 0; i < len; ++i) l[i / 4] |= uint32_t{data[i]} << (8 * (i % 4));

  const int t = 2 * (rounds + 1);
  uint32_t *s = key->data;
  s[0] = kP32;
  for (int i = 1; i < t; ++i) s[i] = s[i - 1] + kQ32;

  uint32_t a = 0, b = 0;
  int i = 0, j = 0;
  // Three passes over the longer array; 12 rounds and a 16-byte key give 3 * 26 = 78 steps.
  const int n = 3 * (t > c ? t : c);
  for (int k = 0; k < n; ++k) {
    a = s[i] = krvn::rotl32(s[i] + a + b, 3);
    b = l[j] = krvn::rotl32(l[j] + a + b, (a + b) & 31);
    if (++i == t) i = 0;
    if (++j == c) j = 0;
  }
  // Volatile keeps the optimiser from dropping stores to an array that is never read again.
  volatile uint32_t *wipe = l;
  for (int w = 0; w < 64; ++w) wipe[w] = 0;
  return 1;
}

void RC5_32_encrypt(uint32_t *d, const RC5_32_KEY *key) {
  const uint32_t *s = key->data;
  const int rounds = effective_rounds(key->rounds);
  uint32_t a = d[0] + s[0], b = d[1] + s[1];
  for (int k = 1; k <= rounds; ++k) {
    a = krvn::rotl32(a ^ b, b & 31) + s[2 * k];
    b = krvn::rotl32(b ^ a, a & 31) + s[2 * k + 1];
  }
  d[0] = a;
  d[1] = b;
}

void RC5_32_decrypt(uint32_t *d, const RC5_32_KEY *key) {
  const uint32_t *s = key->data;
  const int rounds = effective_rounds(key->rounds);
  uint32_t a = d[0], b = d[1];
  for (int k = rounds; k >= 1; --k) {
    // `b` must be undone first, since its rotation used the `a` still held here.
    b = krvn::rotr32(b - s[2 * k + 1], a & 31) ^ a;
    a = krvn::rotr32(a - s[2 * k], b & 31) ^ b;
  }
  d[0] = a - s[0];
  d[1] = b - s[1];
}

}  // extern "C"
