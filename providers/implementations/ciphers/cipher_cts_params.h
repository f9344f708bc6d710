// The context operations every family's ciphertext-stealing rows share:
// the layout as the context parameter "cts_mode" (also taken at
// initialisation), its description lists, and the dispatch table of a
// stealing row R made from a family's CBC row.
#ifndef QUORIX_PROVIDERS_CIPHERS_CIPHER_CTS_PARAMS_H
#define QUORIX_PROVIDERS_CIPHERS_CIPHER_CTS_PARAMS_H

#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_cts.h"

extern "C" {
int krvn_cipher_cbc_cts_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]);
int krvn_cipher_cbc_cts_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv,
                                     size_t ivlen, const KRVN_PARAM params[]);
int krvn_cipher_cbc_cts_get_ctx_params(void *vctx, KRVN_PARAM params[]);
// An unknown layout name, or a "cts_mode" that is not a UTF-8 string, is
// refused with the context unchanged.
int krvn_cipher_cbc_cts_set_ctx_params(void *vctx, const KRVN_PARAM params[]);
const KRVN_PARAM *krvn_cipher_cbc_cts_gettable_ctx_params(void *cctx, void *provctx);
const KRVN_PARAM *krvn_cipher_cbc_cts_settable_ctx_params(void *cctx, void *provctx);
}

namespace krvn::prov {

// The gettable list of the stealing rows, with the key and IV lengths
// described as unsigned integers of LengthBytes.
template <size_t LengthBytes>
const KRVN_PARAM *cts_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, LengthBytes),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, LengthBytes),
      param_descr(KRVN_CIPHER_PARAM_PADDING, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(KRVN_CIPHER_PARAM_NUM, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned int)),
      param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_CTS_MODE, KRVN_PARAM_UTF8_STRING, 0),
      param_end(),
  };
  return known;
}

}  // namespace krvn::prov

// A family whose description lists differ from the shared ones names its
// own; the rest of the table is the same for every stealing row.
#define KRVN_CIPHER_CBC_CTS_TABLE_LISTING(R, gettable, settable)                                               \
  {                                                                                                            \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                                  \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &R::freectx),                                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &R::dupctx),                                              \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &krvn_cipher_cbc_cts_encrypt_init),                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &krvn_cipher_cbc_cts_decrypt_init),                 \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &krvn_cipher_cbc_cts_block_update),                       \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &krvn_cipher_cbc_cts_block_final),                         \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &krvn_cipher_generic_cipher),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                                      \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &krvn_cipher_cbc_cts_get_ctx_params),             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &krvn_cipher_cbc_cts_set_ctx_params),             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params),           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, gettable),                                   \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, settable),                                   \
        KRVN_DISPATCH_END                                                                                      \
  }
#define KRVN_CIPHER_CBC_CTS_TABLE(R)                                                   \
  KRVN_CIPHER_CBC_CTS_TABLE_LISTING(R, &krvn_cipher_cbc_cts_gettable_ctx_params, \
                                    &krvn_cipher_cbc_cts_settable_ctx_params)

#endif
