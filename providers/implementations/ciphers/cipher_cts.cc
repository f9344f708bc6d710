// Ciphertext stealing for the frame's CBC contexts. The stealing itself is
// the mode core's (the CS1 layout and the CS3 layout, which always swaps
// the last two blocks); a message of whole blocks that a layout leaves
// unswapped is the context's own CBC run. Either way the chaining value
// left behind is the last full ciphertext block.
#include "providers/implementations/ciphers/cipher_cts.h"

#include "include/internal/err.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/proverr.h"

namespace {

constexpr size_t kBlock = 16;

struct Layout {
  unsigned int id;
  const char *name;
};
constexpr Layout kLayouts[] = {{KRVN_CTS_CS1, "CS1"}, {KRVN_CTS_CS2, "CS2"}, {KRVN_CTS_CS3, "CS3"}};

size_t plain_cbc(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  return krvn_call(ctx->hw->cipher, ctx, out, in, len) != 0 ? len : 0;
}

// The CS1 layout: the partial block in place.
size_t cs1(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if (len % kBlock == 0) return plain_cbc(ctx, out, in, len);
  void *key = ctx->key_schedule;
  if (ctx->stream_fn.cbc != nullptr)
    return ctx->encrypting ? CRYPTO_nistcts128_encrypt(in, out, len, key, ctx->running_iv, ctx->stream_fn.cbc)
                           : CRYPTO_nistcts128_decrypt(in, out, len, key, ctx->running_iv, ctx->stream_fn.cbc);
  return ctx->encrypting ? CRYPTO_nistcts128_encrypt_block(in, out, len, key, ctx->running_iv, ctx->block_fn)
                         : CRYPTO_nistcts128_decrypt_block(in, out, len, key, ctx->running_iv, ctx->block_fn);
}

// The CS3 layout: the last two blocks swapped, one block alone plain.
size_t cs3(PROV_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if (len == kBlock) return plain_cbc(ctx, out, in, len);
  void *key = ctx->key_schedule;
  if (ctx->stream_fn.cbc != nullptr)
    return ctx->encrypting ? CRYPTO_cts128_encrypt(in, out, len, key, ctx->running_iv, ctx->stream_fn.cbc)
                           : CRYPTO_cts128_decrypt(in, out, len, key, ctx->running_iv, ctx->stream_fn.cbc);
  return ctx->encrypting ? CRYPTO_cts128_encrypt_block(in, out, len, key, ctx->running_iv, ctx->block_fn)
                         : CRYPTO_cts128_decrypt_block(in, out, len, key, ctx->running_iv, ctx->block_fn);
}

}  // namespace

extern "C" {

const char *krvn_cipher_cbc_cts_mode_id2name(unsigned int id) {
  for (const Layout &l : kLayouts)
    if (l.id == id) return l.name;
  return nullptr;
}

int krvn_cipher_cbc_cts_mode_name2id(const char *name) {
  if (name == nullptr) return -1;
  for (const Layout &l : kLayouts)
    if (KORVANE_strcasecmp(name, l.name) == 0) return static_cast<int>(l.id);
  return -1;
}

int krvn_cipher_cbc_cts_block_update(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                     const unsigned char *in, size_t inl) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  if (inl < kBlock || outsize < inl) return 0;
  if (out == nullptr) {
    *outl = inl;
    return 1;
  }
  if (ctx->updated) return 0;
  // Without a key there is no schedule to run.
  if (!ctx->key_set) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  size_t done;
  switch (ctx->cts_variant) {
    case KRVN_CTS_CS1:
      done = cs1(ctx, out, in, inl);
      break;
    case KRVN_CTS_CS2:
      done = inl % kBlock == 0 ? plain_cbc(ctx, out, in, inl) : cs3(ctx, out, in, inl);
      break;
    case KRVN_CTS_CS3:
      done = cs3(ctx, out, in, inl);
      break;
    default:
      return 0;
  }
  if (done == 0) return 0;
  ctx->updated = 1;
  *outl = done;
  return 1;
}

int krvn_cipher_cbc_cts_block_final(void *, unsigned char *, size_t *outl, size_t) {
  *outl = 0;
  return 1;
}
}
