// TLS1-PRF, HKDF and scrypt offered through the key context's derivation
// calls. Each exchange wraps a context of the KDF of the same name; the
// key is an empty record, as every input of the derivation is a setting
// of the KDF.
#include <cstdint>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/exchange/exchanges.h"
#include "providers/implementations/keymgmt/kdf_key.h"

namespace {

struct PROV_KDF_CTX {
  void *provctx;        // borrowed
  EVP_KDF_CTX *kdfctx;  // owned
  KDF_DATA *kdfdata;    // one reference, from init
};

constexpr size_t kAnySize = UINT32_MAX;

KRVN_LIB_CTX *libctx_of(void *provctx) { return krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)); }

void *kdf_newctx(const char *kdfname, void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_KDF_CTX *>(KRVN_zalloc(sizeof(PROV_KDF_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->provctx = provctx;
  EVP_KDF *kdf = EVP_KDF_fetch(libctx_of(provctx), kdfname, nullptr);
  if (kdf != nullptr) ctx->kdfctx = EVP_KDF_CTX_new(kdf);
  // The KDF context keeps its own reference.
  EVP_KDF_free(kdf);
  if (ctx->kdfctx == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  return ctx;
}

template <const char *Name>
void *kdf_newctx_of(void *provctx) {
  return kdf_newctx(Name, provctx);
}

int kdf_init(void *vctx, void *vkdf, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_KDF_CTX *>(vctx);
  auto *kdfdata = static_cast<KDF_DATA *>(vkdf);
  if (!krvn_prov_is_running() || ctx == nullptr || kdfdata == nullptr || krvn_kdf_data_up_ref(kdfdata) == 0) return 0;
  // A second init must not keep the first record's reference forever.
  krvn_kdf_data_free(ctx->kdfdata);
  ctx->kdfdata = kdfdata;
  return EVP_KDF_CTX_set_params(ctx->kdfctx, params);
}

int kdf_derive(void *vctx, unsigned char *secret, size_t *secretlen, size_t outlen) {
  auto *ctx = static_cast<PROV_KDF_CTX *>(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || secretlen == nullptr) return 0;
  const size_t kdfsize = EVP_KDF_CTX_get_kdf_size(ctx->kdfctx);
  if (secret == nullptr) {
    *secretlen = kdfsize;
    return 1;
  }
  size_t len = outlen;
  // The KDFs mark an output of any length with the largest size of the
  // 32-bit target, which is also their answer on a wider host.
  if (kdfsize < kAnySize) {
    if (outlen < kdfsize) {
      ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
      return 0;
    }
    len = kdfsize;
  }
  if (EVP_KDF_derive(ctx->kdfctx, secret, len, nullptr) <= 0) return 0;
  *secretlen = len;
  return 1;
}

void kdf_freectx(void *vctx) {
  auto *ctx = static_cast<PROV_KDF_CTX *>(vctx);
  if (ctx == nullptr) return;
  EVP_KDF_CTX_free(ctx->kdfctx);
  krvn_kdf_data_free(ctx->kdfdata);
  KRVN_free(ctx);
}

void *kdf_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  const auto *src = static_cast<const PROV_KDF_CTX *>(vctx);
  auto *dst = static_cast<PROV_KDF_CTX *>(KRVN_zalloc(sizeof(PROV_KDF_CTX)));
  if (dst == nullptr) return nullptr;
  dst->provctx = src->provctx;
  dst->kdfctx = EVP_KDF_CTX_dup(src->kdfctx);
  if (dst->kdfctx == nullptr) {
    KRVN_free(dst);
    return nullptr;
  }
  if (src->kdfdata != nullptr) {
    if (krvn_kdf_data_up_ref(src->kdfdata) == 0) {
      EVP_KDF_CTX_free(dst->kdfctx);
      KRVN_free(dst);
      return nullptr;
    }
    dst->kdfdata = src->kdfdata;
  }
  return dst;
}

int kdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_KDF_CTX *>(vctx);
  return ctx != nullptr ? EVP_KDF_CTX_set_params(ctx->kdfctx, params) : 0;
}

int kdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_KDF_CTX *>(vctx);
  return ctx != nullptr ? EVP_KDF_CTX_get_params(ctx->kdfctx, params) : 0;
}

// The lists are the KDF's own; the fetched method stays alive in the
// library context's store after it is released here.
template <const char *Name, const KRVN_PARAM *(*List)(const EVP_KDF *)>
const KRVN_PARAM *kdf_ctx_params_of(void *, void *provctx) {
  EVP_KDF *kdf = EVP_KDF_fetch(libctx_of(provctx), Name, nullptr);
  if (kdf == nullptr) return nullptr;
  const KRVN_PARAM *params = List(kdf);
  EVP_KDF_free(kdf);
  return params;
}

constexpr char kTls1Prf[] = "TLS1-PRF";
constexpr char kHkdf[] = "HKDF";
constexpr char kScrypt[] = "SCRYPT";

}  // namespace

// The three tables differ only in the KDF each context wraps.
#define KDF_KEYEXCH_FUNCTIONS(name)                                                \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_NEWCTX, kdf_newctx_of<name>),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_INIT, kdf_init),                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DERIVE, kdf_derive),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_FREECTX, kdf_freectx),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_DUPCTX, kdf_dupctx),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS, kdf_set_ctx_params),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS,                   \
                          (kdf_ctx_params_of<name, EVP_KDF_settable_ctx_params>)), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS, kdf_get_ctx_params),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS,                   \
                          (kdf_ctx_params_of<name, EVP_KDF_gettable_ctx_params>)), \
      KRVN_DISPATCH_END

extern "C" {

const KRVN_DISPATCH krvn_kdf_tls1_prf_keyexch_functions[] = {KDF_KEYEXCH_FUNCTIONS(kTls1Prf)};
const KRVN_DISPATCH krvn_kdf_hkdf_keyexch_functions[] = {KDF_KEYEXCH_FUNCTIONS(kHkdf)};
const KRVN_DISPATCH krvn_kdf_scrypt_keyexch_functions[] = {KDF_KEYEXCH_FUNCTIONS(kScrypt)};

}  // extern "C"
