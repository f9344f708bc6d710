// The built-in AES-GCM records: a message is AAD, then data, then the
// final call that makes or checks the tag; after control 22 one TLS record
// goes through in a single call with its explicit IV, payload and tag.
// The schedule comes from the AES path the CPU runs best.
#include "crypto/evp/aead_record_local.h"
#include "include/internal/aes_path.h"

namespace {

struct AesGcm {
  using State = EVP_AES_GCM_CTX;
  static int set_key(EVP_CIPHER_CTX *ctx, State *gctx, const unsigned char *key) {
    const int bits = aes_aead_key_bits(ctx);
    if (bits == 0) return 0;
    const krvn_aes_path &path = krvn_aes_current_path();
    path.set_encrypt_key(key, bits, &gctx->ks);
    CRYPTO_gcm128_init(&gctx->gcm, &gctx->ks, path.encrypt);
    return 1;
  }
};
using Gcm = krvn::evp::GcmRecord<AesGcm>;
static_assert(Gcm::kCountsRecords, "AES-GCM refuses the TLS record that would wrap its count");

const EVP_CIPHER kAes128Gcm = Gcm::record(895, 16);
const EVP_CIPHER kAes192Gcm = Gcm::record(898, 24);
const EVP_CIPHER kAes256Gcm = Gcm::record(901, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_gcm(void) { return &kAes128Gcm; }
const EVP_CIPHER *EVP_aes_192_gcm(void) { return &kAes192Gcm; }
const EVP_CIPHER *EVP_aes_256_gcm(void) { return &kAes256Gcm; }

}  // extern "C"
