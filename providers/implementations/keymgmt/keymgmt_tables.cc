// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
    {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=default", krvn_rsa_keymgmt_functions,
     "Korvane RSA implementation"},
    {"RSA-PSS:RSASSA-PSS:1.2.840.113549.1.1.10", "provider=default", krvn_rsapss_keymgmt_functions,
     "Korvane RSA-PSS implementation"},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
