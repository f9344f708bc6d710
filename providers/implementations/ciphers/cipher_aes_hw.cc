// AES key set-up for the basic modes: a decryption schedule only where the
// block cipher runs backwards (ECB and CBC decryption), and the
// vector-permute or the portable routines as this opener's capability word
// stands at the moment of each set-up.
#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes.h"

namespace {

int cipher_hw_aes_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &reinterpret_cast<PROV_AES_CTX *>(dat)->ks.ks;
  dat->key_schedule = ks;
  const krvn_aes_path &path = krvn_aes_current_path();
  const bool backwards = (dat->mode == EVP_CIPH_ECB_MODE || dat->mode == EVP_CIPH_CBC_MODE) && !dat->encrypting;
  const int bits = static_cast<int>(keylen * 8);
  const int ret = backwards ? path.set_decrypt_key(key, bits, ks) : path.set_encrypt_key(key, bits, ks);
  dat->block_fn = backwards ? path.decrypt : path.encrypt;
  dat->stream_fn.cbc = dat->mode == EVP_CIPH_CBC_MODE ? path.cbc : nullptr;
  if (ret < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  return 1;
}

void cipher_hw_aes_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<krvn::prov::AesFamily>(dst, src);
}

constexpr PROV_CIPHER_HW table(PROV_CIPHER_HW_FN *mode) { return {cipher_hw_aes_initkey, mode, cipher_hw_aes_copyctx}; }

constexpr PROV_CIPHER_HW kEcb = table(krvn_cipher_hw_generic_ecb);
constexpr PROV_CIPHER_HW kCbc = table(krvn_cipher_hw_generic_cbc);
constexpr PROV_CIPHER_HW kOfb128 = table(krvn_cipher_hw_generic_ofb128);
constexpr PROV_CIPHER_HW kCfb128 = table(krvn_cipher_hw_generic_cfb128);
constexpr PROV_CIPHER_HW kCfb1 = table(krvn_cipher_hw_generic_cfb1);
constexpr PROV_CIPHER_HW kCfb8 = table(krvn_cipher_hw_generic_cfb8);
constexpr PROV_CIPHER_HW kCtr = table(krvn_cipher_hw_generic_ctr);

}  // namespace

extern "C" {
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ecb(size_t) { return &kEcb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cbc(size_t) { return &kCbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ofb128(size_t) { return &kOfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb128(size_t) { return &kCfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb1(size_t) { return &kCfb1; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_cfb8(size_t) { return &kCfb8; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aes_ctr(size_t) { return &kCtr; }
}
