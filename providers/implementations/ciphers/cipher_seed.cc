// SEED (RFC 4269) in the legacy provider: a 128-bit key and block, ECB,
// CBC, OFB and 128-bit CFB over the core's own modes.
#include "include/internal/seed_int_modes.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using PROV_SEED_CTX = krvn::prov::LegacyCtx<SEED_KEY_SCHEDULE>;

// Joins the SEED key set-up and the core's mode routines to the shared legacy frame and produces
// four dispatch tables. The cast needs the generic context to sit at the start of a PROV_SEED_CTX.
// The key length is ignored and success is always reported, so the caller must supply a full
// 16-byte key.
int seed_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  SEED_set_key(key, &reinterpret_cast<PROV_SEED_CTX *>(ctx)->ks.ks);
  return 1;
}

using Seed = krvn::prov::CoreFamily<PROV_SEED_CTX, SEED_KEY_SCHEDULE, SEED_ecb_encrypt, krvn::seed::cbc, krvn::seed::ofb,
                                    krvn::seed::cfb,
                                    seed_initkey>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Seed, 128, 128, Mode, 0>;

}  // namespace

extern "C" {
// ECB and CBC use the block table, OFB and CFB the stream table, though all four rows declare a
// 128-bit block.
const KRVN_DISPATCH krvn_seed128ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128ofb128_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_seed128cfb128_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
}
