// SIPHASH: SipHash with settable compression and finalisation rounds and an
// 8- or 16-byte output. The state right after the key set-up is kept so
// that an init without a key restarts with the same key.
#include "include/internal/siphash.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Runs SipHash from two copies of its state: one that absorbs data and one frozen just after
// keying. Setting a key builds the first from the context's round counts and then snapshots it; a
// keyless init copies the snapshot back, so another message can start without the key being
// supplied again. Update and final touch only the running copy. Round counts are consumed at key
// set-up, so a changed count takes effect with the next key, while a changed output size is
// applied to both copies at once.
struct SipHashCtx {
  void *provctx;
  SIPHASH siphash;  // the running computation
  SIPHASH sipcopy;  // the state after the last key set-up
  uint32_t crounds;  // 0: SIPHASH_C_ROUNDS
  uint32_t drounds;  // 0: SIPHASH_D_ROUNDS
};

// Maps the unset value 0 to the default: rounds_or(0, 2) gives 2, rounds_or(4, 2) gives 4.
unsigned rounds_or(uint32_t rounds, unsigned fallback) { return rounds != 0 ? rounds : fallback; }

struct SipHashMac : krvn::prov::MacContextOf<SipHashCtx> {
  static int setkey(SipHashCtx *ctx, const unsigned char *key) {
    // The fallback is applied here and not stored, so crounds and drounds stay 0 in the context
    // until a parameter sets them.
    const int ok = krvn_siphash_init(&ctx->siphash, key, static_cast<int>(rounds_or(ctx->crounds, SIPHASH_C_ROUNDS)),
                                     static_cast<int>(rounds_or(ctx->drounds, SIPHASH_D_ROUNDS)));
    // Taken only on success, so a failed set-up does not overwrite the snapshot of the previous
    // key.
    if (ok) ctx->sipcopy = ctx->siphash;
    return ok;
  }

  // Applies the parameters in a fixed order, whatever their order in the list. A failure stops at
  // once, and settings already applied stay applied.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    SipHashCtx *ctx = static_cast<SipHashCtx *>(vctx);
    if (params == nullptr || params->key == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_SIZE);
    if (p != nullptr) {
      size_t size = 0;
      // Both copies get the size. If only the running one did, the next keyless init would bring
      // the old size back.
      if (!KRVN_PARAM_get_size_t(p, &size) || !krvn_siphash_set_hash_size(&ctx->siphash, size) ||
          !krvn_siphash_set_hash_size(&ctx->sipcopy, size))
        return 0;
    }
    // Rounds are read before the key, because setkey below builds the state from them; a list
    // holding both thus keys with the new rounds.
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_C_ROUNDS);
    if (p != nullptr && !KRVN_PARAM_get_uint32(p, &ctx->crounds)) return 0;
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_D_ROUNDS);
    if (p != nullptr && !KRVN_PARAM_get_uint32(p, &ctx->drounds)) return 0;
    p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
    if (p != nullptr &&
        (p->data_type != KRVN_PARAM_OCTET_STRING || p->data_size != SIPHASH_KEY_SIZE ||
         !setkey(ctx, static_cast<const unsigned char *>(p->data))))
      return 0;
    return 1;
  }

  static int init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
    SipHashCtx *ctx = static_cast<SipHashCtx *>(vctx);
    // Runs before the key argument is used, so rounds in params shape that key's set-up.
    if (!krvn_prov_is_running() || !set_ctx_params(ctx, params)) return 0;
    if (key == nullptr) {
      // Drops whatever was absorbed and goes back to the state just after keying.
      ctx->siphash = ctx->sipcopy;
      return 1;
    }
    return keylen == SIPHASH_KEY_SIZE && setkey(ctx, key);
  }

  static int update(void *vctx, const unsigned char *in, size_t inl) {
    if (inl != 0) krvn_siphash_update(&static_cast<SipHashCtx *>(vctx)->siphash, in, inl);
    return 1;
  }

  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
    SipHashCtx *ctx = static_cast<SipHashCtx *>(vctx);
    // The size is asked of the running state because it can differ between contexts; out must hold
    // that many bytes or nothing is written.
    const size_t hlen = krvn_siphash_hash_size(&ctx->siphash);
    if (!krvn_prov_is_running() || outsize < hlen) return 0;
    *outl = hlen;
    return krvn_siphash_final(&ctx->siphash, out, hlen);
  }

  // Reports the rounds that a key set-up would use, so a context with none set answers with the
  // defaults and not with 0.
  static int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
    SipHashCtx *ctx = static_cast<SipHashCtx *>(vctx);
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
    if (p != nullptr && !KRVN_PARAM_set_size_t(p, krvn_siphash_hash_size(&ctx->siphash))) return 0;
    p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_C_ROUNDS);
    if (p != nullptr && !KRVN_PARAM_set_uint(p, rounds_or(ctx->crounds, SIPHASH_C_ROUNDS))) return 0;
    p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_D_ROUNDS);
    if (p != nullptr && !KRVN_PARAM_set_uint(p, rounds_or(ctx->drounds, SIPHASH_D_ROUNDS))) return 0;
    return 1;
  }

  static const KRVN_PARAM *gettable_ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_descr(KRVN_MAC_PARAM_C_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_descr(KRVN_MAC_PARAM_D_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_end()};
    return known;
  }
  static const KRVN_PARAM *settable_ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                       param_descr(KRVN_MAC_PARAM_C_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_descr(KRVN_MAC_PARAM_D_ROUNDS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                       param_end()};
    return known;
  }
};

}  // namespace

// The output size depends on the context, so the table offers the context getters and no
// context-free get_params.
extern "C" const KRVN_DISPATCH krvn_siphash_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, &SipHashMac::newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, &SipHashMac::dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, &SipHashMac::freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, &SipHashMac::init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, &SipHashMac::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, &SipHashMac::final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS, &SipHashMac::gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_CTX_PARAMS, &SipHashMac::get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, &SipHashMac::settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, &SipHashMac::set_ctx_params),
    KRVN_DISPATCH_END,
};
