// SHA-1 and the SHA-2 family. SHA-1 also offers the SSL 3.0 master-secret
// step.
#include "include/internal/sha.h"
#include "providers/implementations/digests/digestcommon.h"
#include "providers/implementations/digests/digests.h"

namespace {
using krvn::prov::FixedDigest;
// Every type below passes this flag, SHA-1 included, whereas the MD5 and SM3 types pass 0.
constexpr unsigned long kAlgidAbsent = KRVN_DIGEST_FLAG_ALGID_ABSENT;

using Sha1 = krvn::prov::WithSsl3MasterSecret<
    FixedDigest<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final, SHA_CBLOCK, SHA_DIGEST_LENGTH, kAlgidAbsent>,
    krvn_sha1_ctrl>;
using Sha224 = FixedDigest<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final, SHA256_CBLOCK,
                           SHA224_DIGEST_LENGTH, kAlgidAbsent>;
using Sha256 = FixedDigest<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final, SHA256_CBLOCK,
                           SHA256_DIGEST_LENGTH, kAlgidAbsent>;
using Sha256_192 =
    FixedDigest<SHA256_CTX, krvn_sha256_192_init, SHA256_Update, SHA256_Final, SHA256_CBLOCK, 24, kAlgidAbsent>;
using Sha384 = FixedDigest<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final, SHA512_CBLOCK,
                           SHA384_DIGEST_LENGTH, kAlgidAbsent>;
using Sha512 = FixedDigest<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final, SHA512_CBLOCK,
                           SHA512_DIGEST_LENGTH, kAlgidAbsent>;
using Sha512_224 = FixedDigest<SHA512_CTX, krvn_sha512_224_init, SHA512_Update, SHA512_Final, SHA512_CBLOCK,
                               SHA224_DIGEST_LENGTH, kAlgidAbsent>;
using Sha512_256 = FixedDigest<SHA512_CTX, krvn_sha512_256_init, SHA512_Update, SHA512_Final, SHA512_CBLOCK,
                               SHA256_DIGEST_LENGTH, kAlgidAbsent>;
}  // namespace

extern "C" {
// The one table here with set-parameter entries: they reach krvn_sha1_ctrl, which
// WithSsl3MasterSecret adds to the plain digest.
const KRVN_DISPATCH krvn_sha1_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha1), KRVN_DIGEST_SET_CTX_ENTRIES(Sha1),
                                             KRVN_DISPATCH_END};
// SHA-224 runs on the SHA-256 context and block size, with its own init and a 28-byte result.
const KRVN_DISPATCH krvn_sha224_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha224), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_sha256_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha256), KRVN_DISPATCH_END};
// Differs from the SHA-256 type in two places only: its init function and the output size, 192 / 8
// = 24 bytes.
const KRVN_DISPATCH krvn_sha256_192_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha256_192), KRVN_DISPATCH_END};
// SHA-384 shares the SHA-512 context and its 128-byte block; the result is 48 bytes.
const KRVN_DISPATCH krvn_sha384_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha384), KRVN_DISPATCH_END};
const KRVN_DISPATCH krvn_sha512_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha512), KRVN_DISPATCH_END};
// SHA224_DIGEST_LENGTH is borrowed for its value, 28 bytes; context, block, update and final are
// those of SHA-512. The separate init matters: the standard gives this digest its own starting
// values, so it is not a shortened SHA-512 result.
const KRVN_DISPATCH krvn_sha512_224_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha512_224), KRVN_DISPATCH_END};
// Built the same way, with the 32 bytes of SHA256_DIGEST_LENGTH.
const KRVN_DISPATCH krvn_sha512_256_functions[] = {KRVN_DIGEST_COMMON_ENTRIES(Sha512_256), KRVN_DISPATCH_END};
}
