// The Camellia key generation and grand-round block functions. A 64-bit
// half is two words, the more significant first, as in the key table.
#include <cstdint>

#include "crypto/camellia/camellia_local.h"
#include "include/internal/byte_order.h"
#include "include/internal/camellia.h"

namespace {

using krvn::camellia::kSp;

// The F-function with the P-function folded into the tables: D collects
// the left input bytes, U the right ones; the right output half differs
// from the left one only by D rotated by a byte.
inline void feistel(uint32_t x0, uint32_t x1, const uint32_t *k, uint32_t &y0, uint32_t &y1) {
  // The result is XORed into y and x is left alone. The halves are not swapped here; callers
  // alternate the arguments instead.
  const uint32_t a = x0 ^ k[0];
  const uint32_t b = x1 ^ k[1];
  const uint32_t d = kSp.t[0][a >> 24] ^ kSp.t[1][(a >> 16) & 0xFF] ^ kSp.t[2][(a >> 8) & 0xFF] ^ kSp.t[3][a & 0xFF];
  const uint32_t u = kSp.t[0][b & 0xFF] ^ kSp.t[1][b >> 24] ^ kSp.t[2][(b >> 16) & 0xFF] ^ kSp.t[3][(b >> 8) & 0xFF];
  y0 ^= d ^ u;
  y1 ^= d ^ u ^ krvn::rotr32(d, 8);
}

inline void fl(uint32_t &x0, uint32_t &x1, const uint32_t *k) {
  x1 ^= krvn::rotl32(x0 & k[0], 1);
  x0 ^= x1 | k[1];
}

// Undoes fl under the same k by running its two steps in the opposite order: x0 is restored first,
// because the step on x1 depends on the original x0.
inline void fl_inv(uint32_t &x0, uint32_t &x1, const uint32_t *k) {
  x0 ^= x1 | k[1];
  x1 ^= krvn::rotl32(x0 & k[0], 1);
}

struct U128 {
  uint64_t hi, lo;
};

// Rotates left by n below 128. Turns of 64 or more swap the halves first, so 77 becomes a swap and
// a turn by 13.
U128 rotl128(U128 v, unsigned n) {
  if (n >= 64) {
    const uint64_t t = v.hi;
    v.hi = v.lo;
    v.lo = t;
    n -= 64;
  }
  // Without this return, n of 0 or 64 would shift a 64-bit value by 64, which is undefined.
  if (n == 0) return v;
  return {(v.hi << n) | (v.lo >> (64 - n)), (v.lo << n) | (v.hi >> (64 - n))};
}

// F on 64-bit values, for the key generation.
uint64_t f64(uint64_t x, uint64_t k) {
  const uint32_t kw[2] = {static_cast<uint32_t>(k >> 32), static_cast<uint32_t>(k)};
  // Starting from zero makes the XOR in feistel yield the bare F value.
  uint32_t y0 = 0, y1 = 0;
  feistel(static_cast<uint32_t>(x >> 32), static_cast<uint32_t>(x), kw, y0, y1);
  return (uint64_t{y0} << 32) | y1;
}

// Taken in pairs by two_rounds: the first two pairs make ka, the last makes kb and is used only
// for the longer keys.
constexpr uint64_t kSigma[6] = {0xA09E667F3BCC908BULL, 0xB67AE8584CAA73B2ULL, 0xC6EF372FE94F82BEULL,
                                0x54FF53A5F1D36F1CULL, 0x10E527FADE682D1DULL, 0xB05688C2B3E6C1FDULL};

// Writes 64-bit subkeys into the table in order.
struct Writer {
  // Advances two words per half, so the order of calls is the layout of the table.
  uint32_t *t;
  void half(uint64_t v) {
    t[0] = static_cast<uint32_t>(v >> 32);
    t[1] = static_cast<uint32_t>(v);
    t += 2;
  }
  void both(U128 v) {
    half(v.hi);
    half(v.lo);
  }
};

// The two Feistel rounds of the key generation that turn (d1, d2) into a
// new 128-bit value.
U128 two_rounds(U128 v, uint64_t s1, uint64_t s2) {
  // The second round uses the lo just changed by the first, so the two lines cannot be exchanged.
  v.lo ^= f64(v.hi, s1);
  v.hi ^= f64(v.lo, s2);
  return v;
}

}  // namespace

extern "C" {

// Returns the number of grand rounds, which the _Rounds functions need along with the table. It
// fills 52 words for a 128-bit key and 68 for the longer ones.
int Camellia_Ekeygen(int keyBitLength, const uint8_t *rawKey, KEY_TABLE_TYPE keyTable) {
  const U128 kl = {krvn::load_be64(rawKey), krvn::load_be64(rawKey + 8)};
  U128 kr = {0, 0};
  if (keyBitLength == 192) {
    kr.hi = krvn::load_be64(rawKey + 16);
    // A 192-bit key supplies only half of kr; the other half is its complement. For 128 bits kr
    // stays zero.
    kr.lo = ~kr.hi;
  } else if (keyBitLength == 256) {
    kr = {krvn::load_be64(rawKey + 16), krvn::load_be64(rawKey + 24)};
  }
  U128 ka = two_rounds({kl.hi ^ kr.hi, kl.lo ^ kr.lo}, kSigma[0], kSigma[1]);
  // Only kl is mixed in again between the two pairs of rounds, not kr.
  ka.hi ^= kl.hi;
  ka.lo ^= kl.lo;
  ka = two_rounds(ka, kSigma[2], kSigma[3]);

  Writer w{keyTable};
  if (keyBitLength == 128) {
    w.both(kl);
    w.both(ka);
    w.both(rotl128(kl, 15));
    w.both(rotl128(ka, 15));
    w.both(rotl128(ka, 30));
    w.both(rotl128(kl, 45));
    // This pair of subkeys comes from two different values, the high half of one and the low half
    // of the other, hence the single half calls.
    w.half(rotl128(ka, 45).hi);
    w.half(rotl128(kl, 60).lo);
    w.both(rotl128(ka, 60));
    w.both(rotl128(kl, 77));
    w.both(rotl128(kl, 94));
    w.both(rotl128(ka, 94));
    w.both(rotl128(kl, 111));
    w.both(rotl128(ka, 111));
    return 3;
  }
  const U128 kb = two_rounds({ka.hi ^ kr.hi, ka.lo ^ kr.lo}, kSigma[4], kSigma[5]);
  w.both(kl);
  w.both(kb);
  w.both(rotl128(kr, 15));
  w.both(rotl128(ka, 15));
  w.both(rotl128(kr, 30));
  w.both(rotl128(kb, 30));
  w.both(rotl128(kl, 45));
  w.both(rotl128(ka, 45));
  w.both(rotl128(kl, 60));
  w.both(rotl128(kr, 60));
  w.both(rotl128(kb, 60));
  w.both(rotl128(kl, 77));
  w.both(rotl128(ka, 77));
  w.both(rotl128(kr, 94));
  w.both(rotl128(ka, 94));
  w.both(rotl128(kl, 111));
  w.both(rotl128(kb, 111));
  return 4;
}

void Camellia_EncryptBlock_Rounds(int grandRounds, const uint8_t plaintext[], const KEY_TABLE_TYPE keyTable,
                                  uint8_t ciphertext[]) {
  const uint32_t *k = keyTable;
  uint32_t l0 = krvn::load_be32(plaintext) ^ k[0], l1 = krvn::load_be32(plaintext + 4) ^ k[1];
  uint32_t r0 = krvn::load_be32(plaintext + 8) ^ k[2], r1 = krvn::load_be32(plaintext + 12) ^ k[3];
  // Words 0 to 3 whiten the input. Each grand round then takes 12 words, with 4 more for the fl
  // layer between grand rounds.
  k += 4;
  for (int g = 0; g < grandRounds; ++g) {
    for (int i = 0; i < 3; ++i, k += 4) {
      feistel(l0, l1, k, r0, r1);
      feistel(r0, r1, k + 2, l0, l1);
    }
    // No fl layer follows the last grand round, so k ends on the four output whitening words: 4 +
    // 36 + 8 = 48 for three rounds.
    if (g + 1 < grandRounds) {
      fl(l0, l1, k);
      fl_inv(r0, r1, k + 2);
      k += 4;
    }
  }
  // The right half is written first, which makes up for the rounds never swapping halves. All
  // input was loaded before this point, so both blocks may be the same buffer.
  krvn::store_be32(ciphertext, r0 ^ k[0]);
  krvn::store_be32(ciphertext + 4, r1 ^ k[1]);
  krvn::store_be32(ciphertext + 8, l0 ^ k[2]);
  krvn::store_be32(ciphertext + 12, l1 ^ k[3]);
}

void Camellia_DecryptBlock_Rounds(int grandRounds, const uint8_t ciphertext[], const KEY_TABLE_TYPE keyTable,
                                  uint8_t plaintext[]) {
  // Starts at the last four words, 48 for three grand rounds or 64 for four, and walks the table
  // backwards.
  const uint32_t *k = keyTable + 16 * grandRounds;
  uint32_t l0 = krvn::load_be32(ciphertext) ^ k[0], l1 = krvn::load_be32(ciphertext + 4) ^ k[1];
  uint32_t r0 = krvn::load_be32(ciphertext + 8) ^ k[2], r1 = krvn::load_be32(ciphertext + 12) ^ k[3];
  for (int g = 0; g < grandRounds; ++g) {
    for (int i = 0; i < 3; ++i) {
      k -= 4;
      // Within each group of four words the later subkey goes first, reversing the order used in
      // encryption.
      feistel(l0, l1, k + 2, r0, r1);
      feistel(r0, r1, k, l0, l1);
    }
    if (g + 1 < grandRounds) {
      k -= 4;
      // The left half here is the right half of encryption, so fl with k + 2 undoes the fl_inv
      // done there, and fl_inv with k undoes fl.
      fl(l0, l1, k + 2);
      fl_inv(r0, r1, k);
    }
  }
  // Steps back from word 4 to the whitening words at the start of the table.
  k -= 4;
  krvn::store_be32(plaintext, r0 ^ k[0]);
  krvn::store_be32(plaintext + 4, r1 ^ k[1]);
  krvn::store_be32(plaintext + 8, l0 ^ k[2]);
  krvn::store_be32(plaintext + 12, l1 ^ k[3]);
}

void Camellia_EncryptBlock(int keyBitLength, const uint8_t plaintext[], const KEY_TABLE_TYPE keyTable,
                           uint8_t ciphertext[]) {
  // Has to agree with the count Camellia_Ekeygen returns: 3 for 128 bits, 4 for the longer keys.
  Camellia_EncryptBlock_Rounds(keyBitLength == 128 ? 3 : 4, plaintext, keyTable, ciphertext);
}

void Camellia_DecryptBlock(int keyBitLength, const uint8_t ciphertext[], const KEY_TABLE_TYPE keyTable,
                           uint8_t plaintext[]) {
  Camellia_DecryptBlock_Rounds(keyBitLength == 128 ? 3 : 4, ciphertext, keyTable, plaintext);
}

}  // extern "C"
