// The default provider's key encapsulations, in the order its query hands
// them out.
#include "providers/implementations/kem/kems.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_kem_algs[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
