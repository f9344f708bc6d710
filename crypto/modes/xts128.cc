// XTS (IEEE 1619) for one data unit, with ciphertext stealing for a unit
// that is not a whole number of blocks; and the GB/T 17964 variant, which
// differs only in how the tweak moves from block to block.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"

using krvn::modes::BlockFn;
using krvn::modes::run_block;
using krvn::modes::xor16;

namespace {

// Multiplication by alpha with byte 0 least significant: a shift of the
// 128-bit little-endian number, the carry out of the top folded in as 0x87
// without a branch.
void next_ieee(unsigned char t[16]) {
  uint64_t lo = krvn::load_le64(t), hi = krvn::load_le64(t + 8);
  const uint64_t mask = 0 - (hi >> 63);
  hi = (hi << 1) | (lo >> 63);
  lo = (lo << 1) ^ (mask & 0x87);
  krvn::store_le64(t, lo);
  krvn::store_le64(t + 8, hi);
}

// Multiplication by x in the reflected bit order GCM uses: a right shift of
// the 128-bit big-endian number, the bit shifted out folded in as 0xE1 at
// the top.
void next_gb(unsigned char t[16]) {
  uint64_t hi = krvn::load_be64(t), lo = krvn::load_be64(t + 8);
  const uint64_t mask = 0 - (lo & 1);
  lo = (lo >> 1) | (hi << 63);
  hi = (hi >> 1) ^ (mask & (uint64_t{0xE1} << 56));
  krvn::store_be64(t, hi);
  krvn::store_be64(t + 8, lo);
}

// out = block1(in XOR T) XOR T, through a work block so that any alignment
// and in-place use work.
void xex(const XTS128_CONTEXT *ctx, const BlockFn &block1, const unsigned char *in, unsigned char *out,
         const unsigned char t[16]) {
  unsigned char w[16];
  xor16(w, in, t);
  block1(w, w, ctx->key1);
  xor16(out, w, t);
}

int xts(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *in, unsigned char *out,
        size_t len, int enc, void (*next)(unsigned char *)) {
  if (len < 16) return -1;
  const BlockFn block1(ctx->block1);
  unsigned char t[16];
  run_block(ctx->block2, iv, t, ctx->key2);
  const size_t r = len % 16;
  if (!enc && r != 0) len -= 16;
  for (;;) {
    if (len < 16) break;
    xex(ctx, block1, in, out, t);
    in += 16;
    out += 16;
    len -= 16;
    if (len == 0 && (enc || r == 0)) return 0;
    next(t);
  }
  unsigned char w[16];
  if (enc) {
    // The last whole ciphertext block gives its head to the partial block
    // and takes the partial plaintext in exchange.
    std::memcpy(w, out - 16, 16);
    for (size_t i = 0; i < r; ++i) {
      const unsigned char p = in[i];
      out[i] = w[i];
      w[i] = p;
    }
    xex(ctx, block1, w, out - 16, t);
  } else {
    unsigned char t2[16];
    std::memcpy(t2, t, 16);
    next(t2);
    xex(ctx, block1, in, w, t2);
    for (size_t i = 0; i < r; ++i) {
      const unsigned char c = in[16 + i];
      out[16 + i] = w[i];
      w[i] = c;
    }
    xex(ctx, block1, w, out, t);
  }
  return 0;
}

}  // namespace

extern "C" {

int CRYPTO_xts128_encrypt(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *inp,
                          unsigned char *out, size_t len, int enc) {
  return xts(ctx, iv, inp, out, len, enc, next_ieee);
}

int krvn_xts128gb_encrypt(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *inp,
                          unsigned char *out, size_t len, int enc) {
  return xts(ctx, iv, inp, out, len, enc, next_gb);
}

}  // extern "C"
