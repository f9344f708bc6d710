// The AES rows with ciphertext stealing: the AES CBC rows' contexts, the
// stealing update, and the layout as the context parameter "cts_mode",
// which initialisation takes too.
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_aes.h"
#include "providers/implementations/ciphers/cipher_cts.h"
#include "providers/implementations/ciphers/cipher_cts_params.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

template <size_t KeyBits>
using AesCtsRow = krvn::prov::CipherRow<krvn::prov::AesFamily, KeyBits, 128, 128, EVP_CIPH_CBC_MODE,
                                        PROV_CIPHER_FLAG_CTS, krvn_prov_cipher_hw_aes_cbc>;

// The layout parameter and initialisation are the shared stealing rows';
// the AES rows describe their sizes as 4-byte integers.
const KRVN_PARAM *aes_cbc_cts_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_CTS_MODE, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *aes_cbc_cts_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_CTS_MODE, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}

}  // namespace

#define KRVN_AES_CTS_TABLE(R) \
  KRVN_CIPHER_CBC_CTS_TABLE_LISTING(R, &aes_cbc_cts_gettable_ctx_params, &aes_cbc_cts_settable_ctx_params)

extern "C" {
const KRVN_DISPATCH krvn_aes256cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<256>);
const KRVN_DISPATCH krvn_aes192cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<192>);
const KRVN_DISPATCH krvn_aes128cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<128>);
}
