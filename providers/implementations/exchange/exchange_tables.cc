// The default provider's key exchanges, in the order its query hands them
// out.
#include "providers/implementations/exchange/exchanges.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keyexch_algs[] = {
    {"ECDH", "provider=default", krvn_ecdh_keyexch_functions, nullptr},
    {"X25519:1.3.101.110", "provider=default", krvn_x25519_keyexch_functions, nullptr},
    {"X448:1.3.101.111", "provider=default", krvn_x448_keyexch_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
