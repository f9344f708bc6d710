/* Attribute certificates: attributes (roles, groups, clearances) bound to a
 * holder named by a certificate's issuer and serial, by names or by an
 * object digest, and signed by an attribute authority. The records, their
 * codec and PEM form, the accessors and setters, the attribute and
 * extension lists, and the text dump. */
#ifndef KORVANE_X509_ACERT_H
#define KORVANE_X509_ACERT_H

#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/bio.h"
#include "korvane/conf.h"
#include "korvane/pem.h"
#include "korvane/types.h"
#include "korvane/x509.h"
#include "korvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

struct KRVN_ISSUER_SERIAL_st {
  GENERAL_NAMES *issuer;
  ASN1_INTEGER serial;
  ASN1_BIT_STRING *issuerUID;
};

/* digestedObjectType values. */
#define KRVN_OBJECT_DIGEST_INFO_PUBLIC_KEY 0
#define KRVN_OBJECT_DIGEST_INFO_PUBLIC_KEY_CERT 1
#define KRVN_OBJECT_DIGEST_INFO_OTHER 2

struct KRVN_OBJECT_DIGEST_INFO_st {
  ASN1_ENUMERATED digestedObjectType;
  ASN1_OBJECT *otherObjectTypeID;
  X509_ALGOR digestAlgorithm;
  ASN1_BIT_STRING objectDigest;
};

typedef struct X509_HOLDER_st {
  KRVN_ISSUER_SERIAL *baseCertificateID;
  GENERAL_NAMES *entityName;
  KRVN_OBJECT_DIGEST_INFO *objectDigestInfo;
} X509_HOLDER;

typedef struct X509_ACERT_ISSUER_V2FORM_st {
  GENERAL_NAMES *issuerName;
  KRVN_ISSUER_SERIAL *baseCertificateId;
  KRVN_OBJECT_DIGEST_INFO *objectDigestInfo;
} X509_ACERT_ISSUER_V2FORM;

#define X509_ACERT_ISSUER_V1 0
#define X509_ACERT_ISSUER_V2 1

typedef struct X509_ACERT_ISSUER_st {
  int type;
  union {
    GENERAL_NAMES *v1Form;
    X509_ACERT_ISSUER_V2FORM *v2Form;
  } u;
} X509_ACERT_ISSUER;

typedef struct X509_ACERT_INFO_st {
  ASN1_INTEGER version;
  X509_HOLDER holder;
  X509_ACERT_ISSUER issuer;
  X509_ALGOR signature;
  ASN1_INTEGER serialNumber;
  X509_VAL validityPeriod;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *attributes;
  ASN1_BIT_STRING *issuerUID;
  X509_EXTENSIONS *extensions;
} X509_ACERT_INFO;

typedef struct X509_acert_st {
  X509_ACERT_INFO *acinfo;
  X509_ALGOR sig_alg;
  ASN1_BIT_STRING signature;
} X509_ACERT;

#define X509_ACERT_VERSION_2 1

/* ---- codec ---- */

const ASN1_ITEM *X509_ACERT_it(void);
X509_ACERT *X509_ACERT_new(void);
void X509_ACERT_free(X509_ACERT *a);
X509_ACERT *d2i_X509_ACERT(X509_ACERT **a, const unsigned char **in, long len);
int i2d_X509_ACERT(const X509_ACERT *a, unsigned char **out);
X509_ACERT *d2i_X509_ACERT_bio(BIO *bp, X509_ACERT **acert);
int i2d_X509_ACERT_bio(BIO *bp, const X509_ACERT *acert);
/* The body signed, the algorithm written into both of its places; the
 * signature checked only when the outer algorithm names the signed one. */
int X509_ACERT_sign(X509_ACERT *ac, EVP_PKEY *pkey, const EVP_MD *md);
int X509_ACERT_sign_ctx(X509_ACERT *ac, EVP_MD_CTX *ctx);
int X509_ACERT_verify(X509_ACERT *ac, EVP_PKEY *pkey);
X509_ACERT *X509_ACERT_dup(const X509_ACERT *a);

const ASN1_ITEM *X509_ACERT_INFO_it(void);
X509_ACERT_INFO *X509_ACERT_INFO_new(void);
void X509_ACERT_INFO_free(X509_ACERT_INFO *a);

X509_ACERT_ISSUER_V2FORM *X509_ACERT_ISSUER_V2FORM_new(void);
void X509_ACERT_ISSUER_V2FORM_free(X509_ACERT_ISSUER_V2FORM *a);

KRVN_ISSUER_SERIAL *KRVN_ISSUER_SERIAL_new(void);
void KRVN_ISSUER_SERIAL_free(KRVN_ISSUER_SERIAL *a);

KRVN_OBJECT_DIGEST_INFO *KRVN_OBJECT_DIGEST_INFO_new(void);
void KRVN_OBJECT_DIGEST_INFO_free(KRVN_OBJECT_DIGEST_INFO *a);

/* "ATTRIBUTE CERTIFICATE"; written without encryption. */
X509_ACERT *PEM_read_bio_X509_ACERT(BIO *bp, X509_ACERT **x, pem_password_cb *cb, void *u);
int PEM_write_bio_X509_ACERT(BIO *bp, const X509_ACERT *x);

/* ---- reading (results borrowed) ---- */

long X509_ACERT_get_version(const X509_ACERT *x);
void X509_ACERT_get0_signature(const X509_ACERT *x, const ASN1_BIT_STRING **psig,
                               const X509_ALGOR **palg);
int X509_ACERT_get_signature_nid(const X509_ACERT *x);
const X509_ALGOR *X509_ACERT_get0_info_sigalg(const X509_ACERT *x);
const KRVN_ISSUER_SERIAL *X509_ACERT_get0_holder_baseCertId(const X509_ACERT *x);
const GENERAL_NAMES *X509_ACERT_get0_holder_entityName(const X509_ACERT *x);
const KRVN_OBJECT_DIGEST_INFO *X509_ACERT_get0_holder_digest(const X509_ACERT *x);
/* Only a v2Form issuer of exactly one directory name has one. */
const X509_NAME *X509_ACERT_get0_issuerName(const X509_ACERT *x);
const ASN1_BIT_STRING *X509_ACERT_get0_issuerUID(const X509_ACERT *x);
const ASN1_INTEGER *X509_ACERT_get0_serialNumber(const X509_ACERT *x);
const ASN1_GENERALIZEDTIME *X509_ACERT_get0_notBefore(const X509_ACERT *x);
const ASN1_GENERALIZEDTIME *X509_ACERT_get0_notAfter(const X509_ACERT *x);
const X509_EXTENSIONS *X509_ACERT_get0_extensions(const X509_ACERT *x);

const X509_NAME *KRVN_ISSUER_SERIAL_get0_issuer(const KRVN_ISSUER_SERIAL *isss);
const ASN1_INTEGER *KRVN_ISSUER_SERIAL_get0_serial(const KRVN_ISSUER_SERIAL *isss);
const ASN1_BIT_STRING *KRVN_ISSUER_SERIAL_get0_issuerUID(const KRVN_ISSUER_SERIAL *isss);
void KRVN_OBJECT_DIGEST_INFO_get0_digest(const KRVN_OBJECT_DIGEST_INFO *o, int *digestedObjectType,
                                         const X509_ALGOR **digestAlgorithm,
                                         const ASN1_BIT_STRING **digest);

/* ---- setting (1 or 0; set0 takes, set1 copies) ---- */

int X509_ACERT_set_version(X509_ACERT *x, long version);
void X509_ACERT_set0_holder_entityName(X509_ACERT *x, GENERAL_NAMES *name);
void X509_ACERT_set0_holder_baseCertId(X509_ACERT *x, KRVN_ISSUER_SERIAL *isss);
void X509_ACERT_set0_holder_digest(X509_ACERT *x, KRVN_OBJECT_DIGEST_INFO *dinfo);
/* Always in v2Form: a v1Form issuer is replaced. */
int X509_ACERT_set1_issuerName(X509_ACERT *x, const X509_NAME *name);
int X509_ACERT_set1_serialNumber(X509_ACERT *x, const ASN1_INTEGER *serial);
/* GeneralizedTime only; any other time fails and changes nothing. */
int X509_ACERT_set1_notBefore(X509_ACERT *x, const ASN1_GENERALIZEDTIME *time);
int X509_ACERT_set1_notAfter(X509_ACERT *x, const ASN1_GENERALIZEDTIME *time);

int KRVN_ISSUER_SERIAL_set1_issuer(KRVN_ISSUER_SERIAL *isss, const X509_NAME *issuer);
int KRVN_ISSUER_SERIAL_set1_serial(KRVN_ISSUER_SERIAL *isss, const ASN1_INTEGER *serial);
int KRVN_ISSUER_SERIAL_set1_issuerUID(KRVN_ISSUER_SERIAL *isss, const ASN1_BIT_STRING *uid);
int KRVN_OBJECT_DIGEST_INFO_set1_digest(KRVN_OBJECT_DIGEST_INFO *o, int digestedObjectType,
                                        X509_ALGOR *digestAlgorithm, ASN1_BIT_STRING *digest);

/* ---- attributes and extensions ---- */

int X509_ACERT_get_attr_count(const X509_ACERT *x);
int X509_ACERT_get_attr_by_NID(const X509_ACERT *x, int nid, int lastpos);
int X509_ACERT_get_attr_by_OBJ(const X509_ACERT *x, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *X509_ACERT_get_attr(const X509_ACERT *x, int loc);
X509_ATTRIBUTE *X509_ACERT_delete_attr(X509_ACERT *x, int loc);
int X509_ACERT_add1_attr(X509_ACERT *x, X509_ATTRIBUTE *attr);
int X509_ACERT_add1_attr_by_OBJ(X509_ACERT *x, const ASN1_OBJECT *obj, int type, const void *bytes,
                                int len);
int X509_ACERT_add1_attr_by_NID(X509_ACERT *x, int nid, int type, const void *bytes, int len);
int X509_ACERT_add1_attr_by_txt(X509_ACERT *x, const char *attrname, int type,
                                const unsigned char *bytes, int len);
void *X509_ACERT_get_ext_d2i(const X509_ACERT *x, int nid, int *crit, int *idx);
int X509_ACERT_add1_ext_i2d(X509_ACERT *x, int nid, void *value, int crit, unsigned long flags);
/* Each name=value of section becomes an attribute: an OCTET STRING of the
 * value, or for "ASN1:" values the generated DER as a SEQUENCE value. */
int X509_ACERT_add_attr_nconf(CONF *conf, const char *section, X509_ACERT *acert);

/* ---- text ---- */

int X509_ACERT_print(BIO *bp, X509_ACERT *x);
int X509_ACERT_print_ex(BIO *bp, X509_ACERT *x, unsigned long nmflags, unsigned long cflag);

#ifdef __cplusplus
}
#endif

#endif
