// The built-in CAST5 records: a variable key length (the context's, 5 to
// 16 bytes), ECB, CBC, 64-bit CFB and OFB over the core's own modes.
#include "crypto/evp/e_core_modes_local.h"
#include "include/korvane/cast.h"

namespace {

using Modes =
    krvn::evp::CoreModes<CAST_KEY, CAST_ecb_encrypt, CAST_cbc_encrypt, CAST_ofb64_encrypt, CAST_cfb64_encrypt>;

int cast_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  if (ctx->key_len <= 0) return 0;
  CAST_set_key(krvn::evp::legacy_state<CAST_KEY>(ctx), ctx->key_len, key);
  return 1;
}

constexpr EVP_CIPHER cast5(int nid, uint32_t mode) {
  return Modes::record(nid, 8, 16, mode, EVP_CIPH_VARIABLE_LENGTH, cast_init_key, true);
}

const EVP_CIPHER kEcb = cast5(109, EVP_CIPH_ECB_MODE);
const EVP_CIPHER kCbc = cast5(108, EVP_CIPH_CBC_MODE);
const EVP_CIPHER kCfb = cast5(110, EVP_CIPH_CFB_MODE);
const EVP_CIPHER kOfb = cast5(111, EVP_CIPH_OFB_MODE);

}  // namespace

extern "C" {
const EVP_CIPHER *EVP_cast5_ecb(void) { return &kEcb; }
const EVP_CIPHER *EVP_cast5_cbc(void) { return &kCbc; }
const EVP_CIPHER *EVP_cast5_cfb64(void) { return &kCfb; }
const EVP_CIPHER *EVP_cast5_ofb(void) { return &kOfb; }
}
