/* Cryptographic message objects: a content-info record carrying data,
 * signed data, enveloped data, signed-and-enveloped data, digested data or
 * encrypted data; their construction, signing and encryption through
 * filter chains; and the S/MIME face over them. */
#ifndef KORVANE_PKCS7_H
#define KORVANE_PKCS7_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/asn1t.h"
#include "korvane/objects.h"
#include "korvane/pkcs7err.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The trust store and verification context are named by their record
 * tags, so this header leaves their type names to their own module. */
struct x509_store_st;
struct x509_store_ctx_st;

/* The library context and property query of a message; every member of
 * the message that fetches (signers, recipients, encrypted content) holds
 * a borrowed pointer to its owner's. */
typedef struct PKCS7_CTX_st {
  KRVN_LIB_CTX *libctx;
  char *propq;
} PKCS7_CTX;

typedef struct pkcs7_issuer_and_serial_st {
  X509_NAME *issuer;
  ASN1_INTEGER *serial;
} PKCS7_ISSUER_AND_SERIAL;

typedef struct pkcs7_signer_info_st {
  ASN1_INTEGER *version;
  PKCS7_ISSUER_AND_SERIAL *issuer_and_serial;
  X509_ALGOR *digest_alg;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *auth_attr;
  X509_ALGOR *digest_enc_alg;
  ASN1_OCTET_STRING *enc_digest;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unauth_attr;
  /* Not encoded: the signing key (one reference) and the owner's context. */
  EVP_PKEY *pkey;
  const PKCS7_CTX *ctx;
} PKCS7_SIGNER_INFO;
KRVN_DEFINE_STACK_OF(PKCS7_SIGNER_INFO)

typedef struct pkcs7_recip_info_st {
  ASN1_INTEGER *version;
  PKCS7_ISSUER_AND_SERIAL *issuer_and_serial;
  X509_ALGOR *key_enc_algor;
  ASN1_OCTET_STRING *enc_key;
  /* Not encoded: the recipient certificate (one reference) and the
   * owner's context. */
  X509 *cert;
  const PKCS7_CTX *ctx;
} PKCS7_RECIP_INFO;
KRVN_DEFINE_STACK_OF(PKCS7_RECIP_INFO)

struct pkcs7_st;

typedef struct pkcs7_signed_st {
  ASN1_INTEGER *version;
  KORVANE_STACK_OF(X509_ALGOR) *md_algs;
  KORVANE_STACK_OF(X509) *cert;
  KORVANE_STACK_OF(X509_CRL) *crl;
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *signer_info;
  struct pkcs7_st *contents;
} PKCS7_SIGNED;

typedef struct pkcs7_enc_content_st {
  ASN1_OBJECT *content_type;
  X509_ALGOR *algorithm;
  ASN1_OCTET_STRING *enc_data;
  /* Not encoded: the cipher chosen for writing (borrowed) and the owner's
   * context. */
  const EVP_CIPHER *cipher;
  const PKCS7_CTX *ctx;
} PKCS7_ENC_CONTENT;

typedef struct pkcs7_enveloped_st {
  ASN1_INTEGER *version;
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *recipientinfo;
  PKCS7_ENC_CONTENT *enc_data;
} PKCS7_ENVELOPE;

typedef struct pkcs7_signedandenveloped_st {
  ASN1_INTEGER *version;
  KORVANE_STACK_OF(X509_ALGOR) *md_algs;
  KORVANE_STACK_OF(X509) *cert;
  KORVANE_STACK_OF(X509_CRL) *crl;
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *signer_info;
  PKCS7_ENC_CONTENT *enc_data;
  KORVANE_STACK_OF(PKCS7_RECIP_INFO) *recipientinfo;
} PKCS7_SIGN_ENVELOPE;

typedef struct pkcs7_digest_st {
  ASN1_INTEGER *version;
  X509_ALGOR *md;
  struct pkcs7_st *contents;
  ASN1_OCTET_STRING *digest;
} PKCS7_DIGEST;

typedef struct pkcs7_encrypted_st {
  ASN1_INTEGER *version;
  PKCS7_ENC_CONTENT *enc_data;
} PKCS7_ENCRYPT;

/* The body `d` is read by `type`: data, sign, enveloped,
 * signed_and_enveloped, digest, encrypted, or other for any other type. A
 * decoded message may have no body at all. */
typedef struct pkcs7_st {
  int32_t state;
  int32_t detached;
  ASN1_OBJECT *type;
  union {
    char *ptr;
    ASN1_OCTET_STRING *data;
    PKCS7_SIGNED *sign;
    PKCS7_ENVELOPE *enveloped;
    PKCS7_SIGN_ENVELOPE *signed_and_enveloped;
    PKCS7_DIGEST *digest;
    PKCS7_ENCRYPT *encrypted;
    ASN1_TYPE *other;
  } d;
  PKCS7_CTX ctx;
} PKCS7;
KRVN_DEFINE_STACK_OF(PKCS7)

/* Operations of PKCS7_ctrl. */
#define PKCS7_OP_SET_DETACHED_SIGNATURE 1
#define PKCS7_OP_GET_DETACHED_SIGNATURE 2

#define PKCS7_set_detached(p, v) PKCS7_ctrl((p), PKCS7_OP_SET_DETACHED_SIGNATURE, (v), NULL)
#define PKCS7_get_detached(p) PKCS7_ctrl((p), PKCS7_OP_GET_DETACHED_SIGNATURE, 0, NULL)
#define PKCS7_is_detached(p7) (PKCS7_type_is_signed(p7) && PKCS7_get_detached(p7))

#define PKCS7_get_signed_attributes(si) ((si)->auth_attr)
#define PKCS7_get_attributes(si) ((si)->unauth_attr)

#define PKCS7_type_is_signed(a) (OBJ_obj2nid((a)->type) == 22)
#define PKCS7_type_is_encrypted(a) (OBJ_obj2nid((a)->type) == 26)
#define PKCS7_type_is_enveloped(a) (OBJ_obj2nid((a)->type) == 23)
#define PKCS7_type_is_signedAndEnveloped(a) (OBJ_obj2nid((a)->type) == 24)
#define PKCS7_type_is_data(a) (OBJ_obj2nid((a)->type) == 21)
#define PKCS7_type_is_digest(a) (OBJ_obj2nid((a)->type) == 25)

/* Flags of the signing, verifying, encrypting and S/MIME calls. */
#define PKCS7_TEXT 0x1
#define PKCS7_NOCERTS 0x2
/* Turns the signature check of PKCS7_verify off: content is delivered
 * whether or not any signer's signature holds. */
#define PKCS7_NOSIGS 0x4
#define PKCS7_NOCHAIN 0x8
#define PKCS7_NOINTERN 0x10
/* Turns the chain check of PKCS7_verify off: a signer is accepted on its
 * signature alone, whoever issued its certificate. */
#define PKCS7_NOVERIFY 0x20
#define PKCS7_DETACHED 0x40
#define PKCS7_BINARY 0x80
#define PKCS7_NOATTR 0x100
#define PKCS7_NOSMIMECAP 0x200
#define PKCS7_NOOLDMIMETYPE 0x400
#define PKCS7_CRLFEOL 0x800
#define PKCS7_STREAM 0x1000
#define PKCS7_NOCRL 0x2000
#define PKCS7_PARTIAL 0x4000
#define PKCS7_REUSE_DIGEST 0x8000
#define PKCS7_NO_DUAL_CONTENT 0x10000

/* ---- the record families ---- */

#define KRVN_DECLARE_PKCS7_FUNCS(type)                                          \
  const ASN1_ITEM *type##_it(void);                                             \
  type *type##_new(void);                                                       \
  void type##_free(type *a);                                                    \
  type *d2i_##type(type **a, const unsigned char **in, long len);               \
  int i2d_##type(const type *a, unsigned char **out);

KRVN_DECLARE_PKCS7_FUNCS(PKCS7_ISSUER_AND_SERIAL)
/* The digest of an issuer-and-serial record's DER encoding. */
int PKCS7_ISSUER_AND_SERIAL_digest(PKCS7_ISSUER_AND_SERIAL *data, const EVP_MD *md, unsigned char *out,
                                   unsigned int *len);
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_SIGNER_INFO)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_RECIP_INFO)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_SIGNED)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_ENC_CONTENT)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_ENVELOPE)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_SIGN_ENVELOPE)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_DIGEST)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7_ENCRYPT)
KRVN_DECLARE_PKCS7_FUNCS(PKCS7)

/* Attribute lists as signing writes them (DER SET order, written back into
 * the list) and as verification hashes them (received order under the
 * SET tag). */
const ASN1_ITEM *PKCS7_ATTR_SIGN_it(void);
const ASN1_ITEM *PKCS7_ATTR_VERIFY_it(void);

PKCS7 *PKCS7_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
int i2d_PKCS7_NDEF(const PKCS7 *a, unsigned char **out);
PKCS7 *PKCS7_dup(const PKCS7 *p7);
int PKCS7_print_ctx(BIO *out, const PKCS7 *x, int indent, const ASN1_PCTX *pctx);
/* A stream into which the content is written; finishing it (BIO_flush)
 * writes the whole message to out. */
BIO *BIO_new_PKCS7(BIO *out, PKCS7 *p7);

PKCS7 *d2i_PKCS7_bio(BIO *bp, PKCS7 **p7);
int i2d_PKCS7_bio(BIO *bp, const PKCS7 *p7);
PKCS7 *PEM_read_bio_PKCS7(BIO *bp, PKCS7 **x, pem_password_cb *cb, void *u);
int PEM_write_bio_PKCS7(BIO *bp, const PKCS7 *x);

/* ---- building ---- */

int PKCS7_set_type(PKCS7 *p7, int type);
int PKCS7_set0_type_other(PKCS7 *p7, int type, ASN1_TYPE *other);
int PKCS7_set_content(PKCS7 *p7, PKCS7 *p7_data);
int PKCS7_content_new(PKCS7 *p7, int type);
long PKCS7_ctrl(PKCS7 *p7, int cmd, long larg, char *parg);
int PKCS7_set_digest(PKCS7 *p7, const EVP_MD *md);
int PKCS7_set_cipher(PKCS7 *p7, const EVP_CIPHER *cipher);
int PKCS7_add_signer(PKCS7 *p7, PKCS7_SIGNER_INFO *p7i);
int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO *p7i, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst);
PKCS7_SIGNER_INFO *PKCS7_add_signature(PKCS7 *p7, X509 *x509, EVP_PKEY *pkey, const EVP_MD *dgst);
int PKCS7_add_certificate(PKCS7 *p7, X509 *cert);
int PKCS7_add_crl(PKCS7 *p7, X509_CRL *crl);
int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO *p7i, X509 *x509);
int PKCS7_add_recipient_info(PKCS7 *p7, PKCS7_RECIP_INFO *ri);
PKCS7_RECIP_INFO *PKCS7_add_recipient(PKCS7 *p7, X509 *x509);

/* ---- signer attributes ---- */

int PKCS7_add_signed_attribute(PKCS7_SIGNER_INFO *p7si, int nid, int type, void *data);
int PKCS7_add_attribute(PKCS7_SIGNER_INFO *p7si, int nid, int atrtype, void *value);
int PKCS7_set_signed_attributes(PKCS7_SIGNER_INFO *p7si, KORVANE_STACK_OF(X509_ATTRIBUTE) *sk);
int PKCS7_set_attributes(PKCS7_SIGNER_INFO *p7si, KORVANE_STACK_OF(X509_ATTRIBUTE) *sk);
ASN1_TYPE *PKCS7_get_signed_attribute(const PKCS7_SIGNER_INFO *si, int nid);
ASN1_TYPE *PKCS7_get_attribute(const PKCS7_SIGNER_INFO *si, int nid);
ASN1_OCTET_STRING *PKCS7_digest_from_attributes(KORVANE_STACK_OF(X509_ATTRIBUTE) *sk);
int PKCS7_add_attrib_content_type(PKCS7_SIGNER_INFO *si, ASN1_OBJECT *coid);
int PKCS7_add0_attrib_signing_time(PKCS7_SIGNER_INFO *si, ASN1_TIME *t);
int PKCS7_add1_attrib_digest(PKCS7_SIGNER_INFO *si, const unsigned char *md, int mdlen);
int PKCS7_add_attrib_smimecap(PKCS7_SIGNER_INFO *si, KORVANE_STACK_OF(X509_ALGOR) *cap);
KORVANE_STACK_OF(X509_ALGOR) *PKCS7_get_smimecap(PKCS7_SIGNER_INFO *si);
int PKCS7_simple_smimecap(KORVANE_STACK_OF(X509_ALGOR) *sk, int nid, int arg);

/* ---- reading ---- */

KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *PKCS7_get_signer_info(PKCS7 *p7);
void PKCS7_SIGNER_INFO_get0_algs(PKCS7_SIGNER_INFO *si, EVP_PKEY **pk, X509_ALGOR **pdig,
                                 X509_ALGOR **psig);
void PKCS7_RECIP_INFO_get0_alg(PKCS7_RECIP_INFO *ri, X509_ALGOR **penc);
X509 *PKCS7_cert_from_signer_info(PKCS7 *p7, PKCS7_SIGNER_INFO *si);
PKCS7_ISSUER_AND_SERIAL *PKCS7_get_issuer_and_serial(PKCS7 *p7, int idx);
ASN1_OCTET_STRING *PKCS7_get_octet_string(PKCS7 *p7);
int PKCS7_type_is_other(PKCS7 *p7);
int PKCS7_stream(unsigned char ***boundary, PKCS7 *p7);

/* ---- data processing ---- */

BIO *PKCS7_dataInit(PKCS7 *p7, BIO *bio);
int PKCS7_dataFinal(PKCS7 *p7, BIO *bio);
BIO *PKCS7_dataDecode(PKCS7 *p7, EVP_PKEY *pkey, BIO *in_bio, X509 *pcert);
int PKCS7_signatureVerify(BIO *bio, PKCS7 *p7, PKCS7_SIGNER_INFO *si, X509 *x509);
int PKCS7_dataVerify(struct x509_store_st *cert_store, struct x509_store_ctx_st *ctx, BIO *bio, PKCS7 *p7,
                     PKCS7_SIGNER_INFO *si);
int PKCS7_SIGNER_INFO_sign(PKCS7_SIGNER_INFO *si);

/* ---- the S/MIME layer ---- */

PKCS7 *PKCS7_sign_ex(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                     int flags, KRVN_LIB_CTX *libctx, const char *propq);
PKCS7 *PKCS7_sign(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                  int flags);
PKCS7_SIGNER_INFO *PKCS7_sign_add_signer(PKCS7 *p7, X509 *signcert, EVP_PKEY *pkey,
                                         const EVP_MD *md, int flags);
int PKCS7_final(PKCS7 *p7, BIO *data, int flags);
int PKCS7_verify(PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *indata,
                 BIO *out, int flags);
KORVANE_STACK_OF(X509) *PKCS7_get0_signers(PKCS7 *p7, KORVANE_STACK_OF(X509) *certs, int flags);
PKCS7 *PKCS7_encrypt_ex(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher,
                        int flags, KRVN_LIB_CTX *libctx, const char *propq);
PKCS7 *PKCS7_encrypt(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, int flags);
int PKCS7_decrypt(PKCS7 *p7, EVP_PKEY *pkey, X509 *cert, BIO *data, int flags);
int SMIME_write_PKCS7(BIO *bio, PKCS7 *p7, BIO *data, int flags);
PKCS7 *SMIME_read_PKCS7_ex(BIO *bio, BIO **bcont, PKCS7 **p7);
PKCS7 *SMIME_read_PKCS7(BIO *bio, BIO **bcont);
int i2d_PKCS7_bio_stream(BIO *out, PKCS7 *p7, BIO *in, int flags);
int PEM_write_bio_PKCS7_stream(BIO *out, PKCS7 *p7, BIO *in, int flags);

#ifdef __cplusplus
}
#endif

#endif
