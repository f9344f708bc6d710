// The AEAD parameter record that the message-syntax code exchanges with the
// cipher parameter calls, and the forms of those calls that take it.
#ifndef QUORIX_INTERNAL_EVP_CIPHER_ASN1_H
#define QUORIX_INTERNAL_EVP_CIPHER_ASN1_H

#include "include/korvane/asn1.h"
#include "include/korvane/types.h"

extern "C" {

typedef struct {
  unsigned char iv[16];
  int iv_len;
  int tag_len;
} evp_cipher_aead_asn1_params;

// 1 or more on success, 0 or -1 on failure; asn1_params may be null for
// every mode but GCM.
int evp_cipher_param_to_asn1_ex(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params);
int evp_cipher_asn1_to_param_ex(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params);

// SEQUENCE { OCTET STRING nonce, INTEGER tag length }: set gives 1 or 0,
// get the nonce length (1 to 16) or -1.
int evp_cipher_set_asn1_aead_params(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params);
int evp_cipher_get_asn1_aead_params(EVP_CIPHER_CTX *c, ASN1_TYPE *type, evp_cipher_aead_asn1_params *asn1_params);
}

#endif
