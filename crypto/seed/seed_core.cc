// SEED: the key schedule and the 16-round Feistel block functions.
#include "crypto/seed/seed_local.h"
#include "include/internal/byte_order.h"
#include "include/korvane/seed.h"

namespace {

using krvn::seed::g;

// Mixes the right half with one pair of key words and XORs the result into the left half; r0 and
// r1 stay unchanged, which is what lets decryption undo a round.
inline void round_f(uint32_t r0, uint32_t r1, const uint32_t *k, uint32_t &l0, uint32_t &l1) {
  uint32_t c = r0 ^ k[0];
  uint32_t d = r1 ^ k[1];
  d = g(c ^ d);
  c = g(c + d);
  d = g(d + c);
  c += d;
  l0 ^= c;
  l1 ^= d;
}

// Decryption takes the round keys from the last pair down.
void crypt(const unsigned char *s, unsigned char *d, const uint32_t *ks, bool decrypt) {
  uint32_t l0 = krvn::load_be32(s), l1 = krvn::load_be32(s + 4);
  uint32_t r0 = krvn::load_be32(s + 8), r1 = krvn::load_be32(s + 12);
  // Each pass does two rounds with the halves in exchanged roles, so no words are moved.
  for (int i = 0; i < 16; i += 2) {
    // Encryption uses key pairs 0, 1 up to 15; decryption starts with 15, 14 and ends with 1, 0. A
    // pair is two words, hence ks + 2 * a.
    const int a = decrypt ? 15 - i : i, b = decrypt ? 14 - i : i + 1;
    round_f(r0, r1, ks + 2 * a, l0, l1);
    round_f(l0, l1, ks + 2 * b, r0, r1);
  }
  // The halves are not exchanged after the last round.
  krvn::store_be32(d, r0);
  krvn::store_be32(d + 4, r1);
  krvn::store_be32(d + 8, l0);
  krvn::store_be32(d + 12, l1);
}

}  // namespace

extern "C" {

void SEED_set_key(const unsigned char rawkey[SEED_KEY_LENGTH], SEED_KEY_SCHEDULE *ks) {
  uint32_t a = krvn::load_be32(rawkey), b = krvn::load_be32(rawkey + 4);
  uint32_t c = krvn::load_be32(rawkey + 8), d = krvn::load_be32(rawkey + 12);
  uint32_t kc = 0x9E3779B9u;
  for (int i = 0; i < 16; ++i) {
    ks->data[2 * i] = g(a + c - kc);
    ks->data[2 * i + 1] = g(b - d + kc);
    // Even rounds rotate the 64-bit value a:b right by 8 bits, odd rounds rotate c:d left by 8. t
    // keeps the word that is overwritten first.
    if ((i & 1) == 0) {
      const uint32_t t = a;
      a = (a >> 8) | (b << 24);
      b = (b >> 8) | (t << 24);
    } else {
      const uint32_t t = c;
      c = (c << 8) | (d >> 24);
      d = (d << 8) | (t >> 24);
    }
    kc = krvn::rotl32(kc, 1);
  }
}

void SEED_encrypt(const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE],
                  const SEED_KEY_SCHEDULE *ks) {
  crypt(s, d, ks->data, false);
}

void SEED_decrypt(const unsigned char s[SEED_BLOCK_SIZE], unsigned char d[SEED_BLOCK_SIZE],
                  const SEED_KEY_SCHEDULE *ks) {
  crypt(s, d, ks->data, true);
}

}  // extern "C"
