// PBKDF2 with HMAC (PKCS #5 v2), SHA-1 and 2048 iterations unless told
// otherwise, and the SP 800-132 minimums when "pkcs5" is 0.
#include <cstdint>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr uint64_t kDefaultIter = 2048;
constexpr size_t kMinKeyBits = 112;
constexpr size_t kMinSalt = 16;
constexpr uint64_t kMinIter = 1000;
constexpr size_t kBlock = 64;

struct KDF_PBKDF2 {
  void *provctx;
  unsigned char *pass;
  size_t pass_len;
  unsigned char *salt;
  size_t salt_len;
  uint64_t iter;
  PROV_DIGEST digest;
  int lower_bound_checks;
};

void init_defaults(KDF_PBKDF2 *ctx) {
  krvn::prov::load_default_digest(&ctx->digest, "SHA1", libctx_of(ctx));
  ctx->iter = kDefaultIter;
  ctx->lower_bound_checks = 0;
}

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_PBKDF2, kdf::Provider<&KDF_PBKDF2::provctx>, kdf::Fresh<init_defaults>,
                             kdf::Secret<&KDF_PBKDF2::salt, &KDF_PBKDF2::salt_len>,
                             kdf::Secret<&KDF_PBKDF2::pass, &KDF_PBKDF2::pass_len>, kdf::Digest<&KDF_PBKDF2::digest>,
                             kdf::Value<&KDF_PBKDF2::iter>, kdf::Value<&KDF_PBKDF2::lower_bound_checks>>;

int kdf_pbkdf2_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF2 *>(vctx);
  if (params == nullptr) return 1;
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr) {
    if (krvn::prov::load_fixed_digest(&ctx->digest, params, libctx_of(ctx)) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PKCS5); p != nullptr) {
    int pkcs5 = 0;
    if (KRVN_PARAM_get_int(p, &pkcs5) == 0) return 0;
    ctx->lower_bound_checks = pkcs5 == 0 ? 1 : 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PASSWORD); p != nullptr) {
    if (krvn::prov::store_present_bytes(p, ctx->pass, ctx->pass_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT); p != nullptr) {
    if (ctx->lower_bound_checks != 0 && p->data_size < kMinSalt) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
      return 0;
    }
    if (krvn::prov::store_present_bytes(p, ctx->salt, ctx->salt_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_ITER); p != nullptr) {
    uint64_t iter = 0;
    if (KRVN_PARAM_get_uint64(p, &iter) == 0) return 0;
    if (iter < (ctx->lower_bound_checks != 0 ? kMinIter : 1)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT);
      return 0;
    }
    ctx->iter = iter;
  }
  return 1;
}

// Each block is U1 ^ U2 ^ ... ^ Uc with U1 = HMAC(P, S | INT(i)) and
// Uj = HMAC(P, Uj-1); the keyed template spares re-keying every step.
int pbkdf2_derive(const unsigned char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t iter,
                  const EVP_MD *md, unsigned char *key, size_t keylen, int lower_bound_checks) {
  const int sz = md != nullptr ? EVP_MD_get_size(md) : 0;
  if (sz <= 0) return 0;
  const size_t hlen = static_cast<size_t>(sz);
  if (keylen / hlen >= 0xFFFFFFFFu) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  if (lower_bound_checks != 0) {
    if (keylen * 8 < kMinKeyBits) {
      ERR_raise(ERR_LIB_PROV, PROV_R_KEY_SIZE_TOO_SMALL);
      return 0;
    }
    if (saltlen < kMinSalt) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
      return 0;
    }
    if (iter < kMinIter) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT);
      return 0;
    }
  }
  HMAC_CTX *keyed = HMAC_CTX_new();
  HMAC_CTX *work = HMAC_CTX_new();
  unsigned char u[kBlock];
  int ok =
      keyed != nullptr && work != nullptr && HMAC_Init_ex(keyed, pass, static_cast<int>(passlen), md, nullptr) != 0;
  uint32_t block = 1;
  for (size_t done = 0; ok != 0 && done < keylen; ++block) {
    const size_t n = keylen - done < hlen ? keylen - done : hlen;
    const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    ok = HMAC_CTX_copy(work, keyed) != 0 && (saltlen == 0 || HMAC_Update(work, salt, saltlen) != 0) &&
         HMAC_Update(work, index, 4) != 0 && HMAC_Final(work, u, nullptr) != 0;
    if (ok == 0) break;
    unsigned char *out = key + done;
    std::memcpy(out, u, n);
    for (uint64_t j = 1; ok != 0 && j < iter; ++j) {
      ok = HMAC_CTX_copy(work, keyed) != 0 && HMAC_Update(work, u, hlen) != 0 && HMAC_Final(work, u, nullptr) != 0;
      for (size_t k = 0; k < n; ++k) out[k] ^= u[k];
    }
    done += n;
  }
  KORVANE_cleanse(u, sizeof u);
  HMAC_CTX_free(work);
  HMAC_CTX_free(keyed);
  return ok;
}

int kdf_pbkdf2_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF2 *>(vctx);
  if (!krvn_prov_is_running() || kdf_pbkdf2_set_ctx_params(ctx, params) == 0) return 0;
  if (ctx->pass == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_PASS);
    return 0;
  }
  if (ctx->salt == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SALT);
    return 0;
  }
  return pbkdf2_derive(ctx->pass, ctx->pass_len, ctx->salt, ctx->salt_len, ctx->iter, krvn_prov_digest_md(&ctx->digest),
                       key, keylen, ctx->lower_bound_checks);
}

const KRVN_PARAM *kdf_pbkdf2_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_ITER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
                                     param_descr(KRVN_KDF_PARAM_PKCS5, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_pbkdf2_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_pbkdf2_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_pbkdf2_settable_ctx_params, krvn::prov::get_unlimited_size<1>,
                             kdf_pbkdf2_set_ctx_params)};

}  // extern "C"
