// AES key set-up for the basic modes: a decryption schedule only where the
// block cipher runs backwards (ECB and CBC decryption), and the
// vector-permute or the portable routines as this opener's capability word
// says at the moment of each set-up.
#include "include/internal/aes_vperm.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes.h"

namespace {

using AesBlock = void (*)(const unsigned char *in, unsigned char *out, const AES_KEY *key);
using AesCbc = void (*)(const unsigned char *in, unsigned char *out, size_t length, const AES_KEY *key,
                        unsigned char *ivec, int enc);

// The routines in the shapes of the mode primitives.
template <AesBlock F>
void as_block(const unsigned char in[16], unsigned char out[16], const void *key) {
  F(in, out, static_cast<const AES_KEY *>(key));
}
template <AesCbc F>
void as_cbc(const unsigned char *in, unsigned char *out, size_t len, const void *key, unsigned char ivec[16],
            int enc) {
  F(in, out, len, static_cast<const AES_KEY *>(key), ivec, enc);
}

struct AesRoutines {
  int (*set_encrypt_key)(const unsigned char *, int, AES_KEY *);
  int (*set_decrypt_key)(const unsigned char *, int, AES_KEY *);
  block128_f encrypt;
  block128_f decrypt;
  cbc128_f cbc;
};

constexpr AesRoutines kVperm = {vpaes_set_encrypt_key, vpaes_set_decrypt_key, as_block<vpaes_encrypt>,
                                as_block<vpaes_decrypt>, as_cbc<vpaes_cbc_encrypt>};
constexpr AesRoutines kPortable = {AES_set_encrypt_key, AES_set_decrypt_key, as_block<AES_encrypt>,
                                   as_block<AES_decrypt>, as_cbc<AES_cbc_encrypt>};

int cipher_hw_aes_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &reinterpret_cast<PROV_AES_CTX *>(dat)->ks.ks;
  dat->key_schedule = ks;
  const AesRoutines &r = krvn_aes_vperm_usable() ? kVperm : kPortable;
  const bool backwards = (dat->mode == EVP_CIPH_ECB_MODE || dat->mode == EVP_CIPH_CBC_MODE) && !dat->encrypting;
  const int bits = static_cast<int>(keylen * 8);
  const int ret = backwards ? r.set_decrypt_key(key, bits, ks) : r.set_encrypt_key(key, bits, ks);
  dat->block_fn = backwards ? r.decrypt : r.encrypt;
  dat->stream_fn.cbc = dat->mode == EVP_CIPH_CBC_MODE ? r.cbc : nullptr;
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
