// The default provider's key encapsulations, in the order its query hands
// them out.
#include "providers/implementations/kem/kems.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_kem_algs[] = {
    {"X25519:1.3.101.110", "provider=default", krvn_ecx_asym_kem_functions, nullptr},
    {"X448:1.3.101.111", "provider=default", krvn_ecx_asym_kem_functions, nullptr},
    {"EC:id-ecPublicKey:1.2.840.10045.2.1", "provider=default", krvn_ec_asym_kem_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
