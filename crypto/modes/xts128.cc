// XTS (IEEE 1619) for one data unit, with ciphertext stealing for a unit
// that is not a whole number of blocks; and the GB/T 17964 variant, which
// differs only in how the tweak moves from block to block.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"

using krvn::modes::BlockFn;
using krvn::modes::run_block;

namespace {

// The tweak stays in registers as the memory images of its two 8-byte
// halves: XORed into the data as they are, turned into numbers only for
// the step to the next block. Written to memory and read back each block,
// it would wait on every read for the store before it.
struct Tweak {
  uint64_t w[2];
};

inline uint64_t load_image(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store_image(unsigned char *p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// An image as a little-endian or big-endian number and back (each its own
// inverse).
inline uint64_t little(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return v;
#else
  return __builtin_bswap64(v);
#endif
}
inline uint64_t big(uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(v);
#else
  return v;
#endif
}

// Multiplication by alpha with byte 0 least significant: a shift of the
// 128-bit little-endian number, the carry out of the top folded in as 0x87
// without a branch.
void next_ieee(Tweak &t) {
  uint64_t lo = little(t.w[0]), hi = little(t.w[1]);
  const uint64_t mask = 0 - (hi >> 63);
  hi = (hi << 1) | (lo >> 63);
  lo = (lo << 1) ^ (mask & 0x87);
  t.w[0] = little(lo);
  t.w[1] = little(hi);
}

// Multiplication by x in the reflected bit order GCM uses: a right shift of
// the 128-bit big-endian number, the bit shifted out folded in as 0xE1 at
// the top.
void next_gb(Tweak &t) {
  uint64_t hi = big(t.w[0]), lo = big(t.w[1]);
  const uint64_t mask = 0 - (lo & 1);
  lo = (lo >> 1) | (hi << 63);
  hi = (hi >> 1) ^ (mask & (uint64_t{0xE1} << 56));
  t.w[0] = big(hi);
  t.w[1] = big(lo);
}

// out = block1(in XOR T) XOR T, through a work block so that any alignment
// and in-place use work.
void xex(const XTS128_CONTEXT *ctx, const BlockFn &block1, const unsigned char *in, unsigned char *out,
         const Tweak &t) {
  unsigned char w[16];
  store_image(w, load_image(in) ^ t.w[0]);
  store_image(w + 8, load_image(in + 8) ^ t.w[1]);
  block1(w, w, ctx->key1);
  store_image(out, load_image(w) ^ t.w[0]);
  store_image(out + 8, load_image(w + 8) ^ t.w[1]);
}

int xts(const XTS128_CONTEXT *ctx, const unsigned char iv[16], const unsigned char *in, unsigned char *out,
        size_t len, int enc, void (*next)(Tweak &)) {
  if (len < 16) return -1;
  const BlockFn block1(ctx->block1);
  unsigned char t0[16];
  run_block(ctx->block2, iv, t0, ctx->key2);
  Tweak t = {{load_image(t0), load_image(t0 + 8)}};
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
    Tweak t2 = t;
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
