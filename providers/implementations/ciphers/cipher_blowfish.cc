// Blowfish in the legacy provider: variable key length (the schedule takes
// 1 to 72 bytes), ECB, CBC, OFB and 64-bit CFB over the core's own modes.
#include "include/korvane/blowfish.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using Bf = krvn::prov::SetKeyFamily<BF_KEY, BF_ecb_encrypt, BF_cbc_encrypt, BF_ofb64_encrypt, BF_cfb64_encrypt,
                                    BF_set_key>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Bf, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;

}  // namespace

extern "C" {
KRVN_LEGACY_MODE_TABLES(Row, KRVN_LEGACY_VAR_KEYLEN_PARAMS, krvn_blowfish128ecb_functions,
                        krvn_blowfish128cbc_functions, krvn_blowfish128ofb64_functions, krvn_blowfish128cfb64_functions)
}
