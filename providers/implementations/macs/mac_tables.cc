// The MAC rows of the "default" provider, in the order its query hands
// them out: names (the first is the canonical one, the dotted object
// identifiers are aliases) and the dispatch table of each.
#include "providers/implementations/macs/macs.h"

namespace {
constexpr const char *kDefault = "provider=default";
}  // namespace

extern "C" const KRVN_ALGORITHM krvn_default_mac_algs[] = {
    {"BLAKE2BMAC:1.3.6.1.4.1.1722.12.2.1", kDefault, krvn_blake2bmac_functions, nullptr},
    {"BLAKE2SMAC:1.3.6.1.4.1.1722.12.2.2", kDefault, krvn_blake2smac_functions, nullptr},
    {"CMAC", kDefault, krvn_cmac_functions, nullptr},
    {"GMAC:1.0.9797.3.4", kDefault, krvn_gmac_functions, nullptr},
    {"HMAC", kDefault, krvn_hmac_functions, nullptr},
    {"KMAC-128:KMAC128:2.16.840.1.101.3.4.2.19", kDefault, krvn_kmac128_functions, nullptr},
    {"KMAC-256:KMAC256:2.16.840.1.101.3.4.2.20", kDefault, krvn_kmac256_functions, nullptr},
    {"SIPHASH", kDefault, krvn_siphash_functions, nullptr},
    {"POLY1305", kDefault, krvn_poly1305_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
