// CAST5 (RFC 2144) in the legacy provider: variable key length (5 to 16
// bytes; shorter keys are zero-padded by the schedule), ECB, CBC, OFB and
// 64-bit CFB over the core's own modes.
#include "include/korvane/cast.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using Cast = krvn::prov::SetKeyFamily<CAST_KEY, CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_ofb64_encrypt,
                                      CAST_cfb64_encrypt, CAST_set_key>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Cast, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;

}  // namespace

extern "C" {
KRVN_LEGACY_MODE_TABLES(Row, KRVN_LEGACY_VAR_KEYLEN_PARAMS, krvn_cast5128ecb_functions, krvn_cast5128cbc_functions,
                        krvn_cast5128ofb64_functions, krvn_cast5128cfb64_functions)
}
