// AES-SIV's work on the SIV state: the CBC and CTR ciphers fetched for
// the key size, associated-data strings and the one message.
#include "include/korvane/crypto.h"
#include "providers/implementations/ciphers/cipher_aes_siv.h"

namespace {

using Ctx = PROV_AES_SIV_CTX;

// Carries out the steps of the SIV method table on the context's SIV128_CONTEXT. Keying fetches a
// CBC cipher for the MAC half and a CTR cipher for the encrypting half, and the context holds one
// reference to each until it is re-keyed or cleaned up. One cipher entry serves three purposes,
// told apart by which of its pointers are null. Copying gives the duplicate its own SIV state and
// its own references, so either context can be freed first.
Ctx *as_ctx(void *vctx) { return static_cast<Ctx *>(vctx); }

void drop_ciphers(Ctx *ctx) {
  EVP_CIPHER_free(ctx->cbc);
  EVP_CIPHER_free(ctx->ctr);
  ctx->cbc = ctx->ctr = nullptr;
}

int aes_siv_initkey(void *vctx, const unsigned char *key, size_t keylen) {
  Ctx *ctx = as_ctx(vctx);
  drop_ciphers(ctx);
  const size_t half = keylen / 2;
  const char *cbc = nullptr, *ctr = nullptr;
  // The AES size follows from half the key: 48 bytes give 24, hence the AES-192 pair. Other
  // lengths fail with both cipher pointers already null.
  switch (half) {
    case 16: cbc = "AES-128-CBC", ctr = "AES-128-CTR"; break;
    case 24: cbc = "AES-192-CBC", ctr = "AES-192-CTR"; break;
    case 32: cbc = "AES-256-CBC", ctr = "AES-256-CTR"; break;
    default: return 0;
  }
  ctx->cbc = EVP_CIPHER_fetch(ctx->libctx, cbc, nullptr);
  ctx->ctr = EVP_CIPHER_fetch(ctx->libctx, ctr, nullptr);
  if (ctx->cbc == nullptr || ctx->ctr == nullptr) return 0;
  return krvn_siv128_init(&ctx->siv, key, static_cast<int>(half), ctx->cbc, ctx->ctr, ctx->libctx, nullptr);
}

int aes_siv_cipher(void *vctx, unsigned char *out, const unsigned char *in, size_t len) {
  Ctx *ctx = as_ctx(vctx);
  // Null input means finish, where the SIV call reports success as 0; the comparison turns that
  // into this table's 1.
  if (in == nullptr) return krvn_siv128_finish(&ctx->siv) == 0;
  if (out == nullptr) return krvn_siv128_aad(&ctx->siv, in, len) == 1;
  const int n = ctx->enc ? krvn_siv128_encrypt(&ctx->siv, in, out, len) : krvn_siv128_decrypt(&ctx->siv, in, out, len);
  return n > 0;
}

void aes_siv_setspeed(void *vctx, int speed) { krvn_siv128_speed(&as_ctx(vctx)->siv, speed); }

int aes_siv_settag(void *vctx, const unsigned char *tag, size_t tagl) {
  return krvn_siv128_set_tag(&as_ctx(vctx)->siv, tag, tagl);
}

void aes_siv_cleanup(void *vctx) {
  Ctx *ctx = as_ctx(vctx);
  krvn_siv128_cleanup(&ctx->siv);
  drop_ciphers(ctx);
}

int aes_siv_dupctx(void *vsrc, void *vdst) {
  Ctx *src = as_ctx(vsrc), *dst = as_ctx(vdst);
  *dst = *src;
  // The structure copy has just duplicated the source's pointers. They are cleared first so that a
  // failed copy, and the cleanup after it, cannot free what the source still owns.
  dst->siv.cipher_ctx = nullptr;
  dst->siv.mac_ctx_init = nullptr;
  dst->siv.mac = nullptr;
  dst->cbc = dst->ctr = nullptr;
  if (!krvn_siv128_copy_ctx(&dst->siv, &src->siv)) {
    krvn_siv128_cleanup(&dst->siv);
    return 0;
  }
  if (src->cbc != nullptr && EVP_CIPHER_up_ref(src->cbc)) dst->cbc = src->cbc;
  if (src->ctr != nullptr && EVP_CIPHER_up_ref(src->ctr)) dst->ctr = src->ctr;
  return 1;
}

const PROV_CIPHER_HW_AES_SIV kHw = {aes_siv_initkey, aes_siv_cipher, aes_siv_setspeed,
                                    aes_siv_settag,  aes_siv_cleanup, aes_siv_dupctx};

}  // namespace

// One table serves all sizes, since initkey chooses the ciphers from the key length it is given.
extern "C" const PROV_CIPHER_HW_AES_SIV *krvn_prov_cipher_hw_aes_siv(size_t) { return &kHw; }
