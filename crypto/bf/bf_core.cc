// Blowfish: the key schedule and the encryption and decryption of one
// two-word block.
#include "crypto/bf/bf_local.h"

namespace {

constexpr int kMaxKeyBytes = 4 * (BF_ROUNDS + 2);
constexpr unsigned char kEmptyKey[1] = {0};

inline uint32_t f(const BF_KEY *k, uint32_t x) {
  const uint32_t *s = k->S;
  return ((s[x >> 24] + s[256 + ((x >> 16) & 255)]) ^ s[512 + ((x >> 8) & 255)]) + s[768 + (x & 255)];
}

}  // namespace

extern "C" {

const char *BF_options(void) { return "blowfish(ptr)"; }

void BF_encrypt(uint32_t *data, const BF_KEY *key) {
  const uint32_t *p = key->P;
  uint32_t l = data[0], r = data[1];
  for (int i = 0; i < BF_ROUNDS; i += 2) {
    l ^= p[i];
    r ^= f(key, l);
    r ^= p[i + 1];
    l ^= f(key, r);
  }
  data[0] = r ^ p[BF_ROUNDS + 1];
  data[1] = l ^ p[BF_ROUNDS];
}

void BF_decrypt(uint32_t *data, const BF_KEY *key) {
  const uint32_t *p = key->P;
  uint32_t l = data[0], r = data[1];
  for (int i = BF_ROUNDS + 1; i > 1; i -= 2) {
    l ^= p[i];
    r ^= f(key, l);
    r ^= p[i - 1];
    l ^= f(key, r);
  }
  data[0] = r ^ p[0];
  data[1] = l ^ p[1];
}

// The key bytes are taken cyclically, also across a word; an empty key
// stands for one zero byte.
void BF_set_key(BF_KEY *key, int len, const unsigned char *data) {
  *key = krvn::bf::kInitialKey;
  if (len > kMaxKeyBytes) len = kMaxKeyBytes;
  if (len < 1) {
    // Without a key byte the caller's buffer may hold none to read.
    len = 1;
    data = kEmptyKey;
  }
  int at = 0;
  for (int i = 0; i < BF_ROUNDS + 2; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) {
      w = (w << 8) | data[at];
      if (++at == len) at = 0;
    }
    key->P[i] ^= w;
  }
  uint32_t blk[2] = {0, 0};
  for (int i = 0; i < BF_ROUNDS + 2; i += 2) {
    BF_encrypt(blk, key);
    key->P[i] = blk[0];
    key->P[i + 1] = blk[1];
  }
  for (int i = 0; i < 4 * 256; i += 2) {
    BF_encrypt(blk, key);
    key->S[i] = blk[0];
    key->S[i + 1] = blk[1];
  }
}

}  // extern "C"
