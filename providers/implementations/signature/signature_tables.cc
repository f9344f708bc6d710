// The default provider's signatures, in the order its query hands them
// out.
#include "providers/implementations/signature/signatures.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_signature_algs[] = {
    {"HMAC", "provider=default", krvn_mac_legacy_hmac_signature_functions, nullptr},
    {"SIPHASH", "provider=default", krvn_mac_legacy_siphash_signature_functions, nullptr},
    {"POLY1305", "provider=default", krvn_mac_legacy_poly1305_signature_functions, nullptr},
    {"CMAC", "provider=default", krvn_mac_legacy_cmac_signature_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
