// MD5 (RFC 1321).
#include "include/korvane/md5.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Md5 = krvn::prov::FixedDigest<MD5_CTX, MD5_Init, MD5_Update, MD5_Final, MD5_CBLOCK, MD5_DIGEST_LENGTH, 0>;
}  // namespace

// Only the common entries are listed, as MD5 offers no context parameters to set; the end entry
// closes the table.
extern "C" const KRVN_DISPATCH krvn_md5_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Md5), KRVN_DISPATCH_END};
