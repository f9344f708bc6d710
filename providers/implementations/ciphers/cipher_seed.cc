// SEED (RFC 4269) in the legacy provider: a 128-bit key and block, ECB,
// CBC, OFB and 128-bit CFB over the core's own modes.
#include "include/korvane/seed.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using PROV_SEED_CTX = krvn::prov::LegacyCtx<SEED_KEY_SCHEDULE>;

int seed_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  SEED_set_key(key, &reinterpret_cast<PROV_SEED_CTX *>(ctx)->ks.ks);
  return 1;
}

// The core counts its lengths in size_t; the frame's pieces fit an int.
void seed_cbc(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
              unsigned char *iv, int enc) {
  SEED_cbc_encrypt(in, out, static_cast<size_t>(len), ks, iv, enc);
}
void seed_ofb(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
              unsigned char *iv, int32_t *num) {
  SEED_ofb128_encrypt(in, out, static_cast<size_t>(len), ks, iv, num);
}
void seed_cfb(const unsigned char *in, unsigned char *out, int32_t len, const SEED_KEY_SCHEDULE *ks,
              unsigned char *iv, int32_t *num, int enc) {
  SEED_cfb128_encrypt(in, out, static_cast<size_t>(len), ks, iv, num, enc);
}

using Seed = krvn::prov::CoreFamily<PROV_SEED_CTX, SEED_KEY_SCHEDULE, SEED_ecb_encrypt, seed_cbc, seed_ofb, seed_cfb,
                                    seed_initkey>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Seed, 128, 128, Mode, 0>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_seed128ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128ofb128_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128cfb128_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
}
