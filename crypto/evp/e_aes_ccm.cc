// The built-in AES-CCM records: the total length before any AAD, the data
// in one call per message, the tag fetched by control 16 after encryption
// and checked inside the data call when decrypting. After control 22 the
// context takes TLS records, each in one call. The schedule comes from the
// AES path the CPU runs best.
#include "crypto/evp/aead_record_local.h"
#include "include/internal/aes_path.h"

namespace {

struct AesCcm {
  using State = EVP_AES_CCM_CTX;
  // M and L as the controls left them reach the CCM state here.
  static int set_key(EVP_CIPHER_CTX *ctx, State *cctx, const unsigned char *key) {
    const int bits = aes_aead_key_bits(ctx);
    if (bits == 0) return 0;
    const krvn_aes_path &path = krvn_aes_current_path();
    path.set_encrypt_key(key, bits, &cctx->ks);
    CRYPTO_ccm128_init(&cctx->ccm, static_cast<unsigned int>(cctx->M), static_cast<unsigned int>(cctx->L),
                       &cctx->ks, path.encrypt);
    return 1;
  }
};
using Ccm = krvn::evp::CcmRecord<AesCcm>;

const EVP_CIPHER kAes128Ccm = Ccm::record(896, 16);
const EVP_CIPHER kAes192Ccm = Ccm::record(899, 24);
const EVP_CIPHER kAes256Ccm = Ccm::record(902, 32);

}  // namespace

extern "C" {

const EVP_CIPHER *EVP_aes_128_ccm(void) { return &kAes128Ccm; }
const EVP_CIPHER *EVP_aes_192_ccm(void) { return &kAes192Ccm; }
const EVP_CIPHER *EVP_aes_256_ccm(void) { return &kAes256Ccm; }

}  // extern "C"
