// The HMAC DRBG as a deterministic derivation: instantiated from the
// caller's entropy and nonce (for RFC 6979 the private key and the message
// hash), each derive one generate. The entropy is the private key: it is
// wiped whenever it is replaced or dropped.
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_mac.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/rands/drbg_hmac.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::take_bytes;

// The generator itself lives in base. Entropy and nonce are kept beside it because seeding is put
// off until the first derive, and the context owns both buffers.
struct KDF_HMAC_DRBG {
  PROV_DRBG_HMAC base;
  void *provctx;
  unsigned char *entropy;
  unsigned char *nonce;
  size_t entropylen;
  size_t noncelen;
  // 1 once base has been seeded from the stored entropy and nonce; 0 makes the next derive seed it
  // again. It has to be copied together with K and V, or a copy would start over.
  int init;
};

// The generator's state is copied whole, so a copy goes on from where the
// original is: the same outputs, not the first ones again.
namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<
    KDF_HMAC_DRBG, kdf::ReportsNoMemory, kdf::Provider<&KDF_HMAC_DRBG::provctx>,
    kdf::Nested<&KDF_HMAC_DRBG::base, kdf::Mac<&PROV_DRBG_HMAC::ctx>, kdf::Digest<&PROV_DRBG_HMAC::digest>,
              kdf::Value<&PROV_DRBG_HMAC::K>, kdf::Value<&PROV_DRBG_HMAC::V>, kdf::Value<&PROV_DRBG_HMAC::blocklen>>,
    kdf::Secret<&KDF_HMAC_DRBG::entropy, &KDF_HMAC_DRBG::entropylen>,
    kdf::Secret<&KDF_HMAC_DRBG::nonce, &KDF_HMAC_DRBG::noncelen>, kdf::Value<&KDF_HMAC_DRBG::init>>;

int hmac_drbg_kdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(vctx);
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "entropy"); p != nullptr) {
    if (take_bytes(p, ctx->entropy, ctx->entropylen) == 0) return 0;
    // Only marks the seed as stale. As the seeding itself waits for hmac_drbg_kdf_derive, entropy
    // and nonce may arrive in either order and in separate calls.
    ctx->init = 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "nonce"); p != nullptr) {
    if (take_bytes(p, ctx->nonce, ctx->noncelen) == 0) return 0;
    ctx->init = 0;
  }
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr) {
    if (krvn::prov::load_fixed_digest(&ctx->base.digest, params, libctx_of(ctx)) == 0) return 0;
    // The generator's block length has to follow the digest, for example 32 with SHA-256 and 64
    // with SHA-512. A size below 1 fails the call before blocklen is touched.
    if (const EVP_MD *md = krvn_prov_digest_md(&ctx->base.digest); md != nullptr) {
      const int sz = EVP_MD_get_size(md);
      if (sz < 1) return 0;
      ctx->base.blocklen = static_cast<size_t>(sz);
    }
    // Loads the MAC from the same parameters, so that HMAC runs over the digest just chosen and
    // the two do not drift apart.
    if (krvn_prov_macctx_load_from_params(&ctx->base.ctx, params, "HMAC", nullptr, nullptr, libctx_of(ctx)) == 0)
      return 0;
  }
  return 1;
}

// Seeds at most once per set of inputs and then only generates, so repeated derives continue one
// output stream. An RFC 6979 signer that has to reject a candidate simply derives again for the
// next one. Passing entropy or nonce in params, even unchanged, clears init and so starts from a
// fresh seeding.
int hmac_drbg_kdf_derive(void *vctx, unsigned char *out, size_t outlen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_HMAC_DRBG *>(vctx);
  if (!krvn_prov_is_running() || hmac_drbg_kdf_set_ctx_params(ctx, params) == 0) return 0;
  if (ctx->init == 0) {
    // Both inputs must be present and non-empty, but this is checked only when seeding. No error
    // is raised, just 0 returned.
    if (ctx->entropy == nullptr || ctx->entropylen == 0 || ctx->nonce == nullptr || ctx->noncelen == 0) return 0;
    if (krvn_drbg_hmac_init(&ctx->base, ctx->entropy, ctx->entropylen, ctx->nonce, ctx->noncelen, nullptr, 0) == 0)
      return 0;
    ctx->init = 1;
  }
  return krvn_drbg_hmac_generate(&ctx->base, out, outlen, nullptr, 0);
}

// Asking for a MAC or digest that has not been loaded fails the whole call instead of reporting an
// empty name.
int hmac_drbg_kdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  const auto *ctx = static_cast<const KDF_HMAC_DRBG *>(vctx);
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "mac"); p != nullptr) {
    if (ctx->base.ctx == nullptr) return 0;
    if (KRVN_PARAM_set_utf8_string(p, EVP_MAC_get0_name(EVP_MAC_CTX_get0_mac(ctx->base.ctx))) == 0) return 0;
  }
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_DIGEST); p != nullptr) {
    const EVP_MD *md = krvn_prov_digest_md(&ctx->base.digest);
    if (md == nullptr || KRVN_PARAM_set_utf8_string(p, EVP_MD_get0_name(md)) == 0) return 0;
  }
  return 1;
}

const KRVN_PARAM *hmac_drbg_kdf_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr("mac", KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0), param_end()};
  return known;
}

// The MAC can be read back but is not offered here, because the setter always names HMAC itself.
const KRVN_PARAM *hmac_drbg_kdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr("entropy", KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr("nonce", KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0), param_end()};
  return known;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_kdf_hmac_drbg_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, hmac_drbg_kdf_derive, hmac_drbg_kdf_gettable_ctx_params,
                             hmac_drbg_kdf_settable_ctx_params, hmac_drbg_kdf_get_ctx_params,
                             hmac_drbg_kdf_set_ctx_params)};

}  // extern "C"
