// Camellia key set-up: one schedule serves both directions; ECB and CBC
// decryption take the inverse block function, and CBC hands whole runs to
// the Camellia CBC routine.
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_camellia.h"

namespace {

int cipher_hw_camellia_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  CAMELLIA_KEY *ks = &reinterpret_cast<PROV_CAMELLIA_CTX *>(dat)->ks.ks;
  dat->key_schedule = ks;
  if (Camellia_set_key(key, static_cast<int>(keylen * 8), ks) < 0)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  const bool backwards = (dat->mode == EVP_CIPH_ECB_MODE || dat->mode == EVP_CIPH_CBC_MODE) && !dat->encrypting;
  dat->block_fn = backwards ? krvn::block_fn_of<CAMELLIA_KEY, Camellia_decrypt>
                            : krvn::block_fn_of<CAMELLIA_KEY, Camellia_encrypt>;
  dat->stream_fn.cbc = dat->mode == EVP_CIPH_CBC_MODE ? krvn::cbc_fn_of<CAMELLIA_KEY, Camellia_cbc_encrypt> : nullptr;
  return 1;
}

void cipher_hw_camellia_copyctx(PROV_CIPHER_CTX *dst, const PROV_CIPHER_CTX *src) {
  krvn::prov::copy_family_ctx<krvn::prov::CamelliaFamily>(dst, src);
}

constexpr PROV_CIPHER_HW table(PROV_CIPHER_HW_FN *mode) {
  return {cipher_hw_camellia_initkey, mode, cipher_hw_camellia_copyctx};
}

constexpr PROV_CIPHER_HW kEcb = table(krvn_cipher_hw_generic_ecb);
constexpr PROV_CIPHER_HW kCbc = table(krvn_cipher_hw_generic_cbc);
constexpr PROV_CIPHER_HW kOfb128 = table(krvn_cipher_hw_generic_ofb128);
constexpr PROV_CIPHER_HW kCfb128 = table(krvn_cipher_hw_generic_cfb128);
constexpr PROV_CIPHER_HW kCfb1 = table(krvn_cipher_hw_generic_cfb1);
constexpr PROV_CIPHER_HW kCfb8 = table(krvn_cipher_hw_generic_cfb8);
constexpr PROV_CIPHER_HW kCtr = table(krvn_cipher_hw_generic_ctr);

}  // namespace

extern "C" {
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ecb(size_t) { return &kEcb; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cbc(size_t) { return &kCbc; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ofb128(size_t) { return &kOfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb128(size_t) { return &kCfb128; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb1(size_t) { return &kCfb1; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_cfb8(size_t) { return &kCfb8; }
const PROV_CIPHER_HW *krvn_prov_cipher_hw_camellia_ctr(size_t) { return &kCtr; }
}
