// The portable AES path: FIPS 197 key expansion, the equivalent inverse
// cipher's schedule, and one-block encryption and decryption on four
// big-endian column words. Only the two substitution boxes are tables;
// MixColumns and its inverse are computed on packed bytes.
#include "include/korvane/aes.h"

#include "crypto/aes/aes_local.h"
#include "include/internal/byte_order.h"

namespace {

using krvn::rotl32;
using krvn::aes::kInvSbox;
using krvn::aes::kSbox;
using krvn::aes::mix_column;
using krvn::aes::shifted;
using krvn::aes::xtime4;

constexpr uint32_t kRcon[10] = {0x01000000u, 0x02000000u, 0x04000000u, 0x08000000u, 0x10000000u,
                                0x20000000u, 0x40000000u, 0x80000000u, 0x1B000000u, 0x36000000u};

uint32_t sub_word(uint32_t w) {
  return (uint32_t{kSbox[w >> 24]} << 24) | (uint32_t{kSbox[(w >> 16) & 0xFF]} << 16) |
         (uint32_t{kSbox[(w >> 8) & 0xFF]} << 8) | kSbox[w & 0xFF];
}

uint32_t inv_mix_column(uint32_t w) {
  uint32_t x2 = xtime4(w), x4 = xtime4(x2), x8 = xtime4(x4);
  uint32_t x9 = x8 ^ w, xb = x9 ^ x2, xd = x9 ^ x4, xe = x8 ^ x4 ^ x2;
  return xe ^ rotl32(xd, 16) ^ rotl32(x9, 24) ^ rotl32(xb, 8);
}

// FIPS 197's expansion a group of Nk words at a time: the group's first
// word takes SubWord(RotWord) and the round constant, a 256-bit key's
// fifth word SubWord alone. With Nk fixed at compile time each group is
// straight-line code, where a loop over the words would test every word's
// place in its group; the last group may stop short of Nk words.
template <int Nk>
void expand(uint32_t *w, int total) {
  int rcon = 0;
  for (int i = Nk; i < total; i += Nk) {
    w[i] = w[i - Nk] ^ sub_word(rotl32(w[i - 1], 8)) ^ kRcon[rcon++];
    for (int j = 1; j < Nk && i + j < total; ++j) {
      uint32_t t = w[i + j - 1];
      if (Nk == 8 && j == 4) t = sub_word(t);
      w[i + j] = w[i + j - Nk] ^ t;
    }
  }
}

void load_state(const unsigned char *in, uint32_t s[4]) {
  for (int c = 0; c < 4; ++c) s[c] = krvn::load_be32(in + 4 * c);
}

void store_state(unsigned char *out, const uint32_t s[4]) {
  for (int c = 0; c < 4; ++c) krvn::store_be32(out + 4 * c, s[c]);
}

}  // namespace

namespace krvn::aes {

// The state lives in locals: through the pointer it could alias the
// schedule, and every round would store and reload it.
void encrypt_rounds(uint32_t s[4], const uint32_t *rd_key, int first, int nr) {
  const uint32_t *rk = rd_key + 4 * first;
  uint32_t a[4] = {s[0], s[1], s[2], s[3]}, t[4];
  for (int r = first; r < nr; ++r, rk += 4) {
    for (int c = 0; c < 4; ++c) t[c] = shifted(kSbox, a[c], a[(c + 1) & 3], a[(c + 2) & 3], a[(c + 3) & 3]);
    for (int c = 0; c < 4; ++c) a[c] = mix_column(t[c]) ^ rk[c];
  }
  for (int c = 0; c < 4; ++c) t[c] = shifted(kSbox, a[c], a[(c + 1) & 3], a[(c + 2) & 3], a[(c + 3) & 3]);
  for (int c = 0; c < 4; ++c) s[c] = t[c] ^ rk[c];
}

}  // namespace krvn::aes

extern "C" {

const char *AES_options(void) { return "aes(partial)"; }

int AES_set_encrypt_key(const unsigned char *userKey, const int bits, AES_KEY *key) {
  if (userKey == nullptr || key == nullptr) return -1;
  if (bits != 128 && bits != 192 && bits != 256) return -2;
  const int nk = bits / 32;
  key->rounds = nk + 6;
  uint32_t *w = key->rd_key;
  for (int i = 0; i < nk; ++i) w[i] = krvn::load_be32(userKey + 4 * i);
  const int total = 4 * (key->rounds + 1);
  if (nk == 4)
    expand<4>(w, total);
  else if (nk == 6)
    expand<6>(w, total);
  else
    expand<8>(w, total);
  return 0;
}

int AES_set_decrypt_key(const unsigned char *userKey, const int bits, AES_KEY *key) {
  int ret = AES_set_encrypt_key(userKey, bits, key);
  if (ret < 0) return ret;
  const int nr = key->rounds;
  uint32_t *w = key->rd_key;
  for (int i = 0, j = nr; i < j; ++i, --j) {
    for (int c = 0; c < 4; ++c) {
      uint32_t t = w[4 * i + c];
      w[4 * i + c] = w[4 * j + c];
      w[4 * j + c] = t;
    }
  }
  for (int i = 4; i < 4 * nr; ++i) w[i] = inv_mix_column(w[i]);
  return 0;
}

void AES_encrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key) {
  uint32_t s[4];
  load_state(in, s);
  for (int c = 0; c < 4; ++c) s[c] ^= key->rd_key[c];
  krvn::aes::encrypt_rounds(s, key->rd_key, 1, key->rounds);
  store_state(out, s);
}

void AES_decrypt(const unsigned char *in, unsigned char *out, const AES_KEY *key) {
  const uint32_t *rk = key->rd_key;
  const int nr = key->rounds;
  uint32_t s[4], t[4];
  load_state(in, s);
  for (int r = 0; r < nr; ++r, rk += 4) {
    for (int c = 0; c < 4; ++c) s[c] ^= rk[c];
    for (int c = 0; c < 4; ++c)
      t[c] = shifted(kInvSbox, s[c], s[(c + 3) & 3], s[(c + 2) & 3], s[(c + 1) & 3]);
    if (r + 1 < nr)
      for (int c = 0; c < 4; ++c) s[c] = inv_mix_column(t[c]);
    else
      for (int c = 0; c < 4; ++c) s[c] = t[c];
  }
  for (int c = 0; c < 4; ++c) s[c] ^= rk[c];
  store_state(out, s);
}

}  // extern "C"
