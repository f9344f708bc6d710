// Key wrap over a 128-bit block cipher: RFC 3394 for whole 8-byte blocks and
// the padded form of RFC 5649. Integrity values are checked in constant
// time, and an output that fails its check is wiped.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto.h"

using krvn::modes::run_block;

namespace {

// Wraps key data by carrying an 8-byte integrity value through the 8-byte blocks in six passes,
// and unwraps by running the same steps backwards. The cipher arrives as a callback with its key,
// so the caller must pass the encrypting direction to wrap and the decrypting one to unwrap. The
// padded wrap puts the true length into the integrity value, fills with zeros and hands over to
// the plain wrap, except for data of at most 8 bytes. Both checking unwraps build on the raw one,
// which reports the recovered value without judging it. A return of 0 means failure; otherwise it
// is the output length.
constexpr unsigned char kDefaultIv[8] = {0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6};
constexpr unsigned char kDefaultAiv[4] = {0xA6, 0x59, 0x59, 0xA6};
constexpr unsigned char kZeros[8] = {0};
constexpr size_t kMaxData = size_t{1} << 31;

// t is below 2^32 for every accepted length, so only A's last four bytes
// take part.
void xor_step(unsigned char a[8], size_t t) {
  // Byte 7 is the least significant: t = 0x123 puts 0x23 into a[7] and 0x01 into a[6].
  a[7] ^= static_cast<unsigned char>(t);
  if (t > 0xFF) {
    a[6] ^= static_cast<unsigned char>(t >> 8);
    a[5] ^= static_cast<unsigned char>(t >> 16);
    a[4] ^= static_cast<unsigned char>(t >> 24);
  }
}

}  // namespace

extern "C" {

size_t CRYPTO_128_wrap(void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                       size_t inlen, block128_f block) {
  if ((inlen & 7) != 0 || inlen < 16 || inlen > kMaxData) return 0;
  // The data goes to its final place first, so in may overlap out; the passes then work in place
  // and out[0..7] is filled last.
  std::memmove(out + 8, in, inlen);
  unsigned char b[16];
  std::memcpy(b, iv != nullptr ? iv : kDefaultIv, 8);
  const size_t n = inlen / 8;
  size_t t = 1;
  for (int j = 0; j < 6; ++j) {
    unsigned char *r = out + 8;
    for (size_t i = 0; i < n; ++i, ++t, r += 8) {
      std::memcpy(b + 8, r, 8);
      run_block(block, b, b, key);
      xor_step(b, t);
      std::memcpy(r, b + 8, 8);
    }
  }
  std::memcpy(out, b, 8);
  return inlen + 8;
}

size_t crypto_128_unwrap_raw(void *key, unsigned char iv[8], unsigned char *out, const unsigned char *in,
                             size_t inlen, block128_f block) {
  if (inlen < 8) return 0;
  const size_t m = inlen - 8;
  if ((m & 7) != 0 || m < 16 || m > kMaxData) return 0;
  unsigned char b[16];
  // Read before the move below, which overwrites these bytes when out and in are the same buffer.
  std::memcpy(b, in, 8);
  std::memmove(out, in + 8, m);
  const size_t n = m / 8;
  // Starts at the wrap's last step: with n = 2 the wrap counted 1 to 12, so this counts 12 to 1,
  // from the last block to the first, undoing the XOR before the cipher call.
  size_t t = 6 * n;
  for (int j = 0; j < 6; ++j) {
    unsigned char *r = out + m - 8;
    for (size_t i = n; i > 0; --i, --t, r -= 8) {
      xor_step(b, t);
      std::memcpy(b + 8, r, 8);
      run_block(block, b, b, key);
      std::memcpy(r, b + 8, 8);
    }
  }
  std::memcpy(iv, b, 8);
  KORVANE_cleanse(b, sizeof(b));
  return m;
}

size_t CRYPTO_128_unwrap(void *key, const unsigned char *iv, unsigned char *out, const unsigned char *in,
                         size_t inlen, block128_f block) {
  unsigned char a[8];
  const size_t m = crypto_128_unwrap_raw(key, a, out, in, inlen, block);
  if (m == 0) return 0;
  if (CRYPTO_memcmp(a, iv != nullptr ? iv : kDefaultIv, 8) != 0) {
    KORVANE_cleanse(out, m);
    return 0;
  }
  return m;
}

size_t CRYPTO_128_wrap_pad(void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in,
                           size_t inlen, block128_f block) {
  if (inlen == 0 || inlen >= kMaxData) return 0;
  unsigned char aiv[8];
  std::memcpy(aiv, icv != nullptr ? icv : kDefaultAiv, 4);
  krvn::store_be32(aiv + 4, static_cast<uint32_t>(inlen));
  const size_t padded = (inlen + 7) & ~size_t{7};
  // One block is below the 16-byte minimum of the six-pass wrap, so value and data are encrypted
  // together in a single call.
  if (padded == 8) {
    unsigned char b[16] = {0};
    std::memcpy(b, aiv, 8);
    std::memcpy(b + 8, in, inlen);
    run_block(block, b, out, key);
    KORVANE_cleanse(b, sizeof(b));
    return 16;
  }
  std::memmove(out, in, inlen);
  std::memset(out + inlen, 0, padded - inlen);
  return CRYPTO_128_wrap(key, aiv, out, out, padded, block);
}

size_t CRYPTO_128_unwrap_pad(void *key, const unsigned char *icv, unsigned char *out, const unsigned char *in,
                             size_t inlen, block128_f block) {
  if ((inlen & 7) != 0 || inlen < 16 || inlen >= kMaxData) return 0;
  const size_t n = inlen / 8 - 1;
  unsigned char aiv[8];
  size_t padded;
  if (inlen == 16) {
    unsigned char b[16];
    run_block(block, in, b, key);
    std::memcpy(aiv, b, 8);
    std::memcpy(out, b + 8, 8);
    KORVANE_cleanse(b, sizeof(b));
    padded = 8;
  } else {
    padded = inlen - 8;
    if (crypto_128_unwrap_raw(key, aiv, out, in, inlen, block) != padded) {
      KORVANE_cleanse(out, padded);
      return 0;
    }
  }
  bool ok = CRYPTO_memcmp(aiv, icv != nullptr ? icv : kDefaultAiv, 4) == 0;
  const size_t p = krvn::load_be32(aiv + 4);
  // The length must fall in the last block: 20 bytes were padded to 24, so n = 3 and only 17 to 24
  // pass.
  ok = ok && 8 * (n - 1) < p && p <= 8 * n;
  if (ok) {
    // Reached only with p in range, so at most 7 padding bytes are compared and kZeros is long
    // enough.
    ok = CRYPTO_memcmp(out + p, kZeros, padded - p) == 0;
  }
  KORVANE_cleanse(aiv, sizeof(aiv));
  if (!ok) {
    KORVANE_cleanse(out, padded);
    return 0;
  }
  return p;
}

}  // extern "C"
