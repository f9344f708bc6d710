// The default provider's signatures, in the order its query hands them
// out.
#include "providers/implementations/signature/signatures.h"

extern "C" {

// Maps algorithm names to the dispatch tables that implement them. A row's first string holds
// alternative names separated by colons, some ending in a dotted object identifier: RSA-SHA2-256,
// RSA-SHA256, sha256WithRSAEncryption and 1.2.840.113549.1.1.11 all lead to
// krvn_rsa_sha256_signature_functions. The plain RSA and ECDSA rows leave the digest to the
// caller, while the rows with a digest in the name fix it. A dispatch table declared in
// signatures.h is offered through this array only if it has a row here. The all-null row marks the
// end, so new rows go before it.
const KRVN_ALGORITHM krvn_default_signature_algs[] = {
    {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=default", krvn_rsa_signature_functions, nullptr},
    {"RSA-RIPEMD160:ripemd160WithRSA:1.3.36.3.3.1.2", "provider=default", krvn_rsa_ripemd160_signature_functions, nullptr},
    {"RSA-SHA1:RSA-SHA-1:sha1WithRSAEncryption:1.2.840.113549.1.1.5", "provider=default", krvn_rsa_sha1_signature_functions, nullptr},
    {"RSA-SHA2-224:RSA-SHA224:sha224WithRSAEncryption:1.2.840.113549.1.1.14", "provider=default", krvn_rsa_sha224_signature_functions, nullptr},
    {"RSA-SHA2-256:RSA-SHA256:sha256WithRSAEncryption:1.2.840.113549.1.1.11", "provider=default", krvn_rsa_sha256_signature_functions, nullptr},
    {"RSA-SHA2-384:RSA-SHA384:sha384WithRSAEncryption:1.2.840.113549.1.1.12", "provider=default", krvn_rsa_sha384_signature_functions, nullptr},
    {"RSA-SHA2-512:RSA-SHA512:sha512WithRSAEncryption:1.2.840.113549.1.1.13", "provider=default", krvn_rsa_sha512_signature_functions, nullptr},
    {"RSA-SHA2-512/224:RSA-SHA512-224:sha512-224WithRSAEncryption:1.2.840.113549.1.1.15", "provider=default", krvn_rsa_sha512_224_signature_functions, nullptr},
    {"RSA-SHA2-512/256:RSA-SHA512-256:sha512-256WithRSAEncryption:1.2.840.113549.1.1.16", "provider=default", krvn_rsa_sha512_256_signature_functions, nullptr},
    {"RSA-SHA3-224:id-rsassa-pkcs1-v1_5-with-sha3-224:2.16.840.1.101.3.4.3.13", "provider=default", krvn_rsa_sha3_224_signature_functions, nullptr},
    {"RSA-SHA3-256:id-rsassa-pkcs1-v1_5-with-sha3-256:2.16.840.1.101.3.4.3.14", "provider=default", krvn_rsa_sha3_256_signature_functions, nullptr},
    {"RSA-SHA3-384:id-rsassa-pkcs1-v1_5-with-sha3-384:2.16.840.1.101.3.4.3.15", "provider=default", krvn_rsa_sha3_384_signature_functions, nullptr},
    {"RSA-SHA3-512:id-rsassa-pkcs1-v1_5-with-sha3-512:2.16.840.1.101.3.4.3.16", "provider=default", krvn_rsa_sha3_512_signature_functions, nullptr},
    {"RSA-SM3:sm3WithRSAEncryption:1.2.156.10197.1.504", "provider=default", krvn_rsa_sm3_signature_functions, nullptr},
    {"ED25519:1.3.101.112", "provider=default", krvn_ed25519_signature_functions, nullptr},
    {"ED25519ph", "provider=default", krvn_ed25519ph_signature_functions, nullptr},
    {"ED25519ctx", "provider=default", krvn_ed25519ctx_signature_functions, nullptr},
    {"ED448:1.3.101.113", "provider=default", krvn_ed448_signature_functions, nullptr},
    {"ED448ph", "provider=default", krvn_ed448ph_signature_functions, nullptr},
    {"ECDSA", "provider=default", krvn_ecdsa_signature_functions, nullptr},
    {"ECDSA-SHA1:ECDSA-SHA-1:ecdsa-with-SHA1:1.2.840.10045.4.1", "provider=default", krvn_ecdsa_sha1_signature_functions, nullptr},
    {"ECDSA-SHA2-224:ECDSA-SHA224:ecdsa-with-SHA224:1.2.840.10045.4.3.1", "provider=default", krvn_ecdsa_sha224_signature_functions, nullptr},
    {"ECDSA-SHA2-256:ECDSA-SHA256:ecdsa-with-SHA256:1.2.840.10045.4.3.2", "provider=default", krvn_ecdsa_sha256_signature_functions, nullptr},
    {"ECDSA-SHA2-384:ECDSA-SHA384:ecdsa-with-SHA384:1.2.840.10045.4.3.3", "provider=default", krvn_ecdsa_sha384_signature_functions, nullptr},
    {"ECDSA-SHA2-512:ECDSA-SHA512:ecdsa-with-SHA512:1.2.840.10045.4.3.4", "provider=default", krvn_ecdsa_sha512_signature_functions, nullptr},
    {"ECDSA-SHA3-224:ecdsa_with_SHA3-224:id-ecdsa-with-sha3-224:2.16.840.1.101.3.4.3.9", "provider=default", krvn_ecdsa_sha3_224_signature_functions, nullptr},
    {"ECDSA-SHA3-256:ecdsa_with_SHA3-256:id-ecdsa-with-sha3-256:2.16.840.1.101.3.4.3.10", "provider=default", krvn_ecdsa_sha3_256_signature_functions, nullptr},
    {"ECDSA-SHA3-384:ecdsa_with_SHA3-384:id-ecdsa-with-sha3-384:2.16.840.1.101.3.4.3.11", "provider=default", krvn_ecdsa_sha3_384_signature_functions, nullptr},
    {"ECDSA-SHA3-512:ecdsa_with_SHA3-512:id-ecdsa-with-sha3-512:2.16.840.1.101.3.4.3.12", "provider=default", krvn_ecdsa_sha3_512_signature_functions, nullptr},
    {"HMAC", "provider=default", krvn_mac_legacy_hmac_signature_functions, nullptr},
    {"SIPHASH", "provider=default", krvn_mac_legacy_siphash_signature_functions, nullptr},
    {"POLY1305", "provider=default", krvn_mac_legacy_poly1305_signature_functions, nullptr},
    {"CMAC", "provider=default", krvn_mac_legacy_cmac_signature_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
