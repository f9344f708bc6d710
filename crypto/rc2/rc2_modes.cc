// The RC2 members of the 64-bit block mode family (little-endian words).
#include "include/internal/block64_modes.h"
#include "include/korvane/rc2.h"

extern "C" {

KRVN_BLOCK64_MODE_FUNCTIONS(krvn::block64::Order::little, RC2_KEY, RC2_encrypt, RC2_decrypt,
                            RC2_ecb_encrypt, RC2_cbc_encrypt, RC2_cfb64_encrypt, RC2_ofb64_encrypt)

}  // extern "C"
