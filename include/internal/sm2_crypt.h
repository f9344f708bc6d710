// SM2 public-key encryption: the ciphertext record C1 || C3 || C2 with its
// DER codec, the buffer sizes, and encryption and decryption on an EC key.
// The provider's SM2 cipher calls these.
#ifndef QUORIX_INTERNAL_SM2_CRYPT_H
#define QUORIX_INTERNAL_SM2_CRYPT_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

extern "C" {

// C1 = (C1x, C1y) is k·G, C3 the check value H(x2 || M || y2), C2 the
// masked message; DER in that order.
struct SM2_Ciphertext_st {
  BIGNUM *C1x;
  BIGNUM *C1y;
  ASN1_OCTET_STRING *C3;
  ASN1_OCTET_STRING *C2;
};
typedef struct SM2_Ciphertext_st SM2_Ciphertext;

KRVN_DECLARE_ASN1_ITEM(SM2_Ciphertext);
SM2_Ciphertext *SM2_Ciphertext_new(void);
void SM2_Ciphertext_free(SM2_Ciphertext *a);
SM2_Ciphertext *d2i_SM2_Ciphertext(SM2_Ciphertext **a, const unsigned char **in, long len);
int i2d_SM2_Ciphertext(const SM2_Ciphertext *a, unsigned char **out);

// An upper bound of the DER ciphertext of a message of msg_len bytes; 0
// when the key's group has no field or the digest no size.
int krvn_sm2_ciphertext_size(const EC_KEY *key, const EVP_MD *digest, size_t msg_len,
                             size_t *ct_size);
// The length of C2 (the message) of a DER ciphertext.
int krvn_sm2_plaintext_size(const unsigned char *ct, size_t ct_size, size_t *pt_size);

// *ciphertext_len holds the buffer's size on entry and the DER length on
// success; the message must not be empty.
int krvn_sm2_encrypt(const EC_KEY *key, const EVP_MD *digest, const uint8_t *msg, size_t msg_len,
                     uint8_t *ciphertext_buf, size_t *ciphertext_len);
// *ptext_len holds the buffer's size on entry and the message length on
// success; on failure the buffer is left zeroed.
int krvn_sm2_decrypt(const EC_KEY *key, const EVP_MD *digest, const uint8_t *ciphertext,
                     size_t ciphertext_len, uint8_t *ptext_buf, size_t *ptext_len);

}  // extern "C"

#endif
