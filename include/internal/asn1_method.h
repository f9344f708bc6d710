// The key-method record: how a legacy key type is decoded, encoded,
// printed, compared, sized and controlled. The key families fill the
// function fields; the registry (crypto/evp/ameth_lib.cc) finds records.
#ifndef QUORIX_INCLUDE_INTERNAL_ASN1_METHOD_H
#define QUORIX_INCLUDE_INTERNAL_ASN1_METHOD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"

struct evp_pkey_asn1_method_st {
  int32_t pkey_id;
  int32_t pkey_base_id;
  uint32_t pkey_flags;
  char *pem_str;
  char *info;
  EVP_PKEY_ASN1_PUB_DECODE_FN *pub_decode;
  EVP_PKEY_ASN1_PUB_ENCODE_FN *pub_encode;
  EVP_PKEY_ASN1_CMP_FN *pub_cmp;
  EVP_PKEY_ASN1_PRINT_FN *pub_print;
  EVP_PKEY_ASN1_PRIV_DECODE_FN *priv_decode;
  EVP_PKEY_ASN1_PRIV_ENCODE_FN *priv_encode;
  EVP_PKEY_ASN1_PRINT_FN *priv_print;
  EVP_PKEY_ASN1_SIZE_FN *pkey_size;
  EVP_PKEY_ASN1_SIZE_FN *pkey_bits;
  EVP_PKEY_ASN1_SIZE_FN *pkey_security_bits;
  EVP_PKEY_ASN1_DER_DECODE_FN *param_decode;
  EVP_PKEY_ASN1_DER_ENCODE_FN *param_encode;
  EVP_PKEY_ASN1_SIZE_FN *param_missing;
  EVP_PKEY_ASN1_COPY_FN *param_copy;
  EVP_PKEY_ASN1_CMP_FN *param_cmp;
  EVP_PKEY_ASN1_PRINT_FN *param_print;
  EVP_PKEY_ASN1_SIG_PRINT_FN *sig_print;
  EVP_PKEY_ASN1_FREE_FN *pkey_free;
  EVP_PKEY_ASN1_CTRL_FN *pkey_ctrl;
  EVP_PKEY_ASN1_DER_DECODE_FN *old_priv_decode;
  EVP_PKEY_ASN1_DER_ENCODE_FN *old_priv_encode;
  EVP_PKEY_ASN1_ITEM_VERIFY_FN *item_verify;
  EVP_PKEY_ASN1_ITEM_SIGN_FN *item_sign;
  EVP_PKEY_ASN1_SIGINF_FN *siginf_set;
  EVP_PKEY_ASN1_SIZE_FN *pkey_check;
  EVP_PKEY_ASN1_SIZE_FN *pkey_public_check;
  EVP_PKEY_ASN1_SIZE_FN *pkey_param_check;
  EVP_PKEY_ASN1_SET_RAW_FN *set_priv_key;
  EVP_PKEY_ASN1_SET_RAW_FN *set_pub_key;
  EVP_PKEY_ASN1_GET_RAW_FN *get_priv_key;
  EVP_PKEY_ASN1_GET_RAW_FN *get_pub_key;
  size_t (*dirty_cnt)(const EVP_PKEY *pk);
  int (*export_to)(const EVP_PKEY *pk, void *to_keydata, void *importer, KRVN_LIB_CTX *libctx, const char *propq);
  int (*import_from)(const KRVN_PARAM params[], void *vpctx);
  int (*copy)(EVP_PKEY *to, EVP_PKEY *from);
  EVP_PKEY_ASN1_PRIV_DECODE_EX_FN *priv_decode_ex;
};

extern "C" {
// Frees the opener's list of added key methods (not the methods).
void krvn_asn1_app_methods_cleanup(void);
}

// Whether key methods are looked up among the built-in ones alone at this
// moment: no application added one and no engine offers one.
bool krvn_asn1_methods_only_builtin(void);

namespace krvn::asn1 {

// Whether a record answers to a PEM name given as text and length (-1: up
// to the terminator). Names compare in full and ignoring ASCII case, so
// "RSA" never finds "RSA-PSS"; a record without a name answers to none.
inline bool pem_name_is(const EVP_PKEY_ASN1_METHOD *m, const char *str, int len) {
  if (m == nullptr || m->pem_str == nullptr || str == nullptr || len < -1) return false;
  const size_t n = len == -1 ? strlen(str) : static_cast<size_t>(len);
  return strlen(m->pem_str) == n && KORVANE_strncasecmp(m->pem_str, str, n) == 0;
}

}  // namespace krvn::asn1

#endif
