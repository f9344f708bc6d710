// MD4 (RFC 1320), a digest of the "legacy" provider.
#include "include/korvane/md4.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Md4 = krvn::prov::FixedDigest<MD4_CTX, MD4_Init, MD4_Update, MD4_Final, MD4_CBLOCK, MD4_DIGEST_LENGTH, 0>;
}  // namespace

extern "C" const KRVN_DISPATCH krvn_md4_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Md4), KRVN_DISPATCH_END};
