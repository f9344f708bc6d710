// The default provider's key managers, in the order its query hands them
// out.
#include "providers/implementations/keymgmt/keymgmts.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keymgmt_algs[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
