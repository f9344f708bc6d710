// The RC5-32 members of the 64-bit block mode family (little-endian words).
#include "include/internal/block64_modes.h"
#include "include/korvane/rc5.h"

extern "C" {

KRVN_BLOCK64_MODE_FUNCTIONS(krvn::block64::Order::little, RC5_32_KEY, RC5_32_encrypt, RC5_32_decrypt,
                            RC5_32_ecb_encrypt, RC5_32_cbc_encrypt, RC5_32_cfb64_encrypt, RC5_32_ofb64_encrypt)

}  // extern "C"
