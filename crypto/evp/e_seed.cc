// The built-in SEED records: a 128-bit key and block, ECB, CBC, 128-bit
// CFB and OFB over the core's own modes.
#include "crypto/evp/e_core_modes_local.h"
#include "include/internal/seed_int_modes.h"

namespace {

using Modes = krvn::evp::CoreModes<SEED_KEY_SCHEDULE, SEED_ecb_encrypt, krvn::seed::cbc, krvn::seed::ofb,
                                   krvn::seed::cfb>;

int seed_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  SEED_set_key(key, krvn::evp::legacy_state<SEED_KEY_SCHEDULE>(ctx));
  return 1;
}

constexpr EVP_CIPHER seed(int nid, uint32_t mode) { return Modes::record(nid, 16, 16, mode, 0, seed_init_key, false); }

const EVP_CIPHER kOfb = seed(778, EVP_CIPH_OFB_MODE);
const EVP_CIPHER kCbc = seed(777, EVP_CIPH_CBC_MODE);
const EVP_CIPHER kEcb = seed(776, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCfb = seed(779, EVP_CIPH_CFB_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_seed_ofb(void) { return &kOfb; }
const EVP_CIPHER *EVP_seed_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_seed_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_seed_cfb128(void) { return &kCfb; }
}
