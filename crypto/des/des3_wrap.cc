// The RFC 3217 triple-DES key wrap. The check value is compared in
// constant time, and an unwrap that fails leaves nothing of the key.
#include "include/internal/des3_wrap.h"

#include <cstring>

#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/sha.h"

namespace {

// Starts the outer CBC pass; wrap and unwrap must use the same bytes.
constexpr unsigned char kWrapIv[8] = {0x4a, 0xdd, 0xa2, 0x2c, 0x79, 0xe8, 0x21, 0x05};

struct Ede3 {
  const DES_key_schedule *ks1, *ks2, *ks3;
  // CBC over whole blocks; iv carries the chain.
  void cbc(unsigned char *out, const unsigned char *in, size_t len, unsigned char iv[8], int enc) const {
    // The length is narrowed to 32 bits, so callers must keep it within int32_t.
    DES_ede3_cbc_encrypt(in, out, static_cast<int32_t>(len), ks1, ks2, ks3, reinterpret_cast<DES_cblock *>(iv), enc);
  }
};

}  // namespace

// Needs n to be a multiple of 8 and n + 16 bytes at out: IV, key, check value. A 24-byte key gives
// 40 bytes.
int krvn_des3_wrap(const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3,
                   const unsigned char random_iv[8], unsigned char *out, const unsigned char *in, size_t n) {
  const Ede3 c{ks1, ks2, ks3};
  unsigned char sha[SHA_DIGEST_LENGTH], iv[8];
  // The key moves first, and by memmove, so in may equal out; writing the IV earlier would
  // overwrite it.
  std::memmove(out + 8, in, n);
  if (SHA1(out + 8, n, sha) == nullptr) return 0;
  std::memcpy(out + 8 + n, sha, 8);
  KORVANE_cleanse(sha, sizeof(sha));
  std::memcpy(out, random_iv, 8);
  // A separate copy, because the chain overwrites iv while the one in out must stay intact for the
  // outer pass.
  std::memcpy(iv, random_iv, 8);
  c.cbc(out + 8, out + 8, n + 8, iv, DES_ENCRYPT);
  BUF_reverse(out, nullptr, n + 16);
  std::memcpy(iv, kWrapIv, 8);
  c.cbc(out, out, n + 16, iv, DES_ENCRYPT);
  KORVANE_cleanse(iv, sizeof(iv));
  return 1;
}

// n must be a multiple of 8 and at least 16, or keylen wraps around. out receives n - 16 bytes.
int krvn_des3_unwrap(const DES_key_schedule *ks1, const DES_key_schedule *ks2, const DES_key_schedule *ks3,
                     unsigned char *out, const unsigned char *in, size_t n) {
  const Ede3 c{ks1, ks2, ks3};
  const size_t keylen = n - 16;
  unsigned char icv[8], iv[8], last[8], sha[SHA_DIGEST_LENGTH];
  std::memcpy(iv, kWrapIv, 8);
  // The outer pass is undone in three calls sharing iv, so out need only hold the key; the end
  // blocks go to icv and last.
  c.cbc(icv, in, 8, iv, DES_DECRYPT);
  const unsigned char *body = in + 8, *tail = in + n - 8;
  // In place, the remaining blocks shift down by 8 so that input and output coincide.
  if (in == out) {
    std::memmove(out, out + 8, n - 8);
    body = out;
    tail = out + keylen;
  }
  c.cbc(out, body, keylen, iv, DES_DECRYPT);
  c.cbc(last, tail, 8, iv, DES_DECRYPT);
  BUF_reverse(icv, nullptr, 8);
  BUF_reverse(out, nullptr, keylen);
  // Reversing the whole buffer swaps its ends: the last block becomes the inner IV, the first the
  // encrypted check value.
  BUF_reverse(iv, last, 8);
  c.cbc(out, out, keylen, iv, DES_DECRYPT);
  c.cbc(icv, icv, 8, iv, DES_DECRYPT);
  const bool ok = SHA1(out, keylen, sha) != nullptr && CRYPTO_memcmp(sha, icv, 8) == 0;
  KORVANE_cleanse(icv, sizeof(icv));
  KORVANE_cleanse(iv, sizeof(iv));
  KORVANE_cleanse(last, sizeof(last));
  KORVANE_cleanse(sha, sizeof(sha));
  if (!ok) KORVANE_cleanse(out, keylen);
  return ok ? 1 : 0;
}
