// The built-in Blowfish records: a variable key length (the context's),
// ECB, CBC, 64-bit CFB and OFB over the core's own modes.
#include "crypto/evp/e_core_modes_local.h"
#include "include/korvane/blowfish.h"

namespace {

using Modes = krvn::evp::CoreModes<BF_KEY, BF_ecb_encrypt, BF_cbc_encrypt, BF_ofb64_encrypt, BF_cfb64_encrypt>;

int bf_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  if (ctx->key_len < 0) return 0;
  BF_set_key(krvn::evp::legacy_state<BF_KEY>(ctx), ctx->key_len, key);
  return 1;
}

constexpr EVP_CIPHER bf(int nid, uint32_t mode) {
  return Modes::record(nid, 8, 16, mode, EVP_CIPH_VARIABLE_LENGTH, bf_init_key, true);
}

const EVP_CIPHER kEcb = bf(92, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCbc = bf(91, EVP_CIPH_CBC_MODE);
const EVP_CIPHER kCfb = bf(93, EVP_CIPH_CFB_MODE);
const EVP_CIPHER kOfb = bf(94, EVP_CIPH_OFB_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_bf_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_bf_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_bf_cfb64(void) { return &kCfb; }
const EVP_CIPHER *EVP_bf_ofb(void) { return &kOfb; }
}
