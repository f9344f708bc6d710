// MD2 (RFC 1319), a digest of the "legacy" provider.
#include "include/korvane/md2.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Md2 = krvn::prov::FixedDigest<MD2_CTX, MD2_Init, MD2_Update, MD2_Final, MD2_BLOCK, MD2_DIGEST_LENGTH, 0>;
}  // namespace

extern "C" const KRVN_DISPATCH krvn_md2_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Md2), KRVN_DISPATCH_END};
