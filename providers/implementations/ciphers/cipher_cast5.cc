// CAST5 (RFC 2144) in the legacy provider: variable key length (5 to 16
// bytes; shorter keys are zero-padded by the schedule), ECB, CBC, OFB and
// 64-bit CFB over the core's own modes.
#include "include/korvane/cast.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using PROV_CAST_CTX = krvn::prov::LegacyCtx<CAST_KEY>;

int cast5_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  CAST_set_key(&reinterpret_cast<PROV_CAST_CTX *>(ctx)->ks.ks, static_cast<int>(keylen), key);
  return 1;
}

using Cast = krvn::prov::CoreFamily<PROV_CAST_CTX, CAST_KEY, CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_ofb64_encrypt,
                                    CAST_cfb64_encrypt, cast5_initkey>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Cast, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_cast5128ecb_functions[] =
    KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_cast5128cbc_functions[] =
    KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_cast5128ofb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_cast5128cfb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
}
