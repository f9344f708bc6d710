// BLAKE2s-256 and BLAKE2b-512 (RFC 7693), whose output length is a context
// parameter. A context is the core's state followed by the parameter block
// the next init starts from.
#include "include/internal/blake2.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {

// Puts the two BLAKE2 cores behind one digest frame, with the output length adjustable per
// context. A size parameter lands in the parameter block; init then builds the running state from
// that block, and update and final work on the state alone. Context creation, copying and freeing
// come from the shared base, which treats state and parameters as one run of bytes, so a duplicate
// keeps the chosen length too.
template <class State, class Param>
struct Blake2Ctx {
  State state;
  Param params;
};

template <class State, class Param, size_t Block, size_t MaxOut, auto ParamInit, auto SetDigestLength, auto CoreInit,
          auto CoreUpdate, auto CoreFinal>
struct Blake2Digest : krvn::prov::ContextOf<Blake2Ctx<State, Param>> {
  using Ctx = Blake2Ctx<State, Param>;

  // A missing array or a missing size entry counts as success, because init passes its own
  // parameters through here. Only the parameter block is written, so a hash already running keeps
  // the length it was started with.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (vctx == nullptr) return 0;
    if (params == nullptr || params->key == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DIGEST_PARAM_SIZE);
    if (p == nullptr) return 1;
    size_t size = 0;
    if (!KRVN_PARAM_get_size_t(p, &size)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The range is checked before the narrowing to one byte, which would turn 257 into 1. Refusing
    // 0 also keeps it free as init's mark for no length chosen.
    if (size < 1 || size > MaxOut) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_SIZE, 0);
    SetDigestLength(&static_cast<Ctx *>(vctx)->params, static_cast<uint8_t>(size));
    return 1;
  }

  // Answers from the parameter block, not the running state. A fresh, zero-filled context reports
  // 0 until a size is set or init has run.
  static int get_ctx_params(void *vctx, KRVN_PARAM params[]) {
    if (vctx == nullptr) return 0;
    if (params == nullptr || params->key == nullptr) return 1;
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_SIZE);
    if (p != nullptr && !KRVN_PARAM_set_uint(p, static_cast<Ctx *>(vctx)->params.digest_length))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    return 1;
  }

  // A length set before or during init survives every later init: the
  // block goes back to its defaults but for the length.
  static int init(void *vctx, const KRVN_PARAM params[]) {
    // The parameters come first so that a size given with this very init takes part in it. This
    // call also turns away a null context before it is dereferenced.
    if (!krvn_prov_is_running() || !set_ctx_params(vctx, params)) return 0;
    Ctx *ctx = static_cast<Ctx *>(vctx);
    // Saved before the block is reset, which would lose it. With a size of 32 set on BLAKE2b, 32
    // is kept here, put back after the reset and read by the core's init; a 0 leaves the core's
    // default in place.
    const uint8_t length = ctx->params.digest_length;
    ParamInit(&ctx->params);
    if (length != 0) SetDigestLength(&ctx->params, length);
    return CoreInit(&ctx->state, &ctx->params);
  }

  static int update(void *vctx, const unsigned char *in, size_t inl) {
    return CoreUpdate(&static_cast<Ctx *>(vctx)->state, in, inl);
  }

  // A buffer size of 0 only asks for the length.
  static int final(void *vctx, unsigned char *out, size_t *outl, size_t outsz) {
    if (!krvn_prov_is_running()) return 0;
    Ctx *ctx = static_cast<Ctx *>(vctx);
    *outl = ctx->state.outlen;
    // The core's final has not run yet, so the caller can ask for the length, allocate, and call
    // again on the same state.
    if (outsz == 0) return 1;
    // The length is already in *outl at this point, so a refused caller learns how much room is
    // needed, and the state is still unfinished.
    if (outsz < ctx->state.outlen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_SIZE, 0);
    return CoreFinal(out, &ctx->state);
  }

  // No context is at hand here, so the size reported is the family's maximum, whatever length a
  // context has chosen.
  static int get_params(KRVN_PARAM params[]) { return krvn_digest_default_get_params(params, Block, MaxOut, 0); }

  static const KRVN_PARAM *ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {
        krvn::prov::param_descr(KRVN_DIGEST_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
        krvn::prov::param_end()};
    return known;
  }
};

using Blake2s256 = Blake2Digest<BLAKE2S_CTX, BLAKE2S_PARAM, BLAKE2S_BLOCKBYTES, BLAKE2S_OUTBYTES, krvn_blake2s_param_init,
                                krvn_blake2s_param_set_digest_length, krvn_blake2s_init, krvn_blake2s_update,
                                krvn_blake2s_final>;
using Blake2b512 = Blake2Digest<BLAKE2B_CTX, BLAKE2B_PARAM, BLAKE2B_BLOCKBYTES, BLAKE2B_OUTBYTES, krvn_blake2b_param_init,
                                krvn_blake2b_param_set_digest_length, krvn_blake2b_init, krvn_blake2b_update,
                                krvn_blake2b_final>;

}  // namespace

// One descriptor list serves both the settable and the gettable query, since the size is the only
// context parameter in either direction.
#define KRVN_BLAKE2_ENTRIES(D)                                                      \
  KRVN_DIGEST_COMMON_ENTRIES(D), KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SET_CTX_PARAMS, &D::set_ctx_params), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GET_CTX_PARAMS, &D::get_ctx_params),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS, &D::ctx_params),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_DIGEST_GETTABLE_CTX_PARAMS, &D::ctx_params), KRVN_DISPATCH_END

extern "C" {
const KRVN_DISPATCH krvn_blake2s256_functions[] = {KRVN_BLAKE2_ENTRIES(Blake2s256)};
const KRVN_DISPATCH krvn_blake2b512_functions[] = {KRVN_BLAKE2_ENTRIES(Blake2b512)};
}
