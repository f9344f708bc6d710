// The operations every triple-DES-context row shares (the two- and
// three-key rows, the key wrap, DESX): creation, copy and wiping, the
// initialisation that also takes an IV in ECB, the "decrypt-only" answer,
// and random keys with DES parity.
#include "providers/implementations/ciphers/cipher_tdes.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rand.h"
#include "providers/common/param_descr.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

}  // namespace

extern "C" {

// Allocates contexts at the size of PROV_TDES_CTX and then works on them through the generic
// PROV_CIPHER_CTX at their start, so base has to stay the first member. Creation fills that base
// with sizes and a method table; an init call records direction and IV and lets the table's init
// expand the key. Parameter calls go on to the generic code, with the decrypt-only and random-key
// answers added here. Copying is left to the copyctx of the table, and release wipes the memory.
void *krvn_tdes_newctx(void *provctx, int mode, size_t kbits, size_t blkbits, size_t ivbits, uint64_t flags,
                       const PROV_CIPHER_HW *hw) {
  if (!krvn_prov_is_running()) return nullptr;
  // The memory must start zeroed: the generic set-up writes sizes, mode, table and a few flags,
  // and leaves key_set, iv_set, the buffer count and the TLS fields as they are.
  auto *tctx = static_cast<PROV_TDES_CTX *>(KRVN_zalloc(sizeof(PROV_TDES_CTX)));
  if (tctx != nullptr)
    krvn_cipher_generic_init_ctx(&tctx->base, kbits, blkbits, ivbits, static_cast<unsigned int>(mode), flags, hw,
                                 provctx);
  return tctx;
}

// Allocates the triple-DES size, not the generic one, because the schedules are copied too. The
// block is not zeroed, so the source table's copyctx has to fill whatever the copy will be read
// for.
void *krvn_tdes_dupctx(void *ctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *src = static_cast<const PROV_CIPHER_CTX *>(ctx);
  auto *copy = static_cast<PROV_CIPHER_CTX *>(KRVN_malloc(sizeof(PROV_TDES_CTX)));
  if (copy != nullptr) krvn_call(src->hw->copyctx, copy, src);
  return copy;
}

// Accepts null. The TLS MAC goes first, since its pointer and owner flag lie in the memory that
// the next call wipes and frees.
void krvn_tdes_freectx(void *vctx) {
  if (vctx == nullptr) return;
  krvn_cipher_generic_free_tls_mac(static_cast<PROV_CIPHER_CTX *>(vctx));
  KRVN_clear_free(vctx, sizeof(PROV_TDES_CTX));
}

// A null key or null IV keeps what the context has, so key and IV may come in separate calls.
// restart_all extends the IV rewind below to modes other than CBC, CFB and OFB.
int krvn_des_family_init(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                         size_t ivlen, const KRVN_PARAM params[], int enc, int restart_all) {
  if (!krvn_prov_is_running()) return 0;
  // Drops a partly filled block and the offset within a feedback block, so that leftovers of one
  // message cannot run into the next.
  ctx->position = 0;
  ctx->buffered = 0;
  ctx->encrypting = enc != 0;
  if (iv != nullptr) {
    if (!krvn_cipher_generic_initiv(ctx, iv, ivlen)) return 0;
  } else if (ctx->iv_set && (restart_all || ctx->mode == EVP_CIPH_CBC_MODE || ctx->mode == EVP_CIPH_CFB_MODE ||
                             ctx->mode == EVP_CIPH_OFB_MODE)) {
    // running_iv has moved on with the data processed so far; going back to initial_iv starts the
    // same chain again.
    std::memcpy(ctx->running_iv, ctx->initial_iv, ctx->iv_length);
  }
  if (key != nullptr) {
    if (keylen != ctx->key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    // The direction is stored before this call, so a key set-up that depends on it sees the new
    // value. key_set follows success, as the generic updates refuse to run without it.
    if (!krvn_call(ctx->hw->init, ctx, key, ctx->key_length)) return 0;
    ctx->key_set = 1;
  }
  // Parameters come last, so a num given with the init wins over the reset of position above.
  return krvn_cipher_generic_set_ctx_params(ctx, params);
}

int krvn_tdes_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                           const KRVN_PARAM params[]) {
  return krvn_des_family_init(static_cast<PROV_CIPHER_CTX *>(vctx), key, keylen, iv, ivlen, params, 1, 0);
}

int krvn_tdes_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                           const KRVN_PARAM params[]) {
  return krvn_des_family_init(static_cast<PROV_CIPHER_CTX *>(vctx), key, keylen, iv, ivlen, params, 0, 0);
}

int krvn_tdes_get_params(KRVN_PARAM params[], unsigned int md, uint64_t flags, size_t kbits, size_t blkbits,
                         size_t ivbits) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_DECRYPT_ONLY);
  if (p != nullptr && !KRVN_PARAM_set_int(p, 0)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return krvn_cipher_generic_get_params(params, md, flags, kbits, blkbits, ivbits);
}

// Succeeds untouched when no random key is asked for, so krvn_tdes_get_ctx_params can call it
// unconditionally.
int krvn_des_family_random_key(PROV_CIPHER_CTX *ctx, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_RANDOM_KEY);
  if (p == nullptr) return 1;
  // The key goes into the caller's buffer whole or not at all.
  if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data == nullptr || p->data_size < ctx->key_length)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  auto *key = static_cast<unsigned char *>(p->data);
  if (ctx->key_length == 0 || RAND_priv_bytes_ex(ctx->libctx, key, ctx->key_length, 0) <= 0)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GENERATE_KEY, 0);
  // Parity is set per 8-byte DES key, for at most three of them: a 24-byte key gives off = 0, 8
  // and 16, a 16-byte key 0 and 8.
  for (size_t off = 0; off + 8 <= ctx->key_length && off < 24; off += 8)
    DES_set_odd_parity(reinterpret_cast<DES_cblock *>(key + off));
  return 1;
}

int krvn_tdes_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  if (!krvn_cipher_generic_get_ctx_params(ctx, params)) return 0;
  return krvn_des_family_random_key(ctx, params);
}

int krvn_tdes_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  return krvn_cipher_generic_set_ctx_params(vctx, params);
}

const KRVN_PARAM *krvn_tdes_gettable_ctx_params(void *, void *) {
  // Static, so the pointer returned stays valid after the call.
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_GETTABLE_CTX_COMMON,
      param_descr(KRVN_CIPHER_PARAM_RANDOM_KEY, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *krvn_tdes_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_SETTABLE_CTX_COMMON,
      param_end(),
  };
  return known;
}
}
