// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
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
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
