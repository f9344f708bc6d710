// ARIA key set-up for the basic modes: ARIA has one block routine that
// runs whichever way its schedule was built, so only ECB and CBC
// decryption build the decryption schedule. CBC, OFB and the byte-wise
// CFB modes go through the chunked mode functions.
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aria.h"

namespace {

int cipher_hw_aria_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  ARIA_KEY *ks = &reinterpret_cast<PROV_ARIA_CTX *>(dat)->ks.ks;
  const bool backwards = (dat->mode == EVP_CIPH_ECB_MODE || dat->mode == EVP_CIPH_CBC_MODE) && !dat->encrypting;
  const int bits = static_cast<int>(keylen * 8);
  const int ret = backwards ? krvn_aria_set_decrypt_key(key, bits, ks) : krvn_aria_set_encrypt_key(key, bits, ks);
  if (ret < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  dat->key_schedule = ks;
  dat->block_fn = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;
  dat->stream_fn.cbc = nullptr;
  return 1;
}

void cipher_hw_aria_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<krvn::prov::AriaFamily>(dst, src);
}

constexpr PROV_CIPHER_HW table(PROV_CIPHER_HW_FN *mode) { return {cipher_hw_aria_initkey, mode, cipher_hw_aria_copyctx}; }

constexpr PROV_CIPHER_HW kEcb = table(krvn_cipher_hw_generic_ecb);
constexpr PROV_CIPHER_HW kCbc = table(krvn_cipher_hw_chunked_cbc);
constexpr PROV_CIPHER_HW kOfb128 = table(krvn_cipher_hw_chunked_ofb128);
constexpr PROV_CIPHER_HW kCfb128 = table(krvn_cipher_hw_chunked_cfb128);
constexpr PROV_CIPHER_HW kCfb1 = table(krvn_cipher_hw_generic_cfb1);
constexpr PROV_CIPHER_HW kCfb8 = table(krvn_cipher_hw_chunked_cfb8);
constexpr PROV_CIPHER_HW kCtr = table(krvn_cipher_hw_generic_ctr);

}  // namespace

extern "C" {
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ecb(size_t) { return &kEcb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cbc(size_t) { return &kCbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ofb128(size_t) { return &kOfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb128(size_t) { return &kCfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb1(size_t) { return &kCfb1; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_cfb8(size_t) { return &kCfb8; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_aria_ctr(size_t) { return &kCtr; }
}
