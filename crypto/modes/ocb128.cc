// OCB (RFC 7253) over a pair of 16-byte block functions. The table of L_i
// grows on demand, four entries at a time.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"
#include "include/korvane/crypto.h"

using krvn::modes::run_block;
using krvn::modes::xor16;

namespace {

// double(): shift left by one bit, folding the bit shifted out back in as
// 0x87 without a branch on it.
void ocb_double(const unsigned char in[16], unsigned char out[16]) {
  // The top bit becomes 0xFF or 0x00. It is taken before the loop writes anything, and each step
  // reads in[i + 1] before that byte is replaced, so in and out may be the same array.
  const unsigned char mask = static_cast<unsigned char>(0 - (in[0] >> 7));
  for (int i = 0; i < 15; ++i) out[i] = static_cast<unsigned char>((in[i] << 1) | (in[i + 1] >> 7));
  out[15] = static_cast<unsigned char>((in[15] << 1) ^ (mask & 0x87));
}

// Counts trailing zero bits, which picks the L entry for a block number: 12 is binary 1100, so
// block 12 uses L_2. n must not be zero or the loop would not end; the callers number blocks from
// 1.
unsigned int ntz(uint64_t n) {
  unsigned int r = 0;
  while ((n & 1) == 0) {
    n >>= 1;
    ++r;
  }
  return r;
}

// L_idx, growing the table as needed; null when it cannot grow.
const OCB_BLOCK *lookup_l(OCB128_CONTEXT *ctx, size_t idx) {
  // l_index is the last entry filled in, while max_l_index is the number of entries allocated.
  if (idx <= ctx->l_index) return ctx->l + idx;
  if (idx >= ctx->max_l_index) {
    // The rounding always leaves room for idx itself. From 5 entries, idx 5 gives 9 and idx 12
    // gives 13.
    const size_t max = ctx->max_l_index + ((idx - ctx->max_l_index + 4) & ~size_t{3});
    void *grown = KRVN_realloc(ctx->l, static_cast<uint32_t>(max * sizeof(OCB_BLOCK)));
    if (grown == nullptr) return nullptr;
    // The table may have moved, so a pointer from an earlier lookup must not be kept across this
    // call. The context changes only once the growth has succeeded.
    ctx->l = static_cast<OCB_BLOCK *>(grown);
    ctx->max_l_index = static_cast<uint32_t>(max);
  }
  while (ctx->l_index < idx) {
    // Each entry is the double of the one before, so the gap is filled in order and none can be
    // skipped.
    ocb_double(ctx->l[ctx->l_index].c, ctx->l[ctx->l_index + 1].c);
    ctx->l_index++;
  }
  return ctx->l + idx;
}

void encrypt_block(const OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out) {
  run_block(ctx->encrypt, in, out, ctx->keyenc);
}

// A partial block followed by 0x80 and zeros.
void pad_block(const unsigned char *in, size_t r, unsigned char out[16]) {
  std::memset(out, 0, 16);
  std::memcpy(out, in, r);
  out[r] = 0x80;
}

// Handles whole blocks through the stream function or one at a time, then a final partial block.
// Offset, checksum and block count carry over between calls, so a message may be split at
// multiples of 16 bytes. A partial block must be the last piece, because it shifts the offset by
// L_* and is not counted.
int process(OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, bool enc) {
  const uint64_t n = len / 16;
  const uint64_t total = ctx->blocks_processed + n;
  const size_t whole = static_cast<size_t>(n) * 16;
  // The stream function takes its first block number as 32 bits, so a run that would pass that
  // range uses the loop below.
  if (n != 0 && total <= 0xFFFFFFFFu && ctx->stream != nullptr) {
    // Every entry the run needs, up to L_floor(log2(total)), exists before
    // the stream function sees the table.
    size_t top = 0;
    // For total 12, t goes 12, 6, 3, 1 and top becomes 3, the entry that block 8 needs.
    for (uint64_t t = total; t > 1; t >>= 1) ++top;
    if (lookup_l(ctx, top) == nullptr) return 0;
    // The stream function must leave offset and checksum as they stand after the last block, since
    // the partial block and the tag continue from them.
    krvn_call(ctx->stream, in, out, static_cast<uint32_t>(n), enc ? ctx->keyenc : ctx->keydec,
              static_cast<uint32_t>(ctx->blocks_processed + 1), ctx->offset.c,
              static_cast<const OCB_BLOCK *>(ctx->l), ctx->checksum.c);
    in += whole;
    out += whole;
  } else {
    unsigned char tmp[16];
    for (uint64_t i = ctx->blocks_processed + 1; i <= total; ++i, in += 16, out += 16) {
      const OCB_BLOCK *l = lookup_l(ctx, ntz(i));
      if (l == nullptr) return 0;
      xor16(ctx->offset.c, ctx->offset.c, l->c);
      xor16(tmp, in, ctx->offset.c);
      if (enc) {
        // The checksum covers plaintext, so it is taken before out is written, which may overwrite
        // in. Decryption can add its block only after out holds the plaintext.
        xor16(ctx->checksum.c, ctx->checksum.c, in);
        encrypt_block(ctx, tmp, tmp);
      } else {
        run_block(ctx->decrypt, tmp, tmp, ctx->keydec);
      }
      xor16(out, tmp, ctx->offset.c);
      if (!enc) xor16(ctx->checksum.c, ctx->checksum.c, out);
    }
  }
  const size_t r = len - whole;
  if (r != 0) {
    unsigned char pad[16], block[16];
    xor16(ctx->offset.c, ctx->offset.c, ctx->l_star.c);
    // The pad comes from the encrypt function in both directions, since a partial block is only
    // XORed with it.
    encrypt_block(ctx, ctx->offset.c, pad);
    if (enc) {
      // Padding copies the plaintext before the XOR below can overwrite it in place.
      pad_block(in, r, block);
      xor16(ctx->checksum.c, ctx->checksum.c, block);
      krvn::modes::xor_bytes(out, in, pad, r);
    } else {
      krvn::modes::xor_bytes(out, in, pad, r);
      pad_block(out, r, block);
      xor16(ctx->checksum.c, ctx->checksum.c, block);
    }
  }
  ctx->blocks_processed = total;
  return 1;
}

}  // namespace

extern "C" {

// Both key pointers are stored, not copied, so the keys must outlive the context. Returns 0 if the
// table cannot be allocated.
int CRYPTO_ocb128_init(OCB128_CONTEXT *ctx, const void *keyenc, const void *keydec, block128_f encrypt,
                       block128_f decrypt, ocb128_f stream) {
  std::memset(ctx, 0, sizeof(*ctx));
  ctx->l_index = 0;
  ctx->max_l_index = 5;
  ctx->l = static_cast<OCB_BLOCK *>(KRVN_malloc(static_cast<uint32_t>(ctx->max_l_index * sizeof(OCB_BLOCK))));
  if (ctx->l == nullptr) return 0;
  ctx->encrypt = encrypt;
  ctx->decrypt = decrypt;
  ctx->stream = stream;
  ctx->keyenc = keyenc;
  ctx->keydec = keydec;
  // l_star is zero from the memset, so this makes L_* = E(0). It needs encrypt and keyenc to be
  // set first. Doubling then gives L_$, L_0 and on to L_4, enough for 31 blocks; block 32 is the
  // first to need L_5.
  encrypt_block(ctx, ctx->l_star.c, ctx->l_star.c);
  ocb_double(ctx->l_star.c, ctx->l_dollar.c);
  ocb_double(ctx->l_dollar.c, ctx->l[0].c);
  for (int i = 1; i < 5; ++i) ocb_double(ctx->l[i - 1].c, ctx->l[i].c);
  ctx->l_index = 4;
  return 1;
}

OCB128_CONTEXT *CRYPTO_ocb128_new(const void *keyenc, const void *keydec, block128_f encrypt, block128_f decrypt,
                                  ocb128_f stream) {
  OCB128_CONTEXT *ctx = static_cast<OCB128_CONTEXT *>(KRVN_malloc(sizeof(OCB128_CONTEXT)));
  if (ctx == nullptr) return nullptr;
  if (!CRYPTO_ocb128_init(ctx, keyenc, keydec, encrypt, decrypt, stream)) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

// The structure is copied whole, then dest gets its own table, so growing one context cannot move
// the other's. If that allocation fails, dest->l is null rather than shared. A null key argument
// keeps the key pointer of src.
int CRYPTO_ocb128_copy_ctx(OCB128_CONTEXT *dest, OCB128_CONTEXT *src, const void *keyenc, const void *keydec) {
  std::memcpy(dest, src, sizeof(*dest));
  if (keyenc != nullptr) dest->keyenc = keyenc;
  if (keydec != nullptr) dest->keydec = keydec;
  if (src->l != nullptr) {
    dest->l = static_cast<OCB_BLOCK *>(KRVN_malloc(static_cast<uint32_t>(src->max_l_index * sizeof(OCB_BLOCK))));
    if (dest->l == nullptr) return 0;
    // Only the l_index + 1 filled entries are copied; the rest of the allocation is unused until
    // lookup_l fills it.
    std::memcpy(dest->l, src->l, (src->l_index + 1) * sizeof(OCB_BLOCK));
  }
  return 1;
}

// Starts a message: every running value is reset, while the L table stays because it depends only
// on the key. Returns -1 for a nonce outside 1 to 15 bytes or a tag outside 1 to 16.
int CRYPTO_ocb128_setiv(OCB128_CONTEXT *ctx, const unsigned char *iv, size_t len, size_t taglen) {
  if (len < 1 || len > 15 || taglen < 1 || taglen > 16) return -1;
  ctx->blocks_hashed = 0;
  ctx->blocks_processed = 0;
  std::memset(ctx->offset_aad.c, 0, 16);
  std::memset(ctx->sum.c, 0, 16);
  std::memset(ctx->offset.c, 0, 16);
  std::memset(ctx->checksum.c, 0, 16);

  unsigned char nonce[16] = {0};
  // The tag length in bits, modulo 128, fills the top seven bits: 12 bytes give 0xC0 and 16 give
  // 0. The tag length thus affects the whole result, not just where the tag is cut.
  nonce[0] = static_cast<unsigned char>(((taglen * 8) % 128) << 1);
  std::memcpy(nonce + 16 - len, iv, len);
  // A single 1 bit marks where the right-aligned nonce begins. With 15 bytes it shares nonce[0]
  // with the tag length, whose shift left bit 0 free.
  nonce[15 - len] |= 1;
  const unsigned int bottom = nonce[15] & 0x3F;
  nonce[15] &= 0xC0;
  unsigned char stretch[25];
  encrypt_block(ctx, nonce, stretch);
  // Eight more bytes extend the block to 192 bits, enough to take 128 bits from any start between
  // 0 and 63.
  for (int i = 0; i < 8; ++i) stretch[16 + i] = static_cast<unsigned char>(stretch[i] ^ stretch[i + 1]);
  stretch[24] = 0;
  const unsigned int byte = bottom / 8, bit = bottom % 8;
  for (unsigned int i = 0; i < 16; ++i) {
    // The starting offset is the 128 bits of stretch that begin at bit bottom. For bottom 21, byte
    // is 2 and bit is 5, so offset[0] is stretch[2] << 5 joined with stretch[3] >> 3.
    unsigned int v = static_cast<unsigned int>(stretch[byte + i]) << bit;
    if (bit != 0) v |= stretch[byte + i + 1] >> (8 - bit);
    ctx->offset.c[i] = static_cast<unsigned char>(v);
  }
  return 1;
}

// AAD has its own offset, sum and block count, so it may come before, after or between text calls.
// As with text, only the last piece may have a length that is not a multiple of 16.
int CRYPTO_ocb128_aad(OCB128_CONTEXT *ctx, const unsigned char *aad, size_t len) {
  const uint64_t n = len / 16;
  unsigned char tmp[16];
  for (uint64_t i = ctx->blocks_hashed + 1; i <= ctx->blocks_hashed + n; ++i, aad += 16) {
    const OCB_BLOCK *l = lookup_l(ctx, ntz(i));
    if (l == nullptr) return 0;
    xor16(ctx->offset_aad.c, ctx->offset_aad.c, l->c);
    xor16(tmp, aad, ctx->offset_aad.c);
    encrypt_block(ctx, tmp, tmp);
    xor16(ctx->sum.c, ctx->sum.c, tmp);
  }
  const size_t r = len % 16;
  if (r != 0) {
    xor16(ctx->offset_aad.c, ctx->offset_aad.c, ctx->l_star.c);
    pad_block(aad, r, tmp);
    xor16(tmp, tmp, ctx->offset_aad.c);
    encrypt_block(ctx, tmp, tmp);
    xor16(ctx->sum.c, ctx->sum.c, tmp);
  }
  // Updated after the loop, whose bound reads blocks_hashed on every pass.
  ctx->blocks_hashed += n;
  return 1;
}

int CRYPTO_ocb128_encrypt(OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  return process(ctx, in, out, len, true);
}

int CRYPTO_ocb128_decrypt(OCB128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  return process(ctx, in, out, len, false);
}

// Works on a local copy and leaves the context unchanged. Writing returns 1, while checking
// returns the comparison result, where 0 means a match; a bad length gives -1.
int ocb_finish(OCB128_CONTEXT *ctx, unsigned char *tag, size_t len, int write) {
  if (len < 1 || len > 16) return -1;
  unsigned char t[16];
  xor16(t, ctx->checksum.c, ctx->offset.c);
  xor16(t, t, ctx->l_dollar.c);
  encrypt_block(ctx, t, t);
  xor16(t, t, ctx->sum.c);
  if (write) {
    std::memcpy(tag, t, len);
    return 1;
  }
  return CRYPTO_memcmp(t, tag, len);
}

int CRYPTO_ocb128_finish(OCB128_CONTEXT *ctx, const unsigned char *tag, size_t len) {
  // The cast is sound because with write 0 the tag is only read.
  return ocb_finish(ctx, const_cast<unsigned char *>(tag), len, 0);
}

int CRYPTO_ocb128_tag(OCB128_CONTEXT *ctx, unsigned char *tag, size_t len) { return ocb_finish(ctx, tag, len, 1); }

void CRYPTO_ocb128_cleanup(OCB128_CONTEXT *ctx) {
  if (ctx == nullptr) return;
  // The table goes first, since the wipe below destroys its pointer and size. The context
  // structure itself is not freed here.
  KRVN_clear_free(ctx->l, static_cast<uint32_t>(ctx->max_l_index * sizeof(OCB_BLOCK)));
  KORVANE_cleanse(ctx, sizeof(*ctx));
}

}  // extern "C"
