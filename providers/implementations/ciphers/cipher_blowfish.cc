// Blowfish in the legacy provider: variable key length (the schedule takes
// 1 to 72 bytes), ECB, CBC, OFB and 64-bit CFB over the core's own modes.
#include "include/korvane/blowfish.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using PROV_BLOWFISH_CTX = krvn::prov::LegacyCtx<BF_KEY>;

int blowfish_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  BF_set_key(&reinterpret_cast<PROV_BLOWFISH_CTX *>(ctx)->ks.ks, static_cast<int>(keylen), key);
  return 1;
}

using Bf = krvn::prov::CoreFamily<PROV_BLOWFISH_CTX, BF_KEY, BF_ecb_encrypt, BF_cbc_encrypt, BF_ofb64_encrypt,
                                  BF_cfb64_encrypt, blowfish_initkey>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Bf, 128, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_blowfish128ecb_functions[] =
    KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_blowfish128cbc_functions[] =
    KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_blowfish128ofb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
const KRVN_DISPATCH krvn_blowfish128cfb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, KRVN_LEGACY_VAR_KEYLEN_PARAMS);
}
