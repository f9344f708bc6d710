// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
    {"X25519:1.3.101.110", "provider=default", krvn_x25519_keymgmt_functions, "Korvane X25519 implementation"},
    {"X448:1.3.101.111", "provider=default", krvn_x448_keymgmt_functions, "Korvane X448 implementation"},
    {"ED25519:1.3.101.112", "provider=default", krvn_ed25519_keymgmt_functions, "Korvane ED25519 implementation"},
    {"ED448:1.3.101.113", "provider=default", krvn_ed448_keymgmt_functions, "Korvane ED448 implementation"},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
