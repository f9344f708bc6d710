// The cipher method record and the cipher context as the envelope's own
// modules see them, and the calls those modules share.
#ifndef QUORIX_INTERNAL_EVP_CIPHER_H
#define QUORIX_INTERNAL_EVP_CIPHER_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/types.h"

extern "C" {

// The legacy functions of a record.
typedef int (*krvn_cipher_legacy_init_fn)(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv,
                                          int enc);
typedef int (*krvn_cipher_legacy_do_cipher_fn)(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in,
                                               size_t inl);
typedef int (*krvn_cipher_legacy_cleanup_fn)(EVP_CIPHER_CTX *ctx);
typedef int (*krvn_cipher_legacy_asn1_fn)(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type);
typedef int (*krvn_cipher_legacy_ctrl_fn)(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr);

struct evp_cipher_st {
  int32_t nid;
  int32_t block_size;
  int32_t key_len;
  int32_t iv_len;
  uint32_t flags;
  int32_t origin;
  krvn_cipher_legacy_init_fn init;
  krvn_cipher_legacy_do_cipher_fn do_cipher;
  krvn_cipher_legacy_cleanup_fn cleanup;
  int32_t ctx_size;
  krvn_cipher_legacy_asn1_fn set_asn1_parameters;
  krvn_cipher_legacy_asn1_fn get_asn1_parameters;
  krvn_cipher_legacy_ctrl_fn ctrl;
  void *app_data;

  int32_t name_id;
  char *type_name;
  const char *description;
  KRVN_PROVIDER *prov;
  int32_t refcnt;
  KRVN_FUNC_cipher_newctx_fn *newctx;
  KRVN_FUNC_cipher_encrypt_init_fn *einit;
  KRVN_FUNC_cipher_decrypt_init_fn *dinit;
  KRVN_FUNC_cipher_update_fn *cupdate;
  KRVN_FUNC_cipher_final_fn *cfinal;
  KRVN_FUNC_cipher_cipher_fn *ccipher;
  KRVN_FUNC_cipher_freectx_fn *freectx;
  KRVN_FUNC_cipher_dupctx_fn *dupctx;
  KRVN_FUNC_cipher_get_params_fn *get_params;
  KRVN_FUNC_cipher_get_ctx_params_fn *get_ctx_params;
  KRVN_FUNC_cipher_set_ctx_params_fn *set_ctx_params;
  KRVN_FUNC_cipher_gettable_params_fn *gettable_params;
  KRVN_FUNC_cipher_gettable_ctx_params_fn *gettable_ctx_params;
  KRVN_FUNC_cipher_settable_ctx_params_fn *settable_ctx_params;
};

struct evp_cipher_ctx_st {
  const EVP_CIPHER *cipher;
  ENGINE *engine;
  int32_t encrypt;
  int32_t buf_len;
  unsigned char oiv[EVP_MAX_IV_LENGTH];
  unsigned char iv[EVP_MAX_IV_LENGTH];
  unsigned char buf[EVP_MAX_BLOCK_LENGTH];
  int32_t num;
  void *app_data;
  int32_t key_len;
  int32_t iv_len;
  uint32_t flags;
  void *cipher_data;
  int32_t final_used;
  int32_t block_mask;
  unsigned char final[EVP_MAX_BLOCK_LENGTH];
  void *algctx;
  EVP_CIPHER *fetched_cipher;
};

// The record's life: the zero-filled record with one reference, the final
// release, and the constructor the generic fetch calls.
EVP_CIPHER *evp_cipher_new(void);
void evp_cipher_free_int(EVP_CIPHER *cipher);
void *evp_cipher_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov);
int evp_cipher_get_number(const EVP_CIPHER *cipher);

// 1 when two buffers of len bytes overlap without being the same buffer.
int krvn_is_partially_overlapping(const void *ptr1, const void *ptr2, int len);

// The provider parameter calls: 0 for no cipher, -1 for a record without
// provider, an error and 0 for a provider without the function.
int evp_cipher_call_get_params(const EVP_CIPHER *cipher, KRVN_PARAM params[]);
int evp_cipher_call_get_ctx_params(const EVP_CIPHER *cipher, void *algctx, KRVN_PARAM params[]);
int evp_cipher_call_set_ctx_params(const EVP_CIPHER *cipher, void *algctx, const KRVN_PARAM params[]);

// Look-up by name in a library context, through the name table and then
// the name map.
const EVP_CIPHER *evp_get_cipherbyname_ex(KRVN_LIB_CTX *libctx, const char *name);
}

#endif
