// The default provider's key exchanges, in the order its query hands them
// out.
#include "providers/implementations/exchange/exchanges.h"

extern "C" {

// The names in a row are aliases parted by colons, such as X25519 and its object identifier, and
// they lead to the same dispatch table. The table carries no count, so the row of nulls must stay
// last.
const KRVN_ALGORITHM krvn_default_keyexch_algs[] = {
    {"DH:dhKeyAgreement:1.2.840.113549.1.3.1", "provider=default", krvn_dh_keyexch_functions, nullptr},
    {"ECDH", "provider=default", krvn_ecdh_keyexch_functions, nullptr},
    {"X25519:1.3.101.110", "provider=default", krvn_x25519_keyexch_functions, nullptr},
    {"X448:1.3.101.111", "provider=default", krvn_x448_keyexch_functions, nullptr},
    {"TLS1-PRF", "provider=default", krvn_kdf_tls1_prf_keyexch_functions, nullptr},
    {"HKDF", "provider=default", krvn_kdf_hkdf_keyexch_functions, nullptr},
    {"SCRYPT:id-scrypt:1.3.6.1.4.1.11591.4.11", "provider=default", krvn_kdf_scrypt_keyexch_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
