// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

// Maps algorithm names to dispatch tables, one row per key type, for a reader that walks the rows
// until it meets the null one. A row holds its names joined by colons, with the dotted object
// identifier last where there is one, then the property text, the dispatch table and a
// description. Several rows may point at one table: the handlers behind it are not told which name
// was asked for, so rows may share only where the keys are handled alike. CMAC therefore has a
// table apart from HMAC's. The null row must stay last, as no count is kept beside the array.
const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
    {"DH:dhKeyAgreement:1.2.840.113549.1.3.1", "provider=default", krvn_dh_keymgmt_functions,
     "Korvane PKCS#3 DH implementation"},
    {"DHX:X9.42 DH:dhpublicnumber:1.2.840.10046.2.1", "provider=default", krvn_dhx_keymgmt_functions,
     "Korvane X9.42 DH implementation"},
    {"DSA:dsaEncryption:1.2.840.10040.4.1", "provider=default", krvn_dsa_keymgmt_functions,
     "Korvane DSA implementation"},
    {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=default", krvn_rsa_keymgmt_functions,
     "Korvane RSA implementation"},
    {"RSA-PSS:RSASSA-PSS:1.2.840.113549.1.1.10", "provider=default", krvn_rsapss_keymgmt_functions,
     "Korvane RSA-PSS implementation"},
    {"EC:id-ecPublicKey:1.2.840.10045.2.1", "provider=default", krvn_ec_keymgmt_functions,
     "Korvane EC implementation"},
    {"X25519:1.3.101.110", "provider=default", krvn_x25519_keymgmt_functions, "Korvane X25519 implementation"},
    {"X448:1.3.101.111", "provider=default", krvn_x448_keymgmt_functions, "Korvane X448 implementation"},
    {"ED25519:1.3.101.112", "provider=default", krvn_ed25519_keymgmt_functions, "Korvane ED25519 implementation"},
    {"ED448:1.3.101.113", "provider=default", krvn_ed448_keymgmt_functions, "Korvane ED448 implementation"},
    {"TLS1-PRF", "provider=default", krvn_kdf_keymgmt_functions, "Korvane TLS1_PRF via EVP_PKEY implementation"},
    {"HKDF", "provider=default", krvn_kdf_keymgmt_functions, "Korvane HKDF via EVP_PKEY implementation"},
    {"SCRYPT:id-scrypt:1.3.6.1.4.1.11591.4.11", "provider=default", krvn_kdf_keymgmt_functions,
     "Korvane SCRYPT via EVP_PKEY implementation"},
    {"HMAC", "provider=default", krvn_mac_legacy_keymgmt_functions, "Korvane HMAC via EVP_PKEY implementation"},
    {"SIPHASH", "provider=default", krvn_mac_legacy_keymgmt_functions,
     "Korvane SIPHASH via EVP_PKEY implementation"},
    {"POLY1305", "provider=default", krvn_mac_legacy_keymgmt_functions,
     "Korvane POLY1305 via EVP_PKEY implementation"},
    {"CMAC", "provider=default", krvn_cmac_legacy_keymgmt_functions, "Korvane CMAC via EVP_PKEY implementation"},
    {"SM2:1.2.156.10197.1.301", "provider=default", krvn_sm2_keymgmt_functions, "Korvane SM2 implementation"},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
