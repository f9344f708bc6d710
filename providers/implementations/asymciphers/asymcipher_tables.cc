// The default provider's asymmetric ciphers, in the order its query hands
// them out.
#include "providers/implementations/asymciphers/asymciphers.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_asym_cipher_algs[] = {
    {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=default", krvn_rsa_asym_cipher_functions, nullptr},
    {"SM2:1.2.156.10197.1.301", "provider=default", krvn_sm2_asym_cipher_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
