// RSA secret-value encapsulation (RSASVE): the secret is a random z with
// 1 < z < n - 1 as nlen bytes, the encapsulation z^e mod n unpadded. Both
// directions write nlen bytes, so every output buffer comes with a length
// that must hold them.
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/securitycheck.h"
#include "providers/implementations/kem/kems.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Runs RSASVE through a context that binds one RSA key and a mode. A caller creates the context,
// attaches a key with one of the init functions, and must have selected the mode through the
// "operation" parameter, at init or with the setter, before either operation will run.
// Encapsulation draws a random secret and applies the raw public key operation to it;
// decapsulation applies the raw private key operation to get it back. With a null output buffer
// both only report the sizes needed.
constexpr int kModeUndefined = -1;
constexpr int kModeRsasve = 0;
constexpr int kOpEncapsulate = 0x1000;
constexpr int kOpDecapsulate = 0x2000;

// Each context owns its own reference on rsa: rsakem_init swaps it, rsakem_dupctx adds one for the
// copy and rsakem_freectx drops it.
struct Ctx {
  KRVN_LIB_CTX *libctx;
  RSA *rsa;  // one reference held
  int op;
  int mode;  // stays RSASVE once set, across inits
};

void *rsakem_newctx(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<Ctx *>(KRVN_zalloc(sizeof(Ctx)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  // The zeroed allocation would leave mode at 0, which is kModeRsasve, so the undefined state has
  // to be written explicitly.
  ctx->mode = kModeUndefined;
  return ctx;
}

void rsakem_freectx(void *vctx) {
  auto *ctx = static_cast<Ctx *>(vctx);
  if (ctx == nullptr) return;
  RSA_free(ctx->rsa);
  KRVN_free(ctx);
}

void *rsakem_dupctx(void *vctx) {
  const auto *src = static_cast<const Ctx *>(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<Ctx *>(KRVN_memdup(src, sizeof(Ctx)));
  if (dst == nullptr) return nullptr;
  // The byte copy duplicated the pointer but not the reference behind it. If none can be taken,
  // only the struct is freed: rsakem_freectx would drop the reference that src still owns.
  if (dst->rsa != nullptr && !RSA_add_ref(dst->rsa)) {
    KRVN_free(dst);
    return nullptr;
  }
  return dst;
}

int rsakem_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<Ctx *>(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "operation");
  // Leaving the parameter out is no error and keeps the current mode.
  if (p == nullptr) return 1;
  const char *name = nullptr;
  // The name is compared without regard to case, so "rsasve" works too. Any other name or type
  // fails and leaves the mode as it was.
  if (p->data_type != KRVN_PARAM_UTF8_STRING || !KRVN_PARAM_get_utf8_string_ptr(p, &name) || name == nullptr ||
      KORVANE_strcasecmp(name, "RSASVE") != 0)
    return 0;
  ctx->mode = kModeRsasve;
  return 1;
}

constexpr KRVN_PARAM kSettable[] = {param_descr("operation", KRVN_PARAM_UTF8_STRING, 0), param_end()};
constexpr KRVN_PARAM kGettable[] = {param_end()};

const KRVN_PARAM *rsakem_settable_ctx_params(void *, void *) { return kSettable; }
const KRVN_PARAM *rsakem_gettable_ctx_params(void *, void *) { return kGettable; }
int rsakem_get_ctx_params(void *vctx, KRVN_PARAM *) { return vctx != nullptr ? 1 : 0; }

int rsakem_init(void *vctx, void *vrsa, const KRVN_PARAM params[], int op) {
  auto *ctx = static_cast<Ctx *>(vctx);
  auto *rsa = static_cast<RSA *>(vrsa);
  if (!krvn_prov_is_running() || ctx == nullptr || rsa == nullptr) return 0;
  int protect = 0;
  // The new reference is taken before the old one is dropped, so a second init with the same key
  // cannot destroy it in between.
  if (!krvn_rsa_key_op_get_protect(rsa, op, &protect) || !RSA_add_ref(rsa)) return 0;
  RSA_free(ctx->rsa);
  ctx->rsa = rsa;
  ctx->op = op;
  // Parameters come last, so a rejected one returns 0 with the new key and op already stored.
  return rsakem_set_ctx_params(ctx, params);
}

int rsakem_encapsulate_init(void *ctx, void *rsa, const KRVN_PARAM params[]) {
  return rsakem_init(ctx, rsa, params, kOpEncapsulate);
}
int rsakem_decapsulate_init(void *ctx, void *rsa, const KRVN_PARAM params[]) {
  return rsakem_init(ctx, rsa, params, kOpDecapsulate);
}

// secret = z, nlen bytes big-endian, 2 <= z <= n - 2.
bool draw_secret(const Ctx &ctx, unsigned char *secret, int nlen) {
  BN_CTX *bnctx = BN_CTX_secure_new_ex(ctx.libctx);
  if (bnctx == nullptr) return false;
  BN_CTX_start(bnctx);
  BIGNUM *t = BN_CTX_get(bnctx), *z = BN_CTX_get(bnctx);
  // The random range excludes its upper end, so z starts in 0 to n - 4 and the added 2 moves it to
  // 2 to n - 2. With n = 3233, t is 3230, z is drawn from 0 to 3229 and ends between 2 and 3231.
  // Testing z alone covers t as well, because once BN_CTX_get fails, later calls on that context
  // fail too. The padded write keeps leading zeros, so the secret has a fixed length.
  const bool ok = z != nullptr && BN_copy(t, RSA_get0_modulus(ctx.rsa)) != nullptr && BN_sub_word(t, 3) &&
                  BN_priv_rand_range_ex(z, t, 0, bnctx) && BN_add_word(z, 2) && BN_bn2binpad(z, secret, nlen) == nlen;
  BN_CTX_end(bnctx);
  BN_CTX_free(bnctx);
  return ok;
}

int rsasve_generate(Ctx *ctx, unsigned char *out, size_t *outlen, unsigned char *secret, size_t *secretlen) {
  const int nlen = RSA_modulus_bytes(ctx->rsa);
  // Size query: either length pointer may be null, but not both, and no secret is drawn.
  if (out == nullptr) {
    KRVN_RAISE_RETURN_IF(nlen <= 0, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
    if (outlen == nullptr && secretlen == nullptr) return 0;
    if (outlen != nullptr) *outlen = static_cast<size_t>(nlen);
    if (secretlen != nullptr) *secretlen = static_cast<size_t>(nlen);
    return 1;
  }
  const size_t n = static_cast<size_t>(nlen > 0 ? nlen : 0);
  // On entry the two lengths give the room in the buffers, on success the bytes written. For a
  // 2048-bit modulus each must be at least 256.
  KRVN_RAISE_RETURN_IF(secret == nullptr || outlen == nullptr || secretlen == nullptr || nlen <= 0 || *outlen < n ||
                           *secretlen < n,
                       ERR_LIB_PROV, PROV_R_INVALID_OUTPUT_LENGTH, 0);
  if (!draw_secret(*ctx, secret, nlen)) {
    KORVANE_cleanse(secret, n);
    return 0;
  }
  // Without padding the input must be exactly nlen bytes and below n, which draw_secret
  // guarantees. On failure the secret is wiped, so the caller is not left with one that has no
  // encapsulation.
  if (RSA_encrypt_with_public_key(nlen, secret, out, ctx->rsa, RSA_NO_PADDING) <= 0) {
    KORVANE_cleanse(secret, n);
    return 0;
  }
  *outlen = n;
  *secretlen = n;
  return 1;
}

int rsasve_recover(Ctx *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  const int nlen = RSA_modulus_bytes(ctx->rsa);
  if (out == nullptr) {
    KRVN_RAISE_RETURN_IF(nlen <= 0, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
    if (outlen == nullptr) return 0;
    *outlen = static_cast<size_t>(nlen);
    return 1;
  }
  // The encapsulation must be exactly as long as the modulus; a shorter value is not padded here.
  KRVN_RAISE_RETURN_IF(nlen <= 0 || in == nullptr || inlen != static_cast<size_t>(nlen), ERR_LIB_PROV,
                       PROV_R_BAD_LENGTH, 0);
  KRVN_RAISE_RETURN_IF(outlen == nullptr || *outlen < static_cast<size_t>(nlen), ERR_LIB_PROV,
                       PROV_R_INVALID_OUTPUT_LENGTH, 0);
  const int r = RSA_decrypt_with_private_key(nlen, in, out, ctx->rsa, RSA_NO_PADDING);
  if (r <= 0) return 0;
  *outlen = static_cast<size_t>(r);
  return 1;
}

int rsakem_encapsulate(void *vctx, unsigned char *out, size_t *outlen, unsigned char *secret, size_t *secretlen) {
  auto *ctx = static_cast<Ctx *>(vctx);
  if (ctx == nullptr || ctx->rsa == nullptr) return 0;
  // The value -2 sets a missing mode apart from the plain failure 0. Size queries pass through
  // this check too, so they also need the mode to be set.
  if (ctx->mode != kModeRsasve) return -2;
  return rsasve_generate(ctx, out, outlen, secret, secretlen);
}

int rsakem_decapsulate(void *vctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  auto *ctx = static_cast<Ctx *>(vctx);
  if (ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (ctx->mode != kModeRsasve) return -2;
  return rsasve_recover(ctx, out, outlen, in, inlen);
}

}  // namespace

extern "C" const KRVN_DISPATCH krvn_rsa_asym_kem_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_NEWCTX, rsakem_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_ENCAPSULATE_INIT, rsakem_encapsulate_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_ENCAPSULATE, rsakem_encapsulate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_DECAPSULATE_INIT, rsakem_decapsulate_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_DECAPSULATE, rsakem_decapsulate),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_FREECTX, rsakem_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_DUPCTX, rsakem_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_GET_CTX_PARAMS, rsakem_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_GETTABLE_CTX_PARAMS, rsakem_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_SET_CTX_PARAMS, rsakem_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEM_SETTABLE_CTX_PARAMS, rsakem_settable_ctx_params),
    KRVN_DISPATCH_END,
};
