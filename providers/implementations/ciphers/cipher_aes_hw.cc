// AES key set-up for the basic modes: a decryption schedule only where the
// block cipher runs backwards (ECB and CBC decryption), and the
// vector-permute or the portable routines as this opener's capability word
// stands at the moment of each set-up.
#include "include/internal/aes_path.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes.h"
#include "providers/implementations/ciphers/cipher_basic_hw.h"

namespace {

int cipher_hw_aes_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  AES_KEY *ks = &reinterpret_cast<PROV_AES_CTX *>(dat)->ks.ks;
  dat->key_schedule = ks;
  const krvn_aes_path &path = krvn_aes_current_path();
  const bool backwards = krvn::prov::runs_backwards(dat);
  const int bits = static_cast<int>(keylen * 8);
  const int ret = backwards ? path.set_decrypt_key(key, bits, ks) : path.set_encrypt_key(key, bits, ks);
  dat->block_fn = backwards ? path.decrypt : path.encrypt;
  dat->stream_fn.cbc = dat->mode == EVP_CIPH_CBC_MODE ? path.cbc : nullptr;
  if (ret < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  return 1;
}

using Hw = krvn::prov::BasicHw<cipher_hw_aes_initkey, krvn::prov::AesFamily, krvn::prov::kGenericModes>;

}  // namespace

extern "C" {
KRVN_BASIC_MODE_HW_GETTERS(Hw, krvn_prov_cipher_hw_aes_ecb, krvn_prov_cipher_hw_aes_cbc,
                           krvn_prov_cipher_hw_aes_ofb128, krvn_prov_cipher_hw_aes_cfb128,
                           krvn_prov_cipher_hw_aes_cfb1, krvn_prov_cipher_hw_aes_cfb8, krvn_prov_cipher_hw_aes_ctr)
}
