// HMAC, SipHash, Poly1305 and CMAC values through the key context's
// digest-sign calls: the "signature" is the MAC of the data under the MAC
// key. There is nothing to verify with; a caller compares MAC values
// itself (in constant time), so the tables offer signing only.
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/prov_mac.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/mac_key.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace {

struct PROV_MAC_SIG_CTX {
  KRVN_LIB_CTX *libctx;  // borrowed
  char *propq;           // owned, or null
  MAC_KEY *key;          // one reference, or null
  EVP_MAC_CTX *macctx;   // owned
};

void mac_freectx(void *vctx) {
  auto *ctx = static_cast<PROV_MAC_SIG_CTX *>(vctx);
  if (ctx == nullptr) return;
  KRVN_free(ctx->propq);
  EVP_MAC_CTX_free(ctx->macctx);
  krvn_mac_key_free(ctx->key);
  KRVN_free(ctx);
}

void *mac_newctx(const char *macname, void *provctx, const char *propq) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = krvn::prov::sig::alloc_ctx<PROV_MAC_SIG_CTX>(provctx, propq);
  if (ctx == nullptr) return nullptr;
  EVP_MAC *mac = EVP_MAC_fetch(ctx->libctx, macname, propq);
  if (mac != nullptr) ctx->macctx = EVP_MAC_CTX_new(mac);
  // The MAC context keeps its own reference.
  EVP_MAC_free(mac);
  if (ctx->macctx == nullptr) {
    mac_freectx(ctx);
    return nullptr;
  }
  return ctx;
}

template <const char *Name>
void *mac_newctx_of(void *provctx, const char *propq) {
  return mac_newctx(Name, provctx, propq);
}

int mac_digest_sign_init(void *vctx, const char *mdname, void *vkey, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_MAC_SIG_CTX *>(vctx);
  auto *key = static_cast<MAC_KEY *>(vkey);
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  if (key == nullptr && ctx->key == nullptr) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  if (key != nullptr) {
    if (krvn_mac_key_up_ref(key) == 0) return 0;
    krvn_mac_key_free(ctx->key);
    ctx->key = key;
  }
  const EVP_CIPHER *cipher = krvn_prov_cipher_cipher(&ctx->key->cipher);
  const ENGINE *engine = krvn_prov_cipher_engine(&ctx->key->cipher);
  const char *ciphername = cipher != nullptr ? EVP_CIPHER_get0_name(cipher) : nullptr;
  const char *enginename = engine != nullptr ? ENGINE_get_id(engine) : nullptr;
  // The settings go in without the secret: the init below keys the MAC
  // and restarts it, also when the key stays the same.
  if (!krvn_prov_set_macctx(ctx->macctx, nullptr, ciphername, mdname, enginename, ctx->key->properties, nullptr, 0))
    return 0;
  return EVP_MAC_init(ctx->macctx, ctx->key->priv_key, ctx->key->priv_key_len, params);
}

int mac_digest_sign_update(void *vctx, const unsigned char *data, size_t datalen) {
  auto *ctx = static_cast<PROV_MAC_SIG_CTX *>(vctx);
  if (ctx == nullptr || ctx->macctx == nullptr) return 0;
  return EVP_MAC_update(ctx->macctx, data, datalen);
}

int mac_digest_sign_final(void *vctx, unsigned char *mac, size_t *maclen, size_t macsize) {
  auto *ctx = static_cast<PROV_MAC_SIG_CTX *>(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->macctx == nullptr) return 0;
  return EVP_MAC_final(ctx->macctx, mac, maclen, macsize);
}

void *mac_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  const auto *src = static_cast<const PROV_MAC_SIG_CTX *>(vctx);
  auto *dst = static_cast<PROV_MAC_SIG_CTX *>(KRVN_zalloc(sizeof(PROV_MAC_SIG_CTX)));
  if (dst == nullptr) return nullptr;
  dst->libctx = src->libctx;
  if (src->propq != nullptr && (dst->propq = KRVN_strdup(src->propq)) == nullptr) {
    mac_freectx(dst);
    return nullptr;
  }
  if (src->key != nullptr) {
    if (krvn_mac_key_up_ref(src->key) == 0) {
      mac_freectx(dst);
      return nullptr;
    }
    dst->key = src->key;
  }
  if ((dst->macctx = EVP_MAC_CTX_dup(src->macctx)) == nullptr) {
    mac_freectx(dst);
    return nullptr;
  }
  return dst;
}

int mac_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_MAC_SIG_CTX *>(vctx);
  return ctx != nullptr ? EVP_MAC_CTX_set_params(ctx->macctx, params) : 0;
}

// The list is the MAC's own; the fetched method stays alive in the library
// context's store after it is released here.
template <const char *Name>
const KRVN_PARAM *mac_settable_ctx_params_of(void *, void *provctx) {
  EVP_MAC *mac = EVP_MAC_fetch(krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)), Name, nullptr);
  if (mac == nullptr) return nullptr;
  const KRVN_PARAM *params = EVP_MAC_settable_ctx_params(mac);
  EVP_MAC_free(mac);
  return params;
}

constexpr char kHmac[] = "HMAC";
constexpr char kSiphash[] = "SIPHASH";
constexpr char kPoly1305[] = "POLY1305";
constexpr char kCmac[] = "CMAC";

}  // namespace

// The four tables differ only in the MAC each context wraps.
#define MAC_SIGNATURE_FUNCTIONS(name)                                                          \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, mac_newctx_of<name>),                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, mac_digest_sign_init),         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, mac_digest_sign_update),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, mac_digest_sign_final),       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, mac_freectx),                           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, mac_dupctx),                             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, mac_set_ctx_params),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, mac_settable_ctx_params_of<name>), \
      KRVN_DISPATCH_END

extern "C" {

const KRVN_DISPATCH krvn_mac_legacy_hmac_signature_functions[] = {MAC_SIGNATURE_FUNCTIONS(kHmac)};
const KRVN_DISPATCH krvn_mac_legacy_siphash_signature_functions[] = {MAC_SIGNATURE_FUNCTIONS(kSiphash)};
const KRVN_DISPATCH krvn_mac_legacy_poly1305_signature_functions[] = {MAC_SIGNATURE_FUNCTIONS(kPoly1305)};
const KRVN_DISPATCH krvn_mac_legacy_cmac_signature_functions[] = {MAC_SIGNATURE_FUNCTIONS(kCmac)};

}  // extern "C"
