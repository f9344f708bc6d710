// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
    {"EC:id-ecPublicKey:1.2.840.10045.2.1", "provider=default", krvn_ec_keymgmt_functions,
     "Korvane EC implementation"},
    {"SM2:1.2.156.10197.1.301", "provider=default", krvn_sm2_keymgmt_functions, "Korvane SM2 implementation"},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
