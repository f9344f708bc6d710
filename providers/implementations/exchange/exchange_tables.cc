// The default provider's key exchanges, in the order its query hands them
// out.
#include "providers/implementations/exchange/exchanges.h"

extern "C" {

const KRVN_ALGORITHM krvn_default_keyexch_algs[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
