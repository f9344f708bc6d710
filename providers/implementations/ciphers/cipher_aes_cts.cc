// The AES rows with ciphertext stealing: the AES CBC rows' contexts with
// the stealing rows' update and "cts_mode" parameter.
#include "providers/implementations/ciphers/cipher_aes.h"
#include "providers/implementations/ciphers/cipher_cts.h"
#include "providers/implementations/ciphers/cipher_cts_params.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

template <size_t KeyBits>
using AesCtsRow = krvn::prov::CipherRow<krvn::prov::AesFamily, KeyBits, 128, 128, EVP_CIPH_CBC_MODE,
                                        PROV_CIPHER_FLAG_CTS, krvn_prov_cipher_hw_aes_cbc>;

}  // namespace

// The AES rows describe their key and IV lengths as 4-byte integers.
#define KRVN_AES_CTS_TABLE(R)                                                     \
  KRVN_CIPHER_CBC_CTS_TABLE_LISTING(R, &krvn::prov::cts_gettable_ctx_params<4>, \
                                    &krvn_cipher_cbc_cts_settable_ctx_params)

extern "C" {
const KRVN_DISPATCH krvn_aes256cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<256>);
const KRVN_DISPATCH krvn_aes192cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<192>);
const KRVN_DISPATCH krvn_aes128cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<128>);
}
