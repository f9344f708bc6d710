// The classic HMAC context (RFC 2104): the working context absorbs the
// message, the inner and outer contexts keep the digest states after the
// padded key blocks, so a new message with the same key costs no key
// set-up. The one-shot goes through the envelope's MAC.
#include <cstring>
#include <initializer_list>

#include "runtime/runtime.h"
#include "include/internal/cleanse.h"
#include "include/internal/digest_ctx_record.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"

// The three digest contexts live in the record itself: a context is one
// allocation, and a reset leaves them in place, as a digest context's own
// reset leaves it. Once a key has set the three up on one provider method
// (states_only), a restart or the outer hash moves only a padded state
// into the working context, as every MAC does twice.
struct hmac_ctx_st {
  const EVP_MD *md;
  EVP_MD_CTX *md_ctx;
  EVP_MD_CTX *i_ctx;
  EVP_MD_CTX *o_ctx;
  bool states_only;
  EVP_MD_CTX contexts[3];
};

namespace {

// The one-shot's result when the caller gives no buffer: overwritten by
// the next such call of the same opener.
struct hmac_static_out {
  unsigned char bytes[EVP_MAX_MD_SIZE];
};
KRVN_GLOBAL(static, hmac_static_out, hmac_out, {});

void reset_all(HMAC_CTX *ctx) {
  ctx->states_only = false;
  EVP_MD_CTX_reset(ctx->i_ctx);
  EVP_MD_CTX_reset(ctx->o_ctx);
  EVP_MD_CTX_reset(ctx->md_ctx);
  ctx->md = nullptr;
}

// Starts one of the padded contexts: the key block XOR the pad byte over
// one digest block.
bool start_padded(EVP_MD_CTX *dctx, const EVP_MD *md, ENGINE *impl, const unsigned char *keyblock,
                  unsigned char *pad, unsigned char padbyte, int blocksize) {
  for (int i = 0; i < HMAC_MAX_MD_CBLOCK; ++i) pad[i] = static_cast<unsigned char>(keyblock[i] ^ padbyte);
  return EVP_DigestInit_ex(dctx, md, impl) != 0 &&
         EVP_DigestUpdate(dctx, pad, static_cast<size_t>(blocksize)) != 0;
}

// Fills the key block (the key, or its digest when longer than a block)
// and starts the inner and outer contexts.
bool set_key(HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md, ENGINE *impl, unsigned char *keyblock,
             unsigned char *pad) {
  const int blocksize = EVP_MD_get_block_size(md);
  if (blocksize < 0 || blocksize > HMAC_MAX_MD_CBLOCK) return false;
  if (len > blocksize) {
    unsigned int keylen = 0;
    if (EVP_DigestInit_ex(ctx->md_ctx, md, impl) == 0 ||
        EVP_DigestUpdate(ctx->md_ctx, key, static_cast<size_t>(len)) == 0 ||
        EVP_DigestFinal_ex(ctx->md_ctx, keyblock, &keylen) == 0)
      return false;
  } else {
    if (len < 0 || len > HMAC_MAX_MD_CBLOCK) return false;
    if (len > 0) std::memcpy(keyblock, key, static_cast<size_t>(len));
  }
  return start_padded(ctx->i_ctx, md, impl, keyblock, pad, 0x36, blocksize) &&
         start_padded(ctx->o_ctx, md, impl, keyblock, pad, 0x5c, blocksize);
}

// Whether the working context and both padded ones run on one provider
// method, differing only in their states.
bool states_only(const HMAC_CTX *ctx) {
  return evp_md_ctx_same_method_states(ctx->md_ctx, ctx->i_ctx) != 0 &&
         evp_md_ctx_same_method_states(ctx->md_ctx, ctx->o_ctx) != 0;
}

// The working context starts again from one of the padded ones.
int take_state(HMAC_CTX *ctx, const EVP_MD_CTX *from) {
  return ctx->states_only ? evp_md_ctx_copy_state(ctx->md_ctx, from) : EVP_MD_CTX_copy_ex(ctx->md_ctx, from);
}

}  // namespace

extern "C" {

int HMAC_Init_ex(HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md, ENGINE *impl) {
  if (md != nullptr && md != ctx->md && (key == nullptr || len < 0)) return 0;
  if (md != nullptr)
    ctx->md = md;
  else if (ctx->md != nullptr)
    md = ctx->md;
  else
    return 0;
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) return 0;
  if (key != nullptr) {
    ctx->states_only = false;
    unsigned char keyblock[HMAC_MAX_MD_CBLOCK] = {};
    unsigned char pad[HMAC_MAX_MD_CBLOCK];
    const bool ok = set_key(ctx, key, len, md, impl, keyblock, pad);
    krvn::cleanse_object(&keyblock);
    krvn::cleanse_object(&pad);
    if (!ok || EVP_MD_CTX_copy_ex(ctx->md_ctx, ctx->i_ctx) == 0) return 0;
    ctx->states_only = states_only(ctx);
    return 1;
  }
  return take_state(ctx, ctx->i_ctx);
}

int HMAC_Init(HMAC_CTX *ctx, const void *key, int len, const EVP_MD *md) {
  if (key != nullptr && md != nullptr) HMAC_CTX_reset(ctx);
  return HMAC_Init_ex(ctx, key, len, md, nullptr);
}

int HMAC_Update(HMAC_CTX *ctx, const unsigned char *data, size_t len) {
  if (ctx->md == nullptr) return 0;
  return EVP_DigestUpdate(ctx->md_ctx, data, len);
}

int HMAC_Final(HMAC_CTX *ctx, unsigned char *md, unsigned int *len) {
  if (ctx->md == nullptr) return 0;
  unsigned char inner[EVP_MAX_MD_SIZE];
  unsigned int innerlen = 0;
  const int ok = EVP_DigestFinal_ex(ctx->md_ctx, inner, &innerlen) != 0 && take_state(ctx, ctx->o_ctx) != 0 &&
                 EVP_DigestUpdate(ctx->md_ctx, inner, innerlen) != 0 && EVP_DigestFinal_ex(ctx->md_ctx, md, len) != 0;
  krvn::cleanse_object(&inner);
  return ok ? 1 : 0;
}

int HMAC_CTX_reset(HMAC_CTX *ctx) {
  reset_all(ctx);
  return 1;
}

HMAC_CTX *HMAC_CTX_new(void) {
  auto *ctx = static_cast<HMAC_CTX *>(KRVN_zalloc(sizeof(HMAC_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->md_ctx = &ctx->contexts[0];
  ctx->i_ctx = &ctx->contexts[1];
  ctx->o_ctx = &ctx->contexts[2];
  return ctx;
}

void HMAC_CTX_free(HMAC_CTX *ctx) {
  if (ctx == nullptr) return;
  reset_all(ctx);
  KRVN_free(ctx);
}

int HMAC_CTX_copy(HMAC_CTX *dctx, HMAC_CTX *sctx) {
  if (EVP_MD_CTX_copy_ex(dctx->i_ctx, sctx->i_ctx) == 0 || EVP_MD_CTX_copy_ex(dctx->o_ctx, sctx->o_ctx) == 0 ||
      EVP_MD_CTX_copy_ex(dctx->md_ctx, sctx->md_ctx) == 0) {
    reset_all(dctx);
    return 0;
  }
  dctx->md = sctx->md;
  dctx->states_only = sctx->states_only && states_only(dctx);
  return 1;
}

size_t HMAC_size(const HMAC_CTX *ctx) {
  const int size = EVP_MD_get_size(ctx->md);
  return size < 0 ? 0 : static_cast<size_t>(size);
}

void HMAC_CTX_set_flags(HMAC_CTX *ctx, unsigned long flags) {
  // A flag may take the contexts off the provider path.
  ctx->states_only = false;
  EVP_MD_CTX_set_flags(ctx->i_ctx, static_cast<int>(flags));
  EVP_MD_CTX_set_flags(ctx->o_ctx, static_cast<int>(flags));
  EVP_MD_CTX_set_flags(ctx->md_ctx, static_cast<int>(flags));
}

const EVP_MD *HMAC_CTX_get_md(const HMAC_CTX *ctx) { return ctx->md; }

unsigned char *HMAC(const EVP_MD *evp_md, const void *key, int key_len, const unsigned char *data, size_t data_len,
                    unsigned char *md, unsigned int *md_len) {
  const int size = EVP_MD_get_size(evp_md);
  if (size <= 0) return nullptr;
  if (md == nullptr) md = KRVN_G(hmac_out).bytes;
  size_t produced = 0;
  unsigned char *res = EVP_Q_mac(nullptr, "HMAC", nullptr, EVP_MD_get0_name(evp_md), nullptr, key,
                                 static_cast<size_t>(key_len), data, data_len, md, static_cast<size_t>(size),
                                 &produced);
  if (md_len != nullptr) *md_len = static_cast<unsigned int>(produced);
  return res;
}

}  // extern "C"
