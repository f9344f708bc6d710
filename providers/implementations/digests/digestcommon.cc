// The reply every digest gives about itself.
#include "providers/implementations/digests/digestcommon.h"

#include "include/internal/err.h"
#include "include/korvane/proverr.h"

extern "C" {

// Answers a digest's parameter query from the constants its family passes in, without a context.
// Each key is looked up on its own: one the caller did not ask for is skipped, and an array asking
// for none still succeeds. The first value that cannot be stored ends the call with 0, leaving
// earlier ones written.
int krvn_digest_default_get_params(KRVN_PARAM params[], size_t blksz, size_t paramsz, unsigned long flags) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_BLOCK_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, blksz))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, paramsz))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_XOF);
  if (p != nullptr && !KRVN_PARAM_set_int(p, (flags & KRVN_DIGEST_FLAG_XOF) != 0))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  p = KRVN_PARAM_locate(params, KRVN_DIGEST_PARAM_ALGID_ABSENT);
  // The comparison reduces the flag to 0 or 1: flags of 0x0002 give 1 here, not 2, and 0 for
  // "xof".
  if (p != nullptr && !KRVN_PARAM_set_int(p, (flags & KRVN_DIGEST_FLAG_ALGID_ABSENT) != 0))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// The list is static, so callers may keep the pointer and must not free it.
const KRVN_PARAM *krvn_digest_default_gettable_params(void *) {
  static const KRVN_PARAM known[] = {
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_BLOCK_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_XOF, KRVN_PARAM_INTEGER, 4),
      krvn::prov::param_descr(KRVN_DIGEST_PARAM_ALGID_ABSENT, KRVN_PARAM_INTEGER, 4),
      krvn::prov::param_end(),
  };
  return known;
}

}  // extern "C"
