// The AES rows with ciphertext stealing: the AES CBC rows' contexts, the
// stealing update, and the layout as the context parameter "cts_mode",
// which initialisation takes too.
#include "include/internal/err.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/ciphers/cipher_aes.h"
#include "providers/implementations/ciphers/cipher_cts.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digestcommon.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

template <size_t KeyBits>
using AesCtsRow = krvn::prov::CipherRow<krvn::prov::AesFamily, KeyBits, 128, 128, EVP_CIPH_CBC_MODE,
                                        PROV_CIPHER_FLAG_CTS, krvn_prov_cipher_hw_aes_cbc>;

int aes_cbc_cts_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_CTS_MODE);
  if (p != nullptr) {
    // Room for the longest layout name; a longer text names none.
    char name[8];
    char *np = name;
    const int id = p->data_type == KRVN_PARAM_UTF8_STRING && KRVN_PARAM_get_utf8_string(p, &np, sizeof(name))
                       ? krvn_cipher_cbc_cts_mode_name2id(name)
                       : -1;
    if (id < 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    ctx->cts_variant = static_cast<uint32_t>(id);
  }
  return krvn_cipher_generic_set_ctx_params(vctx, params);
}

int aes_cbc_cts_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  auto *ctx = static_cast<PROV_CIPHER_CTX *>(vctx);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_CTS_MODE);
  if (p != nullptr) {
    const char *name = krvn_cipher_cbc_cts_mode_id2name(ctx->cts_variant);
    if (name == nullptr || !KRVN_PARAM_set_utf8_string(p, name))
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  }
  return krvn_cipher_generic_get_ctx_params(vctx, params);
}

int aes_cbc_cts_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                      const KRVN_PARAM params[]) {
  if (!krvn_cipher_generic_encrypt_init(vctx, key, keylen, iv, ivlen, nullptr)) return 0;
  return aes_cbc_cts_set_ctx_params(vctx, params);
}

int aes_cbc_cts_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                      const KRVN_PARAM params[]) {
  if (!krvn_cipher_generic_decrypt_init(vctx, key, keylen, iv, ivlen, nullptr)) return 0;
  return aes_cbc_cts_set_ctx_params(vctx, params);
}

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

#define KRVN_AES_CTS_TABLE(R)                                                                         \
  {                                                                                                   \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &R::dupctx),                                     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &aes_cbc_cts_einit),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &aes_cbc_cts_dinit),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn_cipher_cbc_cts_block_update),              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_cipher_cbc_cts_block_final),                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_cipher_generic_cipher),                    \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &aes_cbc_cts_get_ctx_params),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &aes_cbc_cts_set_ctx_params),            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &aes_cbc_cts_gettable_ctx_params),  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &aes_cbc_cts_settable_ctx_params),  \
        KRVN_DISPATCH_END                                                                             \
  }

extern "C" {
const KRVN_DISPATCH krvn_aes256cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<256>);
const KRVN_DISPATCH krvn_aes192cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<192>);
const KRVN_DISPATCH krvn_aes128cbc_cts_functions[] = KRVN_AES_CTS_TABLE(AesCtsRow<128>);
}
