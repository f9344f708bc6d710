// The Blowfish members of the 64-bit block mode family (big-endian words).
#include "include/internal/block64_modes.h"
#include "include/korvane/blowfish.h"

extern "C" {

KRVN_BLOCK64_MODE_FUNCTIONS(krvn::block64::Order::big, BF_KEY, BF_encrypt, BF_decrypt,
                            BF_ecb_encrypt, BF_cbc_encrypt, BF_cfb64_encrypt, BF_ofb64_encrypt)

}  // extern "C"
