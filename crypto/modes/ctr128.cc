// CTR with a 128-bit counter over a block function, and with a 32-bit
// counter over a caller's stream function that is handed every whole block
// up to the next wrap of the counter in one call.
#include "crypto/modes/modes_local.h"

namespace {

// Increments the first n bytes of p as one big-endian number, wrapping.
void increment_be(unsigned char *p, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (++p[i] != 0) return;
  }
}

}  // namespace

extern "C" {

void CRYPTO_ctr128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num,
                           block128_f block) {
  unsigned int n = *num & 15;  // never past the keystream block
  while (n != 0 && len != 0) {
    *out++ = static_cast<unsigned char>(*in++ ^ ecount_buf[n]);
    --len;
    n = (n + 1) & 15;
  }
  if (len == 0) {
    *num = n;
    return;
  }
  const krvn::modes::BlockFn run(block);
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    run(ivec, ecount_buf, key);
    krvn::modes::increment_be128(ivec);
    krvn::modes::xor16(out, in, ecount_buf);
  }
  if (len != 0) {
    run(ivec, ecount_buf, key);
    krvn::modes::increment_be128(ivec);
    for (; n < len; ++n) out[n] = static_cast<unsigned char>(in[n] ^ ecount_buf[n]);
  }
  *num = n;
}

void CRYPTO_ctr128_encrypt_ctr32(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                                 unsigned char ivec[16], unsigned char ecount_buf[16], unsigned int *num,
                                 ctr128_f ctr) {
  unsigned int n = *num & 15;  // never past the keystream block
  while (n != 0 && len != 0) {
    *out++ = static_cast<unsigned char>(*in++ ^ ecount_buf[n]);
    --len;
    n = (n + 1) & 15;
  }
  uint32_t c = krvn::load_be32(ivec + 12);
  while (len >= 16) {
    size_t whole = len / 16;
    // The stream function counts in 32 bits only; never hand it more blocks
    // than its count can carry.
    uint32_t blocks = whole > 0x80000000u ? 0x80000000u : static_cast<uint32_t>(whole);
    c += blocks;
    if (c < blocks) {
      blocks -= c;
      c = 0;
    }
    krvn_call(ctr, in, out, blocks, key, static_cast<const unsigned char *>(ivec));
    krvn::store_be32(ivec + 12, c);
    if (c == 0) increment_be(ivec, 12);
    const size_t done = static_cast<size_t>(blocks) * 16;
    in += done;
    out += done;
    len -= done;
  }
  if (len != 0) {
    for (int i = 0; i < 16; ++i) ecount_buf[i] = 0;
    krvn_call(ctr, static_cast<const unsigned char *>(ecount_buf), ecount_buf, uint32_t{1}, key,
              static_cast<const unsigned char *>(ivec));
    ++c;
    krvn::store_be32(ivec + 12, c);
    if (c == 0) increment_be(ivec, 12);
    while (len--) {
      out[n] = static_cast<unsigned char>(in[n] ^ ecount_buf[n]);
      ++n;
    }
  }
  *num = n;
}

}  // extern "C"
