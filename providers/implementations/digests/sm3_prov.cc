// SM3 (GB/T 32905).
#include "include/internal/sm3.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Sm3 = krvn::prov::FixedDigest<SM3_CTX, krvn_sm3_init, krvn_sm3_update, krvn_sm3_final, SM3_CBLOCK, SM3_DIGEST_LENGTH, 0>;
}  // namespace

// Block and digest size come from the SM3 header's constants; there are no flags and no context
// parameters to set.
extern "C" const KRVN_DISPATCH krvn_sm3_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sm3), KRVN_DISPATCH_END};
