// RIPEMD-160, offered by the "default" and the "legacy" provider alike.
#include "include/korvane/ripemd.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Ripemd160 = krvn::prov::FixedDigest<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final, RIPEMD160_CBLOCK, RIPEMD160_DIGEST_LENGTH, 0>;
}  // namespace

extern "C" const KRVN_DISPATCH krvn_ripemd160_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Ripemd160), KRVN_DISPATCH_END};
