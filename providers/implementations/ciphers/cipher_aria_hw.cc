// ARIA key set-up for the basic modes: ARIA has one block routine that
// runs whichever way its schedule was built, so only ECB and CBC
// decryption build the decryption schedule. CBC, OFB and the byte-wise
// CFB modes go through the chunked mode functions.
#include "include/internal/block_fn_adapter.h"
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aria.h"
#include "providers/implementations/ciphers/cipher_basic_hw.h"

namespace {

int cipher_hw_aria_initkey(PROV_CIPHER_CTX *dat, const unsigned char *key, size_t keylen) {
  ARIA_KEY *ks = &reinterpret_cast<PROV_ARIA_CTX *>(dat)->ks.ks;
  const bool backwards = krvn::prov::runs_backwards(dat);
  const int bits = static_cast<int>(keylen * 8);
  const int ret = backwards ? krvn_aria_set_decrypt_key(key, bits, ks) : krvn_aria_set_encrypt_key(key, bits, ks);
  if (ret < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_KEY_SETUP_FAILED, 0);
  dat->key_schedule = ks;
  dat->block_fn = krvn::block_fn_of<ARIA_KEY, krvn_aria_encrypt>;
  dat->stream_fn.cbc = nullptr;
  return 1;
}

constexpr krvn::prov::BasicModes kModes = {
    .ecb = krvn_cipher_hw_generic_ecb,
    .cbc = krvn_cipher_hw_chunked_cbc,
    .ofb128 = krvn_cipher_hw_chunked_ofb128,
    .cfb128 = krvn_cipher_hw_chunked_cfb128,
    .cfb1 = krvn_cipher_hw_generic_cfb1,
    .cfb8 = krvn_cipher_hw_chunked_cfb8,
    .ctr = krvn_cipher_hw_generic_ctr,
};

using Hw = krvn::prov::BasicHw<cipher_hw_aria_initkey, krvn::prov::AriaFamily, kModes>;

}  // namespace

extern "C" {
KRVN_BASIC_MODE_HW_GETTERS(Hw, krvn_prov_cipher_hw_aria_ecb, krvn_prov_cipher_hw_aria_cbc,
                           krvn_prov_cipher_hw_aria_ofb128, krvn_prov_cipher_hw_aria_cfb128,
                           krvn_prov_cipher_hw_aria_cfb1, krvn_prov_cipher_hw_aria_cfb8, krvn_prov_cipher_hw_aria_ctr)
}
