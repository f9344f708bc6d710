// The default provider's asymmetric ciphers, in the order its query hands
// them out.
#include "providers/implementations/asymcipher/asymciphers.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_asym_cipher_algs[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
