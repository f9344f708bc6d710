// The CAST-128 members of the 64-bit block mode family (big-endian words).
#include "include/internal/block64_modes.h"
#include "include/korvane/cast.h"

extern "C" {

KRVN_BLOCK64_MODE_FUNCTIONS(krvn::block64::Order::big, CAST_KEY, CAST_encrypt, CAST_decrypt,
                            CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_cfb64_encrypt, CAST_ofb64_encrypt)

}  // extern "C"
