// CCM (SP 800-38C, RFC 3610) over any 16-byte block function: the CBC-MAC
// over B0, the encoded AAD and the text, and counter mode with the counter
// in the last L bytes of the formatted block.
#include <cstring>

#include "crypto/modes/modes_local.h"

using krvn::modes::BlockFn;
using krvn::modes::xor16;

namespace {

// Encrypts or decrypts a message and computes its tag, using a context that holds the formatted
// nonce block, the running MAC and a count of block calls. The order is init, setiv, aad if there
// is any, one text call, then tag. The nonce block first describes the message for the MAC; the
// text call turns it into the counter block and finally restores the flags byte that tag reads.
// All text entries go through run, where a caller's stream function can take over the whole
// blocks. Decryption computes the tag too, but comparing it is left to the caller.
constexpr uint64_t kMaxBlocks = uint64_t{1} << 61;

// Bytes 8..15 of the counter block as one 64-bit big-endian number.
void add_counter(unsigned char nonce[16], uint64_t n) {
  krvn::store_be64(nonce + 8, krvn::load_be64(nonce + 8) + n);
}

// Steps shared by all four text functions: B0 when there was no AAD, the
// switch to the counter format, and the length check. Returns the saved
// flags byte, or -1.
int begin_text(CCM128_CONTEXT *ctx, const BlockFn &encrypt, size_t len) {
  const unsigned char flags0 = ctx->nonce[0];
  // Bit 0x40 means that CRYPTO_ccm128_aad has already encrypted B0; doing it again would overwrite
  // the MAC of the AAD.
  if ((flags0 & 0x40) == 0) {
    encrypt(ctx->nonce, ctx->cmac, ctx->key);
    ctx->blocks++;
  }
  const unsigned int L = (flags0 & 7u) + 1;
  ctx->nonce[0] = static_cast<unsigned char>(L - 1);
  uint64_t mlen = 0;
  // The announced length is read back from the last L bytes as they are cleared for the counter.
  // With L = 2, bytes 0x01 0x2C give 300.
  for (unsigned int i = 16 - L; i < 16; ++i) {
    mlen = (mlen << 8) | ctx->nonce[i];
    ctx->nonce[i] = 0;
  }
  // Text starts at counter 1, because counter 0 is kept for the tag mask.
  ctx->nonce[15] = 1;
  // On a mismatch the flags byte has already lost the tag length, so the context must go through
  // init and setiv again.
  if (mlen != len) return -1;
  return flags0;
}

int count_blocks(CCM128_CONTEXT *ctx, size_t len) {
  // Counts two block calls for each started text block and one for the tag mask: 16 bytes give 31
  // / 8 = 3, and 17 bytes give 4 | 1 = 5.
  ctx->blocks += ((static_cast<uint64_t>(len) + 15) / 8) | 1;
  return ctx->blocks > kMaxBlocks ? -2 : 0;
}

// The tag mask: cmac ^= E(A0).
void end_text(CCM128_CONTEXT *ctx, const BlockFn &encrypt, unsigned char flags0) {
  const unsigned int L = (flags0 & 7u) + 1;
  for (unsigned int i = 16 - L; i < 16; ++i) ctx->nonce[i] = 0;
  unsigned char s0[16];
  encrypt(ctx->nonce, s0, ctx->key);
  xor16(ctx->cmac, ctx->cmac, s0);
  // CRYPTO_ccm128_tag reads the tag length from these flags.
  ctx->nonce[0] = flags0;
}

// The keystream block comes first: it does not depend on the CBC-MAC chain,
// so the processor can work on both block encryptions at once.
void encrypt_blocks(CCM128_CONTEXT *ctx, const BlockFn &encrypt, const unsigned char *in, unsigned char *out,
                    size_t len) {
  unsigned char ks[16];
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    encrypt(ctx->nonce, ks, ctx->key);
    add_counter(ctx->nonce, 1);
    // The MAC takes the plaintext before out is written, so in and out may be the same buffer.
    xor16(ctx->cmac, ctx->cmac, in);
    encrypt(ctx->cmac, ctx->cmac, ctx->key);
    xor16(out, in, ks);
  }
}

void decrypt_blocks(CCM128_CONTEXT *ctx, const BlockFn &encrypt, const unsigned char *in, unsigned char *out,
                    size_t len) {
  unsigned char ks[16];
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    encrypt(ctx->nonce, ks, ctx->key);
    add_counter(ctx->nonce, 1);
    xor16(out, in, ks);
    // The MAC covers plaintext, which exists here only after the XOR above.
    xor16(ctx->cmac, ctx->cmac, out);
    encrypt(ctx->cmac, ctx->cmac, ctx->key);
  }
}

void partial_block(CCM128_CONTEXT *ctx, const BlockFn &encrypt, const unsigned char *in, unsigned char *out,
                   size_t r, bool enc) {
  if (r == 0) return;
  unsigned char ks[16];
  encrypt(ctx->nonce, ks, ctx->key);
  // Only r bytes enter the MAC block, which equals padding the text with zeros. Encryption must
  // read them before out is written, decryption after.
  if (enc) krvn::modes::xor_bytes(ctx->cmac, ctx->cmac, in, r);
  krvn::modes::xor_bytes(out, in, ks, r);
  if (!enc) krvn::modes::xor_bytes(ctx->cmac, ctx->cmac, out, r);
  encrypt(ctx->cmac, ctx->cmac, ctx->key);
}

int run(CCM128_CONTEXT *ctx, const unsigned char *in, unsigned char *out, size_t len, bool enc, ccm128_f stream) {
  const BlockFn encrypt(ctx->block);
  const int flags0 = begin_text(ctx, encrypt, len);
  if (flags0 < 0) return -1;
  // Checked before any text is processed, so a refused encryption writes nothing to out.
  if (enc && count_blocks(ctx, len) != 0) return -2;
  const size_t whole = len & ~size_t{15};
  if (stream != nullptr) {
    if (whole != 0) {
      krvn_call(stream, in, out, static_cast<uint32_t>(whole / 16), ctx->key,
                static_cast<const unsigned char *>(ctx->nonce), ctx->cmac);
      // The stream function gets the counter block as const, so the counter is moved on here for
      // the partial block. For 40 bytes it goes from 1 to 3. Without a tail, end_text clears it
      // anyway.
      if (whole != len) add_counter(ctx->nonce, whole / 16);
    }
  } else if (enc) {
    encrypt_blocks(ctx, encrypt, in, out, whole);
  } else {
    decrypt_blocks(ctx, encrypt, in, out, whole);
  }
  partial_block(ctx, encrypt, in + whole, out + whole, len - whole, enc);
  end_text(ctx, encrypt, static_cast<unsigned char>(flags0));
  return 0;
}

}  // namespace

extern "C" {

void CRYPTO_ccm128_init(CCM128_CONTEXT *ctx, unsigned int M, unsigned int L, const void *key, block128_f block) {
  std::memset(ctx->nonce, 0, sizeof(ctx->nonce));
  // Packs L - 1 into bits 0 to 2 and (M - 2) / 2 into bits 3 to 5: M = 8 and L = 3 give 0x1A.
  ctx->nonce[0] = static_cast<unsigned char>(((L - 1) & 7) | ((((M - 2) / 2) & 7) << 3));
  ctx->blocks = 0;
  ctx->block = block;
  ctx->key = key;
}

int CRYPTO_ccm128_setiv(CCM128_CONTEXT *ctx, const unsigned char *nonce, size_t nlen, size_t mlen) {
  const unsigned int L = (ctx->nonce[0] & 7u) + 1;
  // Exactly 15 - L nonce bytes are used; a longer nonce is cut to that.
  if (nlen < 15 - L) return -1;
  // Clears the AAD mark of an earlier message, so that the next one starts its MAC from its own
  // B0.
  ctx->nonce[0] &= static_cast<unsigned char>(~0x40);
  std::memset(ctx->nonce + 8, 0, 8);
  krvn::store_be32(ctx->nonce + 12, static_cast<uint32_t>(mlen));
  // Copied after the length, since for L below 4 the nonce covers the top length bytes. A length
  // too big for L is thus cut short and fails the check in begin_text.
  std::memcpy(ctx->nonce + 1, nonce, 15 - L);
  return 0;
}

void CRYPTO_ccm128_aad(CCM128_CONTEXT *ctx, const unsigned char *aad, size_t alen) {
  if (alen == 0) return;
  const BlockFn encrypt(ctx->block);
  // Must be set before the encryption, as the flag is part of B0.
  ctx->nonce[0] |= 0x40;
  encrypt(ctx->nonce, ctx->cmac, ctx->key);
  ctx->blocks++;
  size_t i;
  // Short lengths take two bytes, longer ones the 0xFF 0xFE mark and four bytes. With alen = 20,
  // the first block takes 14 bytes and the tail 6.
  if (alen < 0xFF00) {
    ctx->cmac[0] ^= static_cast<unsigned char>(alen >> 8);
    ctx->cmac[1] ^= static_cast<unsigned char>(alen);
    i = 2;
  } else {
    unsigned char enc[6] = {0xFF, 0xFE, 0, 0, 0, 0};
    krvn::store_be32(enc + 2, static_cast<uint32_t>(alen));
    krvn::modes::xor_bytes(ctx->cmac, ctx->cmac, enc, 6);
    i = 6;
  }
  // The first block after the length encoding, then whole blocks by words.
  for (; i < 16 && alen != 0; ++i, --alen) ctx->cmac[i] ^= *aad++;
  encrypt(ctx->cmac, ctx->cmac, ctx->key);
  ctx->blocks++;
  for (; alen >= 16; alen -= 16, aad += 16) {
    xor16(ctx->cmac, ctx->cmac, aad);
    encrypt(ctx->cmac, ctx->cmac, ctx->key);
    ctx->blocks++;
  }
  if (alen != 0) {
    krvn::modes::xor_bytes(ctx->cmac, ctx->cmac, aad, alen);
    encrypt(ctx->cmac, ctx->cmac, ctx->key);
    ctx->blocks++;
  }
}

int CRYPTO_ccm128_encrypt(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len) {
  return run(ctx, inp, out, len, true, nullptr);
}

int CRYPTO_ccm128_decrypt(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len) {
  return run(ctx, inp, out, len, false, nullptr);
}

int CRYPTO_ccm128_encrypt_ccm64(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len,
                                ccm128_f stream) {
  return run(ctx, inp, out, len, true, stream);
}

int CRYPTO_ccm128_decrypt_ccm64(CCM128_CONTEXT *ctx, const unsigned char *inp, unsigned char *out, size_t len,
                                ccm128_f stream) {
  return run(ctx, inp, out, len, false, stream);
}

size_t CRYPTO_ccm128_tag(CCM128_CONTEXT *ctx, unsigned char *tag, size_t len) {
  // Undoes the packing in init: 0x1A gives 2 * 3 + 2 = 8. Another len copies nothing and returns
  // 0.
  const size_t M = 2 * ((ctx->nonce[0] >> 3) & 7u) + 2;
  if (len != M) return 0;
  std::memcpy(tag, ctx->cmac, M);
  return M;
}

}  // extern "C"
