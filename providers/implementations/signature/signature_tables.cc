// The default provider's signatures, in the order its query hands them
// out.
#include "providers/implementations/signature/signatures.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_signature_algs[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
