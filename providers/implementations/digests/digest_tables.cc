// The digest rows of the "default" and "legacy" providers, in the order
// their queries hand them out: names (the first is the canonical one, the
// dotted object identifiers are aliases) and the dispatch table of each.
#include "providers/implementations/digests/digests.h"

namespace {
// Lists the digests each of the two providers offers, as constant rows that tie a set of names to
// a property string and a dispatch table. Nothing is computed here: an implementation is reached
// through the function table its row points at. Both arrays end in an all-null row, and the
// property string tells apart rows that carry the same names.
constexpr const char *kDefault = "provider=default";
constexpr const char *kLegacy = "provider=legacy";
// Shared because RIPEMD-160 appears in both arrays with the same dispatch table; one string keeps
// its aliases from drifting apart.
constexpr const char *kRipemd160Names = "RIPEMD-160:RIPEMD160:RIPEMD:RMD160:1.3.36.3.2.1";
}  // namespace

extern "C" {

// Names within a row are separated by colons, so "SHA256" and "2.16.840.1.101.3.4.2.1" both belong
// to the row whose canonical name is "SHA2-256". The slash in "SHA2-256/192" is part of the name,
// not a separator. Some rows have no object identifier, among them the KECCAK ones, MD5-SHA1 and
// NULL. The array carries no count, so new rows go before the all-null one.
const KRVN_ALGORITHM krvn_default_digest_algs[] = {
    {"SHA1:SHA-1:SSL3-SHA1:1.3.14.3.2.26", kDefault, krvn_sha1_functions, nullptr},
    {"SHA2-224:SHA-224:SHA224:2.16.840.1.101.3.4.2.4", kDefault, krvn_sha224_functions, nullptr},
    {"SHA2-256:SHA-256:SHA256:2.16.840.1.101.3.4.2.1", kDefault, krvn_sha256_functions, nullptr},
    {"SHA2-256/192:SHA-256/192:SHA256-192", kDefault, krvn_sha256_192_functions, nullptr},
    {"SHA2-384:SHA-384:SHA384:2.16.840.1.101.3.4.2.2", kDefault, krvn_sha384_functions, nullptr},
    {"SHA2-512:SHA-512:SHA512:2.16.840.1.101.3.4.2.3", kDefault, krvn_sha512_functions, nullptr},
    {"SHA2-512/224:SHA-512/224:SHA512-224:2.16.840.1.101.3.4.2.5", kDefault, krvn_sha512_224_functions, nullptr},
    {"SHA2-512/256:SHA-512/256:SHA512-256:2.16.840.1.101.3.4.2.6", kDefault, krvn_sha512_256_functions, nullptr},
    {"SHA3-224:2.16.840.1.101.3.4.2.7", kDefault, krvn_sha3_224_functions, nullptr},
    {"SHA3-256:2.16.840.1.101.3.4.2.8", kDefault, krvn_sha3_256_functions, nullptr},
    {"SHA3-384:2.16.840.1.101.3.4.2.9", kDefault, krvn_sha3_384_functions, nullptr},
    {"SHA3-512:2.16.840.1.101.3.4.2.10", kDefault, krvn_sha3_512_functions, nullptr},
    {"KECCAK-224", kDefault, krvn_keccak_224_functions, nullptr},
    {"KECCAK-256", kDefault, krvn_keccak_256_functions, nullptr},
    {"KECCAK-384", kDefault, krvn_keccak_384_functions, nullptr},
    {"KECCAK-512", kDefault, krvn_keccak_512_functions, nullptr},
    {"KECCAK-KMAC-128:KECCAK-KMAC128", kDefault, krvn_keccak_kmac_128_functions, nullptr},
    {"KECCAK-KMAC-256:KECCAK-KMAC256", kDefault, krvn_keccak_kmac_256_functions, nullptr},
    {"SHAKE-128:SHAKE128:2.16.840.1.101.3.4.2.11", kDefault, krvn_shake_128_functions, nullptr},
    {"SHAKE-256:SHAKE256:2.16.840.1.101.3.4.2.12", kDefault, krvn_shake_256_functions, nullptr},
    {"BLAKE2S-256:BLAKE2s256:1.3.6.1.4.1.1722.12.2.2.8", kDefault, krvn_blake2s256_functions, nullptr},
    {"BLAKE2B-512:BLAKE2b512:1.3.6.1.4.1.1722.12.2.1.16", kDefault, krvn_blake2b512_functions, nullptr},
    {"SM3:1.2.156.10197.1.401", kDefault, krvn_sm3_functions, nullptr},
    {"MD5:SSL3-MD5:1.2.840.113549.2.5", kDefault, krvn_md5_functions, nullptr},
    {"MD5-SHA1", kDefault, krvn_md5_sha1_functions, nullptr},
    {kRipemd160Names, kDefault, krvn_ripemd160_functions, nullptr},
    {"NULL", kDefault, krvn_nullmd_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Apart from RIPEMD-160, these digests are not in the default array, so a caller that has only the
// default provider does not find MD4 or WHIRLPOOL there.
const KRVN_ALGORITHM krvn_legacy_digest_algs[] = {
    {"MD2:1.2.840.113549.2.2", kLegacy, krvn_md2_functions, nullptr},
    {"MD4:1.2.840.113549.2.4", kLegacy, krvn_md4_functions, nullptr},
    {"MDC2:2.5.8.3.101", kLegacy, krvn_mdc2_functions, nullptr},
    {"WHIRLPOOL:1.0.10118.3.0.55", kLegacy, krvn_wp_functions, nullptr},
    {kRipemd160Names, kLegacy, krvn_ripemd160_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
}
