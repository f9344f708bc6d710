// MDC-2 over DES, a digest of the "legacy" provider, with its padding type
// as a context parameter.
#include "include/internal/err.h"
#include "include/korvane/mdc2.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {

using Core = krvn::prov::FixedDigest<MDC2_CTX, MDC2_Init, MDC2_Update, MDC2_Final, MDC2_BLOCK, MDC2_DIGEST_LENGTH, 0>;

struct Mdc2 : Core {
  // The padding type applies from the next final on; the core's init puts
  // the default back, so init applies its parameters after it.
  static int set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
    if (vctx == nullptr) return 0;
    if (params == nullptr || params->key == nullptr) return 1;
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DIGEST_PARAM_PAD_TYPE);
    unsigned int pad_type = 0;
    if (p != nullptr) {
      if (!KRVN_PARAM_get_uint(p, &pad_type)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
      static_cast<MDC2_CTX *>(vctx)->pad_type = pad_type;
    }
    return 1;
  }
  static int init(void *vctx, const KRVN_PARAM params[]) { return Core::init(vctx, params) && set_ctx_params(vctx, params); }
  static const KRVN_PARAM *settable_ctx_params(void *, void *) {
    static const KRVN_PARAM known[] = {
        krvn::prov::param_descr(KRVN_DIGEST_PARAM_PAD_TYPE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
        krvn::prov::param_end()};
    return known;
  }
};

}  // namespace

extern "C" const KRVN_DISPATCH krvn_mdc2_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Mdc2), KRVN_DIGEST_SET_CTX_ENTRIES(Mdc2),
                                                        KRVN_DISPATCH_END};
