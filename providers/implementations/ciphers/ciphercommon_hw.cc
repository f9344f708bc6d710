// The generic mode functions of the families' method tables: each turns
// the context's key schedule, block function and optional stream function
// into one call of the matching mode primitive, and carries the position
// in the keystream block from call to call.
#include "providers/implementations/ciphers/ciphercommon.h"

namespace {

// The largest byte count whose bit count the 1-bit primitive's length
// takes, and the piece size of the chunked families.
constexpr size_t kMaxBitChunkBytes = size_t{1} << 28;
constexpr size_t kMaxChunk = size_t{1} << 30;

// The keystream position as the primitives take it, stored back after.
template <class Run>
int with_position(PROV_CIPHER_CTX *ctx, Run run) {
  int num = static_cast<int>(ctx->position);
  run(&num);
  ctx->position = static_cast<uint32_t>(num);
  return 1;
}

// CBC and OFB: whole pieces of kMaxChunk, then the rest.
int chunked(PROV_CIPHER_HW_FN *fn, PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  while (len >= kMaxChunk) {
    fn(ctx, out, in, kMaxChunk);
    len -= kMaxChunk;
    in += kMaxChunk;
    out += kMaxChunk;
  }
  if (len > 0) fn(ctx, out, in, len);
  return 1;
}

// Full-block and 8-bit CFB: one chunk per step, the last one shortened to
// what remains.
int chunked_cfb(PROV_CIPHER_HW_FN *fn, PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in,
                size_t len) {
  size_t chunk = len < kMaxChunk ? len : kMaxChunk;
  while (len > 0 && len >= chunk) {
    fn(ctx, out, in, chunk);
    len -= chunk;
    in += chunk;
    out += chunk;
    if (len < chunk) chunk = len;
  }
  return 1;
}

}  // namespace

extern "C" {

int krvn_cipher_hw_generic_cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if (ctx->stream_fn.cbc != nullptr)
    krvn_call(ctx->stream_fn.cbc, in, out, len, ctx->key_schedule, ctx->running_iv, static_cast<int>(ctx->encrypting));
  else if (ctx->encrypting)
    CRYPTO_cbc128_encrypt(in, out, len, ctx->key_schedule, ctx->running_iv, ctx->block_fn);
  else
    CRYPTO_cbc128_decrypt(in, out, len, ctx->key_schedule, ctx->running_iv, ctx->block_fn);
  return 1;
}

int krvn_cipher_hw_generic_ecb(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  const size_t bl = ctx->block_size;
  if (len < bl) return 1;
  if (ctx->stream_fn.ecb != nullptr) {
    krvn_call(ctx->stream_fn.ecb, in, out, len, ctx->key_schedule, static_cast<int>(ctx->encrypting));
    return 1;
  }
  // A trailing partial block is left as it is.
  for (size_t i = 0; i <= len - bl; i += bl) krvn_call(ctx->block_fn, in + i, out + i, ctx->key_schedule);
  return 1;
}

int krvn_cipher_hw_generic_ofb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return with_position(ctx, [&](int *num) {
    CRYPTO_ofb128_encrypt(in, out, len, ctx->key_schedule, ctx->running_iv, num, ctx->block_fn);
  });
}

int krvn_cipher_hw_generic_cfb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return with_position(ctx, [&](int *num) {
    CRYPTO_cfb128_encrypt(in, out, len, ctx->key_schedule, ctx->running_iv, num, ctx->encrypting, ctx->block_fn);
  });
}

int krvn_cipher_hw_generic_cfb8(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return with_position(ctx, [&](int *num) {
    CRYPTO_cfb128_8_encrypt(in, out, len, ctx->key_schedule, ctx->running_iv, num, ctx->encrypting, ctx->block_fn);
  });
}

int krvn_cipher_hw_generic_cfb1(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return with_position(ctx, [&](int *num) {
    auto bits = [&](const unsigned char *i, unsigned char *o, size_t nbits) {
      CRYPTO_cfb128_1_encrypt(i, o, nbits, ctx->key_schedule, ctx->running_iv, num, ctx->encrypting, ctx->block_fn);
    };
    if (ctx->use_bits) {
      bits(in, out, len);
      return;
    }
    while (len >= kMaxBitChunkBytes) {
      bits(in, out, kMaxBitChunkBytes * 8);
      len -= kMaxBitChunkBytes;
      in += kMaxBitChunkBytes;
      out += kMaxBitChunkBytes;
    }
    if (len > 0) bits(in, out, len * 8);
  });
}

int krvn_cipher_hw_generic_ctr(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  unsigned int num = ctx->position;
  if (ctx->stream_fn.ctr != nullptr)
    CRYPTO_ctr128_encrypt_ctr32(in, out, len, ctx->key_schedule, ctx->running_iv, ctx->partial_block, &num,
                                ctx->stream_fn.ctr);
  else
    CRYPTO_ctr128_encrypt(in, out, len, ctx->key_schedule, ctx->running_iv, ctx->partial_block, &num, ctx->block_fn);
  ctx->position = num;
  return 1;
}

int krvn_cipher_hw_chunked_cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return chunked(krvn_cipher_hw_generic_cbc, ctx, out, in, len);
}

int krvn_cipher_hw_chunked_ofb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return chunked(krvn_cipher_hw_generic_ofb128, ctx, out, in, len);
}

int krvn_cipher_hw_chunked_cfb128(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return chunked_cfb(krvn_cipher_hw_generic_cfb128, ctx, out, in, len);
}

int krvn_cipher_hw_chunked_cfb8(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return chunked_cfb(krvn_cipher_hw_generic_cfb8, ctx, out, in, len);
}
}
