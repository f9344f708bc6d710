// POLY1305: the one-time authenticator of RFC 8439 over a 32-byte key. The
// core picks its routine set when the key is set up.
#include "include/internal/err.h"
#include "include/internal/poly1305.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Wraps the Poly1305 core as a provider MAC whose key may authenticate a single message. Context
// creation, duplication and freeing come from the shared base, while the methods here move one
// flag: setting a key clears it, and update and final raise it. Init consults that flag to decide
// whether it may succeed without a key. The dispatch table at the end exposes the methods.
struct Poly1305Ctx {
  void *provctx;
  int updated;  // data or a final went through since the last key
  POLY1305 poly1305;
};

struct Poly1305Mac : krvn::prov::MacContextOf<Poly1305Ctx> {
  // The one place that clears updated, reached both from init's key argument and from the key
  // parameter.
  static int setkey(Poly1305Ctx *ctx, const unsigned char *key, size_t keylen) {
    if (keylen != POLY1305_KEY_SIZE) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    Poly1305_Init(&ctx->poly1305, key);
    ctx->updated = 0;
    return 1;
  }

  // A null list or one without a key succeeds and changes nothing, so init can call this
  // unconditionally.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (params == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
    if (p == nullptr) return 1;
    return setkey(static_cast<Poly1305Ctx *>(vctx), static_cast<const unsigned char *>(p->data), p->data_size);
  }

  // Without a fresh key the authenticator can only go on from a key that
  // has absorbed nothing yet.
  static int init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
    Poly1305Ctx *ctx = static_cast<Poly1305Ctx *>(vctx);
    // Parameters go first, so a key passed as an argument replaces one given in the list.
    if (!krvn_prov_is_running() || !set_ctx_params(ctx, params)) return 0;
    if (key != nullptr) return setkey(ctx, key, keylen);
    // After init(key), update, a keyless init returns 0; a key just taken from params has reset
    // the flag, so it returns 1.
    return ctx->updated == 0;
  }

  static int update(void *vctx, const unsigned char *in, size_t inl) {
    Poly1305Ctx *ctx = static_cast<Poly1305Ctx *>(vctx);
    // Raised even when inl is 0, so an empty update also counts as using the key.
    ctx->updated = 1;
    if (inl != 0) Poly1305_Update(&ctx->poly1305, in, inl);
    return 1;
  }

  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
    // Checked before any state changes, so a buffer that is too small leaves the computation
    // intact.
    if (!krvn_prov_is_running() || outsize < POLY1305_DIGEST_SIZE) return 0;
    Poly1305Ctx *ctx = static_cast<Poly1305Ctx *>(vctx);
    // A final with no data still spends the key.
    ctx->updated = 1;
    Poly1305_Final(&ctx->poly1305, out);
    *outl = POLY1305_DIGEST_SIZE;
    return 1;
  }

  static int get_params(KRVN_PARAM params[]) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
    return p == nullptr || KRVN_PARAM_set_size_t(p, POLY1305_DIGEST_SIZE);
  }

  static const KRVN_PARAM *gettable_params(void *) {
    static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_end()};
    return known;
  }
  static const KRVN_PARAM *settable_ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0), param_end()};
    return known;
  }
};

}  // namespace

// The output size is a constant, so it is answered by get_params, which needs no context.
extern "C" const KRVN_DISPATCH krvn_poly1305_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, &Poly1305Mac::newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, &Poly1305Mac::dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, &Poly1305Mac::freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, &Poly1305Mac::init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, &Poly1305Mac::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, &Poly1305Mac::final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_PARAMS, &Poly1305Mac::gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_PARAMS, &Poly1305Mac::get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, &Poly1305Mac::settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, &Poly1305Mac::set_ctx_params),
    KRVN_DISPATCH_END,
};
