/* Cryptographic message syntax: the message, signer, recipient and receipt
 * records, the signed and unsigned attribute sets of a signer, and the
 * key-agreement shared information. The records are opaque here; the
 * codec reaches them through their item descriptors. */
#ifndef KORVANE_CMS_H
#define KORVANE_CMS_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/asn1t.h"
#include "korvane/cmserr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CMS_ContentInfo_st CMS_ContentInfo;
typedef struct CMS_SignedData_st CMS_SignedData;
typedef struct CMS_SignerInfo_st CMS_SignerInfo;
typedef struct CMS_RecipientInfo_st CMS_RecipientInfo;
typedef struct CMS_CertificateChoices_st CMS_CertificateChoices;
typedef struct CMS_RevocationInfoChoice_st CMS_RevocationInfoChoice;
typedef struct CMS_RecipientEncryptedKey_st CMS_RecipientEncryptedKey;
typedef struct CMS_OtherKeyAttribute_st CMS_OtherKeyAttribute;
typedef struct CMS_ReceiptRequest_st CMS_ReceiptRequest;
typedef struct CMS_Receipt_st CMS_Receipt;

KRVN_DEFINE_STACK_OF(CMS_SignerInfo)
KRVN_DEFINE_STACK_OF(CMS_RecipientInfo)
KRVN_DEFINE_STACK_OF(CMS_CertificateChoices)
KRVN_DEFINE_STACK_OF(CMS_RevocationInfoChoice)
KRVN_DEFINE_STACK_OF(CMS_RecipientEncryptedKey)

/* Alternatives of the signer identifier, the certificate and revocation
 * choices, and the recipient kinds. */
#define CMS_SIGNERINFO_ISSUER_SERIAL 0
#define CMS_SIGNERINFO_KEYIDENTIFIER 1

#define CMS_CERTCHOICE_CERT 0
#define CMS_CERTCHOICE_EXCERT 1
#define CMS_CERTCHOICE_V1ACERT 2
#define CMS_CERTCHOICE_V2ACERT 3
#define CMS_CERTCHOICE_OTHER 4

#define CMS_REVCHOICE_CRL 0
#define CMS_REVCHOICE_OTHER 1

#define CMS_RECIPINFO_NONE (-1)
#define CMS_RECIPINFO_TRANS 0
#define CMS_RECIPINFO_AGREE 1
#define CMS_RECIPINFO_KEK 2
#define CMS_RECIPINFO_PASS 3
#define CMS_RECIPINFO_OTHER 4

const ASN1_ITEM *CMS_ContentInfo_it(void);
const ASN1_ITEM *CMS_ReceiptRequest_it(void);

CMS_SignedData *CMS_SignedData_new(void);
void CMS_SignedData_free(CMS_SignedData *a);

CMS_ReceiptRequest *CMS_ReceiptRequest_new(void);
void CMS_ReceiptRequest_free(CMS_ReceiptRequest *a);
CMS_ReceiptRequest *d2i_CMS_ReceiptRequest(CMS_ReceiptRequest **a, const unsigned char **in, long len);
int i2d_CMS_ReceiptRequest(const CMS_ReceiptRequest *a, unsigned char **out);

/* The key-derivation input of key agreement: the key-wrap algorithm, the
 * user keying material (may be null) and the key length in bytes, written
 * as a length in bits. The encoded length, or a negative value. */
int CMS_SharedInfo_encode(unsigned char **pder, X509_ALGOR *kekalg, ASN1_OCTET_STRING *ukm, int keylen);

/* ---- a signer's attributes ----
 *
 * Counts are -1 for an absent set. Searches return the index of the next
 * attribute of the type after lastpos, -1 when there is none, -2 for a NID
 * that names no object. Adding appends (the set is created when absent)
 * and allows several attributes of one type; a length of -1 passes a value
 * record of the type instead of bytes. lastpos -3 in the data getters asks
 * for the one attribute of the type with exactly one value. */

int CMS_signed_get_attr_count(const CMS_SignerInfo *si);
int CMS_signed_get_attr_by_NID(const CMS_SignerInfo *si, int nid, int lastpos);
int CMS_signed_get_attr_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *CMS_signed_get_attr(const CMS_SignerInfo *si, int loc);
X509_ATTRIBUTE *CMS_signed_delete_attr(CMS_SignerInfo *si, int loc);
int CMS_signed_add1_attr(CMS_SignerInfo *si, X509_ATTRIBUTE *attr);
int CMS_signed_add1_attr_by_OBJ(CMS_SignerInfo *si, const ASN1_OBJECT *obj, int type, const void *bytes, int len);
int CMS_signed_add1_attr_by_NID(CMS_SignerInfo *si, int nid, int type, const void *bytes, int len);
int CMS_signed_add1_attr_by_txt(CMS_SignerInfo *si, const char *attrname, int type, const void *bytes, int len);
void *CMS_signed_get0_data_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *oid, int lastpos, int type);

int CMS_unsigned_get_attr_count(const CMS_SignerInfo *si);
int CMS_unsigned_get_attr_by_NID(const CMS_SignerInfo *si, int nid, int lastpos);
int CMS_unsigned_get_attr_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *CMS_unsigned_get_attr(const CMS_SignerInfo *si, int loc);
X509_ATTRIBUTE *CMS_unsigned_delete_attr(CMS_SignerInfo *si, int loc);
int CMS_unsigned_add1_attr(CMS_SignerInfo *si, X509_ATTRIBUTE *attr);
int CMS_unsigned_add1_attr_by_OBJ(CMS_SignerInfo *si, const ASN1_OBJECT *obj, int type, const void *bytes, int len);
int CMS_unsigned_add1_attr_by_NID(CMS_SignerInfo *si, int nid, int type, const void *bytes, int len);
int CMS_unsigned_add1_attr_by_txt(CMS_SignerInfo *si, const char *attrname, int type, const void *bytes, int len);
void *CMS_unsigned_get0_data_by_OBJ(const CMS_SignerInfo *si, const ASN1_OBJECT *oid, int lastpos, int type);

#ifdef __cplusplus
}
#endif

#endif
