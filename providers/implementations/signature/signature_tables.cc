// The default provider's signatures, in the order its query hands them
// out.
#include "providers/implementations/signature/signatures.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_signature_algs[] = {
    {"ED25519:1.3.101.112", "provider=default", krvn_ed25519_signature_functions, nullptr},
    {"ED25519ph", "provider=default", krvn_ed25519ph_signature_functions, nullptr},
    {"ED25519ctx", "provider=default", krvn_ed25519ctx_signature_functions, nullptr},
    {"ED448:1.3.101.113", "provider=default", krvn_ed448_signature_functions, nullptr},
    {"ED448ph", "provider=default", krvn_ed448ph_signature_functions, nullptr},
    {"HMAC", "provider=default", krvn_mac_legacy_hmac_signature_functions, nullptr},
    {"SIPHASH", "provider=default", krvn_mac_legacy_siphash_signature_functions, nullptr},
    {"POLY1305", "provider=default", krvn_mac_legacy_poly1305_signature_functions, nullptr},
    {"CMAC", "provider=default", krvn_mac_legacy_cmac_signature_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
