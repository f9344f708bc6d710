// The built-in IDEA records: ECB, CBC, 64-bit CFB and OFB over the core's
// own modes. Only ECB and CBC decryption run the block cipher backwards
// and so take the inverted schedule.
#include "crypto/evp/e_core_modes_local.h"
#include "include/internal/idea_schedule.h"

namespace {

// The schedule, not a flag, sets the direction of a block.
void idea_ecb(const unsigned char *in, unsigned char *out, const IDEA_KEY_SCHEDULE *ks, int) {
  IDEA_ecb_encrypt(in, out, ks);
}

using Modes =
    krvn::evp::CoreModes<IDEA_KEY_SCHEDULE, idea_ecb, IDEA_cbc_encrypt, IDEA_ofb64_encrypt, IDEA_cfb64_encrypt>;

int idea_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int enc) {
  const uint32_t mode = ctx->cipher->flags & EVP_CIPH_MODE;
  krvn_idea_schedule(key, krvn::evp::legacy_state<IDEA_KEY_SCHEDULE>(ctx),
                     enc == 0 && mode != EVP_CIPH_CFB_MODE && mode != EVP_CIPH_OFB_MODE);
  return 1;
}

constexpr EVP_CIPHER idea(int nid, uint32_t mode) { return Modes::record(nid, 8, 16, mode, 0, idea_init_key, true); }

const EVP_CIPHER kEcb = idea(36, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCfb = idea(35, EVP_CIPH_CFB_MODE);
const EVP_CIPHER kOfb = idea(46, EVP_CIPH_OFB_MODE);
const EVP_CIPHER kCbc = idea(34, EVP_CIPH_CBC_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_idea_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_idea_cfb64(void) { return &kCfb; }
const EVP_CIPHER *EVP_idea_ofb(void) { return &kOfb; }
const EVP_CIPHER *EVP_idea_cbc(void) { return &kCbc; }
}
