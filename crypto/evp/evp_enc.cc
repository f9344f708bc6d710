// Cipher contexts: their life, initialisation onto a provider cipher or a
// record's own functions, update and final in both directions, and the raw
// one-call step.
//
// Over a fetched cipher the context is a thin shell: every step is one
// provider call and the provider buffers and pads. Over a legacy record
// (application-built, or an engine's) the context does that work itself:
// it buffers partial blocks, pads on encryption and on decryption holds the
// last block back until final has checked and stripped the padding.
#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/engine_record.h"
#include "include/internal/err.h"
#include "include/internal/evp_cipher.h"
#include "include/internal/provider.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"

namespace {

bool is_fetched(const EVP_CIPHER *cipher) { return cipher->prov != nullptr; }

uint32_t mode_of(const EVP_CIPHER *cipher) { return cipher->flags & EVP_CIPH_MODE; }

// Wipes and frees the legacy state; the record still names its size.
void drop_legacy_state(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher) {
  if (ctx->cipher_data == nullptr) return;
  const int32_t size = cipher != nullptr ? cipher->ctx_size : 0;
  KRVN_clear_free(ctx->cipher_data, size > 0 ? static_cast<size_t>(size) : 0);
  ctx->cipher_data = nullptr;
}

// Zeroes the record back to a fresh context.
void clear_record(EVP_CIPHER_CTX *ctx) {
  KORVANE_cleanse(ctx, sizeof *ctx);
  ctx->iv_len = -1;
}

// Resets the context keeping the direction and flags the caller set.
void reset_keeping_direction(EVP_CIPHER_CTX *ctx) {
  const int32_t encrypt = ctx->encrypt;
  const uint32_t flags = ctx->flags;
  EVP_CIPHER_CTX_reset(ctx);
  ctx->encrypt = encrypt;
  ctx->flags = flags;
}

int legacy_do_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  if (ctx->cipher->do_cipher == nullptr) return 0;
  return krvn_call(ctx->cipher->do_cipher, ctx, out, in, len);
}

// The byte count an update's buffers must not partially share: lengths
// count bits when the context says so.
int overlap_length(const EVP_CIPHER_CTX *ctx, int inl) {
  if ((ctx->flags & EVP_CIPH_FLAG_LENGTH_BITS) == 0) return inl;
  return static_cast<int>((static_cast<int64_t>(inl) + 7) / 8);
}

// A record that does its own buffering: do-cipher takes the input whole
// and answers with the bytes written.
int custom_cipher_update(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  KRVN_RAISE_RETURN_IF(ctx->cipher->block_size == 1 &&
                           krvn_is_partially_overlapping(out, in, overlap_length(ctx, inl)) != 0,
                       ERR_LIB_EVP, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS, 0);
  const int written = legacy_do_cipher(ctx, out, in, static_cast<size_t>(inl));
  if (written < 0) {
    *outl = 0;
    return 0;
  }
  *outl = written;
  return 1;
}

int custom_cipher_final(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  const int written = legacy_do_cipher(ctx, out, nullptr, 0);
  if (written < 0) return 0;
  *outl = written;
  return 1;
}

// Shared by both directions of the legacy path: at most two do-cipher
// calls, one for a buffered block the input completes and one for the
// whole blocks after it; the tail waits in buf.
int block_update(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  if ((ctx->cipher->flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0) return custom_cipher_update(ctx, out, outl, in, inl);
  if (inl <= 0) {
    *outl = 0;
    return inl == 0 ? 1 : 0;
  }
  const int bl = ctx->cipher->block_size;
  const int mask = ctx->block_mask;
  int buffered = ctx->buf_len;
  KRVN_RAISE_RETURN_IF(krvn_is_partially_overlapping(out + buffered, in, overlap_length(ctx, inl)) != 0,
                       ERR_LIB_EVP, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS, 0);
  if (buffered == 0 && (inl & mask) == 0) {
    if (legacy_do_cipher(ctx, out, in, static_cast<size_t>(inl)) == 0) {
      *outl = 0;
      return 0;
    }
    *outl = inl;
    return 1;
  }
  *outl = 0;
  if (buffered != 0) {
    const int fill = bl - buffered;
    if (inl < fill) {
      std::memcpy(ctx->buf + buffered, in, static_cast<size_t>(inl));
      ctx->buf_len += inl;
      return 1;
    }
    KRVN_RAISE_RETURN_IF(((inl - fill) & ~mask) > INT_MAX - bl, ERR_LIB_EVP, EVP_R_OUTPUT_WOULD_OVERFLOW, 0);
    std::memcpy(ctx->buf + buffered, in, static_cast<size_t>(fill));
    if (legacy_do_cipher(ctx, out, ctx->buf, static_cast<size_t>(bl)) == 0) return 0;
    in += fill;
    inl -= fill;
    out += bl;
    *outl = bl;
  }
  const int tail = inl & mask;
  const int whole = inl - tail;
  if (whole > 0) {
    if (legacy_do_cipher(ctx, out, in, static_cast<size_t>(whole)) == 0) return 0;
    *outl += whole;
  }
  if (tail != 0) std::memcpy(ctx->buf, in + whole, static_cast<size_t>(tail));
  ctx->buf_len = tail;
  return 1;
}

// The most a key wrap writes beyond its input: a padded wrap's padding and
// integrity block, or the triple-DES wrap's IV and check block.
constexpr size_t kWrapGrowth = 16;

// What an update may write beyond its input, as evp.h promises callers.
size_t update_growth(const EVP_CIPHER *cipher) {
  if (mode_of(cipher) == EVP_CIPH_WRAP_MODE) return kWrapGrowth;
  return cipher->block_size == 1 ? 0 : static_cast<size_t>(cipher->block_size);
}

// The provider's update; the output has room for the input and one block,
// or for what a wrap adds, which is more than one of its 8-byte blocks.
int provider_update(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  const EVP_CIPHER *cipher = ctx->cipher;
  const int bs = cipher->block_size;
  KRVN_RAISE_RETURN_IF(cipher->cupdate == nullptr || bs < 1, ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  // A negative length would reach the provider as an enormous size.
  if (inl < 0) return 0;
  const size_t outsize = static_cast<size_t>(inl) + update_growth(cipher);
  size_t written = 0;
  const int ret = krvn_call(cipher->cupdate, ctx->algctx, out, &written, outsize, in, static_cast<size_t>(inl));
  if (ret == 0) return 0;
  KRVN_RAISE_RETURN_IF(written > static_cast<size_t>(INT_MAX), ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  *outl = static_cast<int>(written);
  return ret;
}

int provider_final(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  const EVP_CIPHER *cipher = ctx->cipher;
  const int bs = cipher->block_size;
  KRVN_RAISE_RETURN_IF(cipher->cfinal == nullptr || bs < 1, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  size_t written = 0;
  const int ret = krvn_call(cipher->cfinal, ctx->algctx, out, &written, bs == 1 ? size_t{0} : static_cast<size_t>(bs));
  if (ret == 0) return 0;
  KRVN_RAISE_RETURN_IF(written > static_cast<size_t>(INT_MAX), ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  *outl = static_cast<int>(written);
  return ret;
}

// The checks every update and final makes first; 1 lets it go on.
int step_allowed(EVP_CIPHER_CTX *ctx, int *outl, int encrypting) {
  KRVN_RAISE_RETURN_IF(outl == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  *outl = 0;
  KRVN_RAISE_RETURN_IF(ctx->encrypt != encrypting, ERR_LIB_EVP, EVP_R_INVALID_OPERATION, 0);
  KRVN_RAISE_RETURN_IF(ctx->cipher == nullptr, ERR_LIB_EVP, EVP_R_NO_CIPHER_SET, 0);
  return 1;
}

// Copies and checks the IV by mode, unless the record handles its own.
int setup_legacy_iv(EVP_CIPHER_CTX *ctx, const unsigned char *iv) {
  if ((ctx->cipher->flags & EVP_CIPH_CUSTOM_IV) != 0) return 1;
  switch (mode_of(ctx->cipher)) {
    case EVP_CIPH_STREAM_CIPHER:
    case EVP_CIPH_ECB_MODE:
      return 1;
    case EVP_CIPH_CFB_MODE:
    case EVP_CIPH_OFB_MODE:
    case EVP_CIPH_CBC_MODE: {
      if (mode_of(ctx->cipher) != EVP_CIPH_CBC_MODE) ctx->num = 0;
      const int n = EVP_CIPHER_CTX_get_iv_length(ctx);
      KRVN_RAISE_RETURN_IF(n < 0 || n > EVP_MAX_IV_LENGTH, ERR_LIB_EVP, EVP_R_INVALID_IV_LENGTH, 0);
      // Without a new IV the previous initial IV starts the chain again.
      if (iv != nullptr) std::memcpy(ctx->oiv, iv, static_cast<size_t>(n));
      std::memcpy(ctx->iv, ctx->oiv, static_cast<size_t>(n));
      return 1;
    }
    case EVP_CIPH_CTR_MODE: {
      ctx->num = 0;
      if (iv == nullptr) return 1;
      const int n = EVP_CIPHER_CTX_get_iv_length(ctx);
      KRVN_RAISE_RETURN_IF(n < 1 || n > EVP_MAX_IV_LENGTH, ERR_LIB_EVP, EVP_R_INVALID_IV_LENGTH, 0);
      std::memcpy(ctx->iv, iv, static_cast<size_t>(n));
      return 1;
    }
    default:
      return 0;
  }
}

// The legacy set-up that every initialisation of a legacy record ends with.
int finish_legacy_init(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv, int enc) {
  const EVP_CIPHER *cipher = ctx->cipher;
  if (cipher == nullptr) return 0;
  const int bs = cipher->block_size;
  // buf and final hold one block and the block mask needs a power of two.
  KRVN_RAISE_RETURN_IF(bs != 1 && bs != 8 && bs != 16, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  KRVN_RAISE_RETURN_IF((ctx->flags & EVP_CIPHER_CTX_FLAG_WRAP_ALLOW) == 0 && mode_of(cipher) == EVP_CIPH_WRAP_MODE,
                       ERR_LIB_EVP, EVP_R_WRAP_MODE_NOT_ALLOWED, 0);
  if (setup_legacy_iv(ctx, iv) == 0) return 0;
  if (key != nullptr || (cipher->flags & EVP_CIPH_ALWAYS_CALL_INIT) != 0) {
    if (cipher->init == nullptr || krvn_call(cipher->init, ctx, key, iv, enc) == 0) return 0;
  }
  ctx->buf_len = 0;
  ctx->final_used = 0;
  ctx->block_mask = bs - 1;
  return 1;
}

// Drops a provider state and the fetched reference the context holds.
void drop_fetched(EVP_CIPHER_CTX *ctx) {
  if (ctx->algctx != nullptr) {
    const EVP_CIPHER *owner = ctx->fetched_cipher != nullptr ? ctx->fetched_cipher : ctx->cipher;
    if (owner != nullptr && owner->freectx != nullptr) krvn_call(owner->freectx, ctx->algctx);
    ctx->algctx = nullptr;
  }
  if (ctx->cipher == ctx->fetched_cipher) ctx->cipher = nullptr;
  EVP_CIPHER_free(ctx->fetched_cipher);
  ctx->fetched_cipher = nullptr;
}

// `impl` is the caller's engine, or null; `found` the table's default
// engine for the cipher, whose functional reference this call owns.
int init_legacy_path(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, ENGINE *found,
                     const unsigned char *key, const unsigned char *iv, int enc) {
  // The provider state goes with the fetched cipher: a legacy record has
  // no function that could free it later.
  const bool had_cipher = ctx->cipher != nullptr;
  drop_fetched(ctx);
  if (cipher != nullptr) {
    // The lengths a provider cipher left cached are not this record's.
    if (had_cipher) reset_keeping_direction(ctx);
    ENGINE *engine = nullptr;
    KRVN_RAISE_RETURN_IF(krvn_engine_record(impl, found, cipher->nid, ENGINE_get_cipher, &cipher, &engine) == 0,
                         ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
    // An engine left by a failed initialisation goes now.
    ENGINE_finish(ctx->engine);
    ctx->engine = engine;
    ctx->cipher = cipher;
    if (cipher->ctx_size > 0) {
      ctx->cipher_data = KRVN_zalloc(static_cast<size_t>(cipher->ctx_size));
      if (ctx->cipher_data == nullptr) {
        ctx->cipher = nullptr;
        return 0;
      }
    } else {
      ctx->cipher_data = nullptr;
    }
    ctx->flags &= EVP_CIPHER_CTX_FLAG_WRAP_ALLOW;
    ctx->key_len = cipher->key_len;
    if ((cipher->flags & EVP_CIPH_CTRL_INIT) != 0 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_INIT, 0, nullptr) <= 0) {
      // The state was allocated for this record: wipe it while the record
      // still gives its size.
      drop_legacy_state(ctx, cipher);
      ctx->cipher = nullptr;
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
    }
  }
  return finish_legacy_init(ctx, key, iv, enc);
}

int init_provider_path(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                       const unsigned char *iv, int enc, const KRVN_PARAM params[]) {
  // The given cipher may be the one the reset below releases (a caller
  // passing the context's own cipher back): hold it across the reset.
  EVP_CIPHER *held = nullptr;
  if (cipher != nullptr && ctx->cipher != nullptr) {
    const EVP_CIPHER *old = ctx->cipher;
    if (!is_fetched(old)) {
      if (old->cleanup != nullptr && krvn_call(old->cleanup, ctx) == 0) return 0;
      drop_legacy_state(ctx, old);
      // Cleaned up once: the reset below must not run the cleanup again.
      ctx->cipher = nullptr;
    }
    if (is_fetched(cipher)) {
      held = const_cast<EVP_CIPHER *>(cipher);
      EVP_CIPHER_up_ref(held);
    }
    reset_keeping_direction(ctx);
  }
  const EVP_CIPHER *use = cipher != nullptr ? cipher : ctx->cipher;
  if (!is_fetched(use)) {
    const char *name = use->nid == 0 ? "NULL" : OBJ_nid2sn(use->nid);
    KRVN_RAISE_RETURN_IF(name == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
    EVP_CIPHER *provided = EVP_CIPHER_fetch(nullptr, name, "");
    if (provided == nullptr) return 0;
    EVP_CIPHER_free(ctx->fetched_cipher);
    ctx->fetched_cipher = provided;
    use = provided;
  }
  KRVN_RAISE_RETURN_IF(!is_fetched(use), ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (use != ctx->fetched_cipher) {
    auto *counted = const_cast<EVP_CIPHER *>(use);
    if (counted != held) EVP_CIPHER_up_ref(counted);
    held = nullptr;
    EVP_CIPHER_free(ctx->fetched_cipher);
    ctx->fetched_cipher = counted;
  }
  EVP_CIPHER_free(held);
  ctx->cipher = use;
  if (ctx->algctx == nullptr) {
    ctx->algctx = use->newctx != nullptr ? krvn_call(use->newctx, krvn_provider_ctx(use->prov)) : nullptr;
    KRVN_RAISE_RETURN_IF(ctx->algctx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  }
  if ((ctx->flags & EVP_CIPH_NO_PADDING) != 0) {
    unsigned int pad = 0;
    KRVN_PARAM padding[2] = {KRVN_PARAM_construct_uint(KRVN_CIPHER_PARAM_PADDING, &pad), KRVN_PARAM_construct_end()};
    if (EVP_CIPHER_CTX_set_params(ctx, padding) == 0) return 0;
  }
  if (params != nullptr) {
    // The lengths first, so that the cached ones the init call is given
    // are already the new ones.
    KRVN_PARAM lengths[3];
    int n = 0;
    if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN); p != nullptr)
      lengths[n++] = *p;
    if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN); p != nullptr)
      lengths[n++] = *p;
    lengths[n] = KRVN_PARAM_construct_end();
    KRVN_RAISE_RETURN_IF(n > 0 && EVP_CIPHER_CTX_set_params(ctx, lengths) <= 0, ERR_LIB_EVP, EVP_R_INVALID_LENGTH,
                         0);
  }
  KRVN_FUNC_cipher_encrypt_init_fn *init = enc != 0 ? use->einit : use->dinit;
  KRVN_RAISE_RETURN_IF(init == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  const size_t keylen = key != nullptr ? static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx)) : 0;
  const size_t ivlen = iv != nullptr ? static_cast<size_t>(EVP_CIPHER_CTX_get_iv_length(ctx)) : 0;
  return krvn_call(init, ctx->algctx, key, keylen, iv, ivlen, params);
}

int cipher_init(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                const unsigned char *iv, int enc, const KRVN_PARAM params[]) {
  if (enc == -1)
    enc = ctx->encrypt;
  else
    ctx->encrypt = enc = enc != 0 ? 1 : 0;
  KRVN_RAISE_RETURN_IF(cipher == nullptr && ctx->cipher == nullptr, ERR_LIB_EVP, EVP_R_NO_CIPHER_SET, 0);
  // The same engine's cipher again: only the common set-up runs.
  if (ctx->engine != nullptr && ctx->cipher != nullptr && (cipher == nullptr || cipher->nid == ctx->cipher->nid))
    return finish_legacy_init(ctx, key, iv, enc);
  ENGINE *found = cipher != nullptr && impl == nullptr ? ENGINE_get_cipher_engine(cipher->nid) : nullptr;
  const EVP_CIPHER *chosen = cipher != nullptr ? cipher : ctx->cipher;
  if (impl != nullptr || found != nullptr || ctx->engine != nullptr || chosen->origin == EVP_ORIG_METH)
    return init_legacy_path(ctx, cipher, impl, found, key, iv, enc);
  return init_provider_path(ctx, cipher, key, iv, enc, params);
}

}  // namespace

extern "C" {

EVP_CIPHER_CTX *EVP_CIPHER_CTX_new(void) {
  auto *ctx = static_cast<EVP_CIPHER_CTX *>(KRVN_zalloc(sizeof(EVP_CIPHER_CTX)));
  if (ctx != nullptr) ctx->iv_len = -1;
  return ctx;
}

int EVP_CIPHER_CTX_reset(EVP_CIPHER_CTX *ctx) {
  if (ctx == nullptr) return 1;
  int ret = 1;
  const EVP_CIPHER *cipher = ctx->cipher;
  if (cipher != nullptr && !is_fetched(cipher)) {
    // A failing cleanup is reported, but the key state is wiped and freed
    // all the same: a context being freed must not leave it behind.
    if (cipher->cleanup != nullptr && krvn_call(cipher->cleanup, ctx) == 0) ret = 0;
    drop_legacy_state(ctx, cipher);
  }
  ENGINE_finish(ctx->engine);
  drop_fetched(ctx);
  clear_record(ctx);
  return ret;
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX *ctx) {
  if (ctx == nullptr) return;
  EVP_CIPHER_CTX_reset(ctx);
  KRVN_free(ctx);
}

int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX *out, const EVP_CIPHER_CTX *in) {
  KRVN_RAISE_RETURN_IF(in == nullptr || in->cipher == nullptr, ERR_LIB_EVP, EVP_R_INPUT_NOT_INITIALIZED, 0);
  const EVP_CIPHER *cipher = in->cipher;
  if (is_fetched(cipher)) {
    KRVN_RAISE_RETURN_IF(cipher->dupctx == nullptr || in->algctx == nullptr, ERR_LIB_EVP,
                         EVP_R_NOT_ABLE_TO_COPY_CTX, 0);
    EVP_CIPHER_CTX_reset(out);
    std::memcpy(out, in, sizeof *out);
    out->algctx = nullptr;
    if (out->fetched_cipher != nullptr) EVP_CIPHER_up_ref(out->fetched_cipher);
    out->algctx = krvn_call(cipher->dupctx, in->algctx);
    KRVN_RAISE_RETURN_IF(out->algctx == nullptr, ERR_LIB_EVP, EVP_R_NOT_ABLE_TO_COPY_CTX, 0);
    return 1;
  }
  // The copy shares the source's engine with a reference of its own.
  KRVN_RAISE_RETURN_IF(in->engine != nullptr && ENGINE_init(in->engine) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB, 0);
  EVP_CIPHER_CTX_reset(out);
  std::memcpy(out, in, sizeof *out);
  out->cipher_data = nullptr;
  if (in->cipher_data != nullptr && cipher->ctx_size > 0) {
    out->cipher_data = KRVN_malloc(static_cast<size_t>(cipher->ctx_size));
    if (out->cipher_data == nullptr) {
      out->cipher = nullptr;
      return 0;
    }
    std::memcpy(out->cipher_data, in->cipher_data, static_cast<size_t>(cipher->ctx_size));
  }
  if ((cipher->flags & EVP_CIPH_CUSTOM_COPY) != 0) {
    auto *src = const_cast<EVP_CIPHER_CTX *>(in);
    if (cipher->ctrl == nullptr || krvn_call(cipher->ctrl, src, EVP_CTRL_COPY, 0, static_cast<void *>(out)) == 0) {
      // The half-made copy shares whatever the control did not duplicate:
      // wipe our block without the record's cleanup.
      drop_legacy_state(out, cipher);
      out->cipher = nullptr;
      KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
    }
  }
  return 1;
}

EVP_CIPHER_CTX *EVP_CIPHER_CTX_dup(const EVP_CIPHER_CTX *in) {
  EVP_CIPHER_CTX *out = EVP_CIPHER_CTX_new();
  if (out != nullptr && EVP_CIPHER_CTX_copy(out, in) == 0) {
    EVP_CIPHER_CTX_free(out);
    out = nullptr;
  }
  return out;
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                      const unsigned char *iv, int enc) {
  return cipher_init(ctx, cipher, impl, key, iv, enc, nullptr);
}

int EVP_CipherInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                       const unsigned char *iv, int enc, const KRVN_PARAM *params) {
  return cipher_init(ctx, cipher, nullptr, key, iv, enc, params);
}

int EVP_CipherInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv,
                   int enc) {
  if (cipher != nullptr) EVP_CIPHER_CTX_reset(ctx);
  return cipher_init(ctx, cipher, nullptr, key, iv, enc, nullptr);
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv) {
  return cipher_init(ctx, cipher, impl, key, iv, 1, nullptr);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv) {
  return cipher_init(ctx, cipher, impl, key, iv, 0, nullptr);
}

int EVP_EncryptInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                        const unsigned char *iv, const KRVN_PARAM *params) {
  return cipher_init(ctx, cipher, nullptr, key, iv, 1, params);
}

int EVP_DecryptInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                        const unsigned char *iv, const KRVN_PARAM *params) {
  return cipher_init(ctx, cipher, nullptr, key, iv, 0, params);
}

int EVP_EncryptInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                    const unsigned char *iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 1);
}

int EVP_DecryptInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                    const unsigned char *iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 0);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  if (step_allowed(ctx, outl, 1) == 0) return 0;
  if (is_fetched(ctx->cipher)) return provider_update(ctx, out, outl, in, inl);
  return block_update(ctx, out, outl, in, inl);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  if (step_allowed(ctx, outl, 0) == 0) return 0;
  if (is_fetched(ctx->cipher)) return provider_update(ctx, out, outl, in, inl);
  if ((ctx->cipher->flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0) return custom_cipher_update(ctx, out, outl, in, inl);
  if (inl <= 0) return inl == 0 ? 1 : 0;
  if ((ctx->flags & EVP_CIPH_NO_PADDING) != 0) return block_update(ctx, out, outl, in, inl);

  // The last whole block stays back until final has seen its padding; the
  // block held from the previous update goes out first.
  const int b = ctx->cipher->block_size;
  bool released = false;
  if (ctx->final_used != 0) {
    KRVN_RAISE_RETURN_IF(out == in || krvn_is_partially_overlapping(out, in, b) != 0, ERR_LIB_EVP,
                         EVP_R_PARTIALLY_OVERLAPPING_BUFFERS, 0);
    KRVN_RAISE_RETURN_IF((inl & ~ctx->block_mask) > INT_MAX - b, ERR_LIB_EVP, EVP_R_OUTPUT_WOULD_OVERFLOW, 0);
    std::memcpy(out, ctx->final, static_cast<size_t>(b));
    out += b;
    released = true;
  }
  if (block_update(ctx, out, outl, in, inl) == 0) return 0;
  if (b > 1 && ctx->buf_len == 0) {
    *outl -= b;
    ctx->final_used = 1;
    std::memcpy(ctx->final, out + *outl, static_cast<size_t>(b));
  } else {
    ctx->final_used = 0;
  }
  if (released) *outl += b;
  return 1;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  if (ctx->encrypt != 0) return EVP_EncryptUpdate(ctx, out, outl, in, inl);
  return EVP_DecryptUpdate(ctx, out, outl, in, inl);
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  if (step_allowed(ctx, outl, 1) == 0) return 0;
  if (is_fetched(ctx->cipher)) return provider_final(ctx, out, outl);
  if ((ctx->cipher->flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0) return custom_cipher_final(ctx, out, outl);
  const int b = ctx->cipher->block_size;
  if (b == 1) return 1;
  const int buffered = ctx->buf_len;
  if ((ctx->flags & EVP_CIPH_NO_PADDING) != 0) {
    KRVN_RAISE_RETURN_IF(buffered != 0, ERR_LIB_EVP, EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH, 0);
    return 1;
  }
  const int n = b - buffered;
  std::memset(ctx->buf + buffered, n, static_cast<size_t>(n));
  const int ret = legacy_do_cipher(ctx, out, ctx->buf, static_cast<size_t>(b));
  if (ret != 0) *outl = b;
  return ret;
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  if (step_allowed(ctx, outl, 0) == 0) return 0;
  if (is_fetched(ctx->cipher)) return provider_final(ctx, out, outl);
  if ((ctx->cipher->flags & EVP_CIPH_FLAG_CUSTOM_CIPHER) != 0) return custom_cipher_final(ctx, out, outl);
  if ((ctx->flags & EVP_CIPH_NO_PADDING) != 0) {
    KRVN_RAISE_RETURN_IF(ctx->buf_len != 0, ERR_LIB_EVP, EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH, 0);
    return 1;
  }
  const int b = ctx->cipher->block_size;
  if (b == 1) return 1;
  KRVN_RAISE_RETURN_IF(ctx->buf_len != 0 || ctx->final_used == 0, ERR_LIB_EVP, EVP_R_WRONG_FINAL_BLOCK_LENGTH, 0);
  const int n = ctx->final[b - 1];
  KRVN_RAISE_RETURN_IF(n == 0 || n > b, ERR_LIB_EVP, EVP_R_BAD_DECRYPT, 0);
  for (int i = b - n; i < b; ++i)
    KRVN_RAISE_RETURN_IF(ctx->final[i] != n, ERR_LIB_EVP, EVP_R_BAD_DECRYPT, 0);
  std::memcpy(out, ctx->final, static_cast<size_t>(b - n));
  *outl = b - n;
  return 1;
}

int EVP_EncryptFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) { return EVP_EncryptFinal_ex(ctx, out, outl); }

int EVP_DecryptFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) { return EVP_DecryptFinal_ex(ctx, out, outl); }

int EVP_CipherFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) {
  if (ctx->encrypt != 0) return EVP_EncryptFinal_ex(ctx, out, outl);
  return EVP_DecryptFinal_ex(ctx, out, outl);
}

int EVP_CipherFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl) { return EVP_CipherFinal_ex(ctx, out, outl); }

int EVP_Cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, unsigned int inl) {
  if (ctx == nullptr || ctx->cipher == nullptr) return 0;
  const EVP_CIPHER *cipher = ctx->cipher;
  if (!is_fetched(cipher)) return legacy_do_cipher(ctx, out, in, inl);
  const int bs = cipher->block_size;
  if (bs == 0) return 0;
  size_t written = 0;
  const size_t pad = update_growth(cipher);
  if (cipher->ccipher != nullptr) {
    const int ret = krvn_call(cipher->ccipher, ctx->algctx, out, &written, inl + pad, in, size_t{inl});
    return ret != 0 ? static_cast<int>(written) : -1;
  }
  if (in != nullptr) {
    if (cipher->cupdate == nullptr) return 0;
    return krvn_call(cipher->cupdate, ctx->algctx, out, &written, inl + pad, in, size_t{inl});
  }
  if (cipher->cfinal == nullptr) return 0;
  return krvn_call(cipher->cfinal, ctx->algctx, out, &written, pad);
}

}  // extern "C"
