// Whirlpool (ISO/IEC 10118-3), a digest of the "legacy" provider.
#include "include/korvane/whrlpool.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Whirlpool = krvn::prov::FixedDigest<WHIRLPOOL_CTX, WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final, WHIRLPOOL_BBLOCK / 8, WHIRLPOOL_DIGEST_LENGTH, 0>;
}  // namespace

// WHIRLPOOL_BBLOCK counts bits while FixedDigest takes bytes, hence the division by 8 in the type
// above: 512 bits make a 64-byte block.
extern "C" const KRVN_DISPATCH krvn_wp_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Whirlpool), KRVN_DISPATCH_END};
