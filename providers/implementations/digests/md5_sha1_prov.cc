// MD5 and SHA-1 of the same data side by side, with the SSL 3.0
// master-secret step.
#include "include/internal/md5_sha1.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using Md5Sha1 = krvn::prov::WithSsl3MasterSecret<
    krvn::prov::FixedDigest<MD5_SHA1_CTX, krvn_md5_sha1_init, krvn_md5_sha1_update, krvn_md5_sha1_final,
                            MD5_SHA1_CBLOCK, MD5_SHA1_DIGEST_LENGTH, 0>,
    krvn_md5_sha1_ctrl>;
}  // namespace

extern "C" const KRVN_DISPATCH krvn_md5_sha1_functions[] = {
    KRVN_DIGEST_COMMON_ENTRIES(Md5Sha1), KRVN_DIGEST_SET_CTX_ENTRIES(Md5Sha1), KRVN_DISPATCH_END};
