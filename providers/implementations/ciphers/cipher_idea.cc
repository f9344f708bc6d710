// IDEA in the legacy provider: a 128-bit key, ECB, CBC, OFB and 64-bit CFB
// over the core's own modes. Only ECB and CBC decryption run the block
// cipher backwards and so need the inverted schedule.
#include "include/internal/idea_schedule.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using PROV_IDEA_CTX = krvn::prov::LegacyCtx<IDEA_KEY_SCHEDULE>;

int idea_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t) {
  krvn_idea_schedule(key, &reinterpret_cast<PROV_IDEA_CTX *>(ctx)->ks.ks,
                     !ctx->encrypting && (ctx->mode == EVP_CIPH_ECB_MODE || ctx->mode == EVP_CIPH_CBC_MODE));
  return 1;
}

// The schedule, not a flag, sets the direction of a block.
void idea_ecb(const unsigned char *in, unsigned char *out, const IDEA_KEY_SCHEDULE *ks, int) {
  IDEA_ecb_encrypt(in, out, ks);
}

using Idea = krvn::prov::CoreFamily<PROV_IDEA_CTX, IDEA_KEY_SCHEDULE, idea_ecb, IDEA_cbc_encrypt, IDEA_ofb64_encrypt,
                                    IDEA_cfb64_encrypt, idea_initkey>;
template <unsigned int Mode>
using Row = krvn::prov::LegacyRow<Idea, 128, 64, Mode, 0>;

}  // namespace

extern "C" {
const KRVN_DISPATCH krvn_idea128ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_ECB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_idea128cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Row<EVP_CIPH_CBC_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_idea128ofb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_OFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
const KRVN_DISPATCH krvn_idea128cfb64_functions[] =
    KRVN_LEGACY_STREAM_TABLE(Row<EVP_CIPH_CFB_MODE>, KRVN_LEGACY_FIXED_PARAMS);
}
