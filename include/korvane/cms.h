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
#include "korvane/bio.h"
#include "korvane/evp.h"
#include "korvane/cmserr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CMS_ContentInfo_st CMS_ContentInfo;
typedef struct CMS_SignedData_st CMS_SignedData;
typedef struct CMS_EnvelopedData CMS_EnvelopedData;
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

/* Alternatives of a key-agreement originator and of a recipient-encrypted
 * key's identifier. */
#define CMS_OIK_ISSUER_SERIAL 0
#define CMS_OIK_KEYIDENTIFIER 1
#define CMS_OIK_PUBKEY 2

#define CMS_REK_ISSUER_SERIAL 0
#define CMS_REK_KEYIDENTIFIER 1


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


/* ---- the message and its parts ----
 *
 * A message lives in the library context it is made in; its signers,
 * recipients and certificates use that context. */
CMS_ContentInfo *CMS_ContentInfo_new(void);
CMS_ContentInfo *CMS_ContentInfo_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
void CMS_ContentInfo_free(CMS_ContentInfo *cms);
int CMS_ContentInfo_print_ctx(BIO *out, const CMS_ContentInfo *x, int indent, const ASN1_PCTX *pctx);

const ASN1_OBJECT *CMS_get0_type(const CMS_ContentInfo *cms);
/* The address of the content string slot (an empty slot: detached
 * content), or null for a type without one. */
ASN1_OCTET_STRING **CMS_get0_content(CMS_ContentInfo *cms);
const ASN1_OBJECT *CMS_get0_eContentType(CMS_ContentInfo *cms);
int CMS_set1_eContentType(CMS_ContentInfo *cms, const ASN1_OBJECT *oid);
/* 1 detached, 0 embedded, -1 for a type without content. */
int CMS_is_detached(CMS_ContentInfo *cms);
int CMS_set_detached(CMS_ContentInfo *cms, int detached);

CMS_CertificateChoices *CMS_add0_CertificateChoices(CMS_ContentInfo *cms);
CMS_RevocationInfoChoice *CMS_add0_RevocationInfoChoice(CMS_ContentInfo *cms);
/* The add0 forms take ownership; an equal certificate already held keeps
 * its place and the one given is freed. */
int CMS_add0_cert(CMS_ContentInfo *cms, X509 *cert);
int CMS_add1_cert(CMS_ContentInfo *cms, X509 *cert);
int CMS_add0_crl(CMS_ContentInfo *cms, X509_CRL *crl);
int CMS_add1_crl(CMS_ContentInfo *cms, X509_CRL *crl);
/* New lists of references, null when there would be none. */
KORVANE_STACK_OF(X509) *CMS_get1_certs(CMS_ContentInfo *cms);
KORVANE_STACK_OF(X509_CRL) *CMS_get1_crls(CMS_ContentInfo *cms);

/* The head of the chain the content is written through (icont, or one
 * made over the content when null), and the message finished from what
 * the chain saw. */
BIO *CMS_dataInit(CMS_ContentInfo *cms, BIO *icont);
int CMS_dataFinal(CMS_ContentInfo *cms, BIO *bio);


/* ---- reading and writing ----
 *
 * Readers decode into *ci when given (keeping its library context) and
 * lend the context to the message's parts. The PEM label is "CMS". The
 * stream forms and S/MIME write the content through the message's chain,
 * with indefinite lengths when CMS_STREAM asks; BIO_new_CMS is the filter
 * the caller writes the content into. CMS_stream readies the content
 * string for it. */
CMS_ContentInfo *d2i_CMS_ContentInfo(CMS_ContentInfo **ci, const unsigned char **in, long len);
int i2d_CMS_ContentInfo(const CMS_ContentInfo *ci, unsigned char **out);
CMS_ContentInfo *d2i_CMS_bio(BIO *bp, CMS_ContentInfo **cms);
int i2d_CMS_bio(BIO *bp, CMS_ContentInfo *cms);
CMS_ContentInfo *PEM_read_bio_CMS(BIO *bp, CMS_ContentInfo **x, pem_password_cb *cb, void *u);
int PEM_write_bio_CMS(BIO *bp, const CMS_ContentInfo *x);
BIO *BIO_new_CMS(BIO *out, CMS_ContentInfo *cms);
int i2d_CMS_bio_stream(BIO *out, CMS_ContentInfo *cms, BIO *in, int flags);
int PEM_write_bio_CMS_stream(BIO *out, CMS_ContentInfo *cms, BIO *in, int flags);
int SMIME_write_CMS(BIO *bio, CMS_ContentInfo *cms, BIO *data, int flags);
CMS_ContentInfo *SMIME_read_CMS_ex(BIO *bio, int flags, BIO **bcont, CMS_ContentInfo **cms);
CMS_ContentInfo *SMIME_read_CMS(BIO *bio, BIO **bcont);
int CMS_stream(unsigned char ***boundary, CMS_ContentInfo *cms);

/* ---- signed data ---- */

/* The flag word of every call of the module; bits not named here pass on
 * to the S/MIME functions and writers. */
#define CMS_TEXT 0x1
#define CMS_NOCERTS 0x2
#define CMS_NO_CONTENT_VERIFY 0x4
#define CMS_NO_ATTR_VERIFY 0x8
/* Signer certificates are looked for only among those given, never in the
 * message's own set. */
#define CMS_NOINTERN 0x10
#define CMS_NO_SIGNER_CERT_VERIFY 0x20
#define CMS_DETACHED 0x40
#define CMS_BINARY 0x80
#define CMS_NOATTR 0x100
#define CMS_NOSMIMECAP 0x200
#define CMS_STREAM 0x1000
#define CMS_NOCRL 0x2000
#define CMS_PARTIAL 0x4000
#define CMS_REUSE_DIGEST 0x8000
#define CMS_USE_KEYID 0x10000
#define CMS_DEBUG_DECRYPT 0x20000
#define CMS_KEY_PARAM 0x40000
#define CMS_ASCIICRLF 0x80000
#define CMS_CADES 0x100000

int CMS_SignedData_init(CMS_ContentInfo *cms);
KORVANE_STACK_OF(CMS_SignerInfo) *CMS_get0_SignerInfos(CMS_ContentInfo *cms);
/* A new signer of the message (owned by it) for signcert and its private
 * key, with md or the key's default digest. */
CMS_SignerInfo *CMS_add1_signer(CMS_ContentInfo *cms, X509 *signcert, EVP_PKEY *pk, const EVP_MD *md,
                                unsigned int flags);
int CMS_SignerInfo_sign(CMS_SignerInfo *si);

void CMS_SignerInfo_get0_algs(CMS_SignerInfo *si, EVP_PKEY **pk, X509 **signer, X509_ALGOR **pdig,
                              X509_ALGOR **psig);
EVP_PKEY_CTX *CMS_SignerInfo_get0_pkey_ctx(CMS_SignerInfo *si);
EVP_MD_CTX *CMS_SignerInfo_get0_md_ctx(CMS_SignerInfo *si);
ASN1_OCTET_STRING *CMS_SignerInfo_get0_signature(CMS_SignerInfo *si);
void CMS_SignerInfo_set1_signer_cert(CMS_SignerInfo *si, X509 *signer);
int CMS_SignerInfo_get0_signer_id(CMS_SignerInfo *si, ASN1_OCTET_STRING **keyid, X509_NAME **issuer,
                                  ASN1_INTEGER **sno);
int CMS_SignerInfo_cert_cmp(CMS_SignerInfo *si, X509 *cert);

/* Verification. Each signer still without a certificate gets the first of
 * scerts its identifier names, else (without CMS_NOINTERN) the first of the
 * message's; the count of signers given one, -1 for a message that is not
 * signed data. */
int CMS_set1_signers_certs(CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *scerts, unsigned int flags);
/* A new list of the signers' certificates that are set, in signer order
 * and without references of their own; null when none is set. */
KORVANE_STACK_OF(X509) *CMS_get0_signers(CMS_ContentInfo *cms);
/* The signature over the signed attributes as received: 1 good, 0 or below
 * bad or failed. */
int CMS_SignerInfo_verify(CMS_SignerInfo *si);
/* The content digest the chain saw against messageDigest, or for a signer
 * without signed attributes the signature over it: 1 good, 0 mismatch, -1
 * failure. */
int CMS_SignerInfo_verify_content(CMS_SignerInfo *si, BIO *chain);

/* One call each: sign content (without a key, a certificates-only
 * message), verify and write out the content, finish a message whose
 * content is given as a stream (or whose digest is given), and data and
 * digested-data messages. Compression is not available. */
struct x509_store_st;
CMS_ContentInfo *CMS_sign_ex(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                             unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq);
CMS_ContentInfo *CMS_sign(X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs, BIO *data,
                          unsigned int flags);
/* CMS_verify writes the content to out while it digests it, before the
 * content digests are compared: a call that fails (0) may leave content
 * that did not verify in out. Write to a memory BIO and use what it holds
 * only after a result of 1 (as CMS_SignedData_verify does). */
int CMS_verify(CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *certs, struct x509_store_st *store, BIO *dcont, BIO *out,
               unsigned int flags);
/* A new memory BIO with the verified content of sd; the extra
 * certificates and CRLs stay in sd. */
BIO *CMS_SignedData_verify(CMS_SignedData *sd, BIO *detached_data, KORVANE_STACK_OF(X509) *scerts,
                           struct x509_store_st *store, KORVANE_STACK_OF(X509) *extra, KORVANE_STACK_OF(X509_CRL) *crls,
                           unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq);
int CMS_final(CMS_ContentInfo *cms, BIO *data, BIO *dcont, unsigned int flags);
int CMS_final_digest(CMS_ContentInfo *cms, const unsigned char *md, unsigned int mdlen, BIO *dcont,
                     unsigned int flags);
int CMS_data(CMS_ContentInfo *cms, BIO *out, unsigned int flags);
CMS_ContentInfo *CMS_data_create_ex(BIO *in, unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq);
CMS_ContentInfo *CMS_data_create(BIO *in, unsigned int flags);
int CMS_digest_verify(CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags);
CMS_ContentInfo *CMS_digest_create_ex(BIO *in, const EVP_MD *md, unsigned int flags, KRVN_LIB_CTX *libctx,
                                      const char *propq);
CMS_ContentInfo *CMS_digest_create(BIO *in, const EVP_MD *md, unsigned int flags);
CMS_ContentInfo *CMS_compress(BIO *in, int comp_nid, unsigned int flags);
int CMS_uncompress(CMS_ContentInfo *cms, BIO *dcont, BIO *out, unsigned int flags);

/* Signed receipts: a request (32 random identifier bytes when none is
 * given; receiptList, receiptsTo and id are taken over), its values, the
 * request as a signed attribute and read back (1 found, 0 absent, -1 not
 * decodable); a receipt signed for a received signer, and checked against
 * the message that asked for it. */
struct stack_st_GENERAL_NAMES;
CMS_ReceiptRequest *CMS_ReceiptRequest_create0_ex(unsigned char *id, int idlen, int allorfirst,
                                                  KORVANE_STACK_OF(GENERAL_NAMES) *receiptList,
                                                  KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo, KRVN_LIB_CTX *libctx);
CMS_ReceiptRequest *CMS_ReceiptRequest_create0(unsigned char *id, int idlen, int allorfirst,
                                               KORVANE_STACK_OF(GENERAL_NAMES) *receiptList,
                                               KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo);
void CMS_ReceiptRequest_get0_values(CMS_ReceiptRequest *rr, ASN1_STRING **pcid, int *pallorfirst,
                                    KORVANE_STACK_OF(GENERAL_NAMES) **plist,
                                    KORVANE_STACK_OF(GENERAL_NAMES) **prto);
int CMS_add1_ReceiptRequest(CMS_SignerInfo *si, CMS_ReceiptRequest *rr);
int CMS_get1_ReceiptRequest(CMS_SignerInfo *si, CMS_ReceiptRequest **prr);
CMS_ContentInfo *CMS_sign_receipt(CMS_SignerInfo *si, X509 *signcert, EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *certs,
                                  unsigned int flags);
int CMS_verify_receipt(CMS_ContentInfo *rcms, CMS_ContentInfo *ocms, KORVANE_STACK_OF(X509) *certs,
                       struct x509_store_st *store, unsigned int flags);

/* S/MIME capabilities: one entry (a key size above 0 becomes its INTEGER
 * parameter), the standard list, and the list as a signed attribute. */
int CMS_add_simple_smimecap(KORVANE_STACK_OF(X509_ALGOR) **algs, int algnid, int keysize);
int CMS_add_standard_smimecap(KORVANE_STACK_OF(X509_ALGOR) **smcap);
int CMS_add_smimecap(CMS_SignerInfo *si, KORVANE_STACK_OF(X509_ALGOR) *algs);

/* ---- encrypted content ---- */

/* Encrypted data under a key the caller holds: with a cipher the message
 * becomes encrypted data to be written; without one the key opens the
 * encrypted data held. */
int CMS_EncryptedData_set1_key(CMS_ContentInfo *cms, const EVP_CIPHER *ciph, const unsigned char *key,
                               size_t keylen);

/* New enveloped (or, for an AEAD cipher, auth-enveloped) messages whose
 * content is encrypted with cipher under a key made when the content
 * stream is built and wrapped for every recipient then. */
CMS_ContentInfo *CMS_EnvelopedData_create_ex(const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx, const char *propq);
CMS_ContentInfo *CMS_EnvelopedData_create(const EVP_CIPHER *cipher);
CMS_ContentInfo *CMS_AuthEnvelopedData_create_ex(const EVP_CIPHER *cipher, KRVN_LIB_CTX *libctx,
                                                 const char *propq);
CMS_ContentInfo *CMS_AuthEnvelopedData_create(const EVP_CIPHER *cipher);

/* Flags of recipients. */
#define CMS_USE_ORIGINATOR_KEYID 0x200000

KORVANE_STACK_OF(CMS_RecipientInfo) *CMS_get0_RecipientInfos(CMS_ContentInfo *cms);
int CMS_RecipientInfo_type(CMS_RecipientInfo *ri);
/* The key context of a key-transport or key-agreement recipient, else
 * null. */
EVP_PKEY_CTX *CMS_RecipientInfo_get0_pkey_ctx(CMS_RecipientInfo *ri);
/* A new recipient (owned by the message) for the certificate's key, of
 * the kind the key type calls for. */
CMS_RecipientInfo *CMS_add1_recipient(CMS_ContentInfo *cms, X509 *recip, EVP_PKEY *originatorPrivKey,
                                      X509 *originator, unsigned int flags);
CMS_RecipientInfo *CMS_add1_recipient_cert(CMS_ContentInfo *cms, X509 *recip, unsigned int flags);
/* Wraps the content key for the recipient, or unwraps it into the
 * message's encrypted content. */
int CMS_RecipientInfo_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
int CMS_RecipientInfo_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri);

/* A password recipient: the key derived with PBKDF2 (iter 0 or less:
 * 2048 iterations, 16-byte salt) wraps the content key with kekciph (null:
 * the content cipher). The recipient takes the password, which must come
 * from the toolkit's allocator; a negative passlen means a zero-terminated
 * one. */
CMS_RecipientInfo *CMS_add0_recipient_password(CMS_ContentInfo *cms, int iter, int wrap_nid, int pbe_nid,
                                               unsigned char *pass, long passlen, const EVP_CIPHER *kekciph);
int CMS_RecipientInfo_set0_password(CMS_RecipientInfo *ri, unsigned char *pass, long passlen);

/* Key-transport recipients. cert_cmp answers 0 when the recipient names
 * cert and -2 for another kind of recipient; set0_pkey takes the key. */
int CMS_RecipientInfo_ktri_get0_algs(CMS_RecipientInfo *ri, EVP_PKEY **pk, X509 **recip, X509_ALGOR **palg);
int CMS_RecipientInfo_ktri_get0_signer_id(CMS_RecipientInfo *ri, ASN1_OCTET_STRING **keyid, X509_NAME **issuer,
                                          ASN1_INTEGER **sno);
int CMS_RecipientInfo_ktri_cert_cmp(CMS_RecipientInfo *ri, X509 *cert);
int CMS_RecipientInfo_set0_pkey(CMS_RecipientInfo *ri, EVP_PKEY *pkey);

/* Key-encryption-key recipients: nid 0 chooses the AES key wrap by the
 * key's length (16, 24 or 32 bytes). What is given passes to the new
 * recipient only when it is made. id_cmp answers 0 for the same
 * identifier and -2 for another kind of recipient. */
CMS_RecipientInfo *CMS_add0_recipient_key(CMS_ContentInfo *cms, int nid, unsigned char *key, size_t keylen,
                                          unsigned char *id, size_t idlen, ASN1_GENERALIZEDTIME *date,
                                          ASN1_OBJECT *otherTypeId, ASN1_TYPE *otherType);
int CMS_RecipientInfo_kekri_get0_id(CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pid,
                                    ASN1_GENERALIZEDTIME **pdate, ASN1_OBJECT **potherid,
                                    ASN1_TYPE **pothertype);
int CMS_RecipientInfo_kekri_id_cmp(CMS_RecipientInfo *ri, const unsigned char *id, size_t idlen);
int CMS_RecipientInfo_set0_key(CMS_RecipientInfo *ri, unsigned char *key, size_t keylen);

/* Key-agreement recipients. The accessors and orig_id_cmp refuse another
 * kind of recipient with "not key agreement" (orig_id_cmp: -2); the
 * comparisons answer 0 for a match. set0_pkey_and_peer starts a derive
 * context for the recipient's private key (null: drops it). get0_ctx is
 * the wrap cipher context, which may be given a wrap cipher before
 * encryption. */
int CMS_RecipientInfo_kari_get0_alg(CMS_RecipientInfo *ri, X509_ALGOR **palg, ASN1_OCTET_STRING **pukm);
KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *CMS_RecipientInfo_kari_get0_reks(CMS_RecipientInfo *ri);
int CMS_RecipientInfo_kari_get0_orig_id(CMS_RecipientInfo *ri, X509_ALGOR **pubalg, ASN1_BIT_STRING **pubkey,
                                        ASN1_OCTET_STRING **keyid, X509_NAME **issuer, ASN1_INTEGER **sno);
int CMS_RecipientInfo_kari_orig_id_cmp(CMS_RecipientInfo *ri, X509 *cert);
int CMS_RecipientEncryptedKey_get0_id(CMS_RecipientEncryptedKey *rek, ASN1_OCTET_STRING **keyid,
                                      ASN1_GENERALIZEDTIME **tm, CMS_OtherKeyAttribute **other, X509_NAME **issuer,
                                      ASN1_INTEGER **sno);
int CMS_RecipientEncryptedKey_cert_cmp(CMS_RecipientEncryptedKey *rek, X509 *cert);
int CMS_RecipientInfo_kari_set0_pkey_and_peer(CMS_RecipientInfo *ri, EVP_PKEY *pk, X509 *peer);
int CMS_RecipientInfo_kari_set0_pkey(CMS_RecipientInfo *ri, EVP_PKEY *pk);
EVP_CIPHER_CTX *CMS_RecipientInfo_kari_get0_ctx(CMS_RecipientInfo *ri);
int CMS_RecipientInfo_kari_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri, CMS_RecipientEncryptedKey *rek);

/* ---- one call each: encrypting and decrypting ---- */

/* Content encrypted for every certificate (auth-enveloped data for an
 * AEAD cipher), or under a key the caller holds. */
CMS_ContentInfo *CMS_encrypt_ex(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher,
                                unsigned int flags, KRVN_LIB_CTX *libctx, const char *propq);
CMS_ContentInfo *CMS_encrypt(KORVANE_STACK_OF(X509) *certs, BIO *in, const EVP_CIPHER *cipher, unsigned int flags);
CMS_ContentInfo *CMS_EncryptedData_encrypt_ex(BIO *in, const EVP_CIPHER *cipher, const unsigned char *key,
                                              size_t keylen, unsigned int flags, KRVN_LIB_CTX *libctx,
                                              const char *propq);
CMS_ContentInfo *CMS_EncryptedData_encrypt(BIO *in, const EVP_CIPHER *cipher, const unsigned char *key,
                                           size_t keylen, unsigned int flags);
int CMS_EncryptedData_decrypt(CMS_ContentInfo *cms, const unsigned char *key, size_t keylen, BIO *dcont, BIO *out,
                              unsigned int flags);

/* Opening: the key set first (a private key, a key-encryption key or a
 * password), then the content read out. A failed private-key recipient
 * is masked, unless CMS_DEBUG_DECRYPT, when a certificate names it or key
 * transport is tried without one: the content then fails instead.
 * Authenticated (auth-enveloped) content is held in memory until its tag
 * verifies at the end of the data and only then written to out, so a failed
 * tag writes nothing; memory grows with the content, which for this type is
 * in memory already. */
int CMS_decrypt(CMS_ContentInfo *cms, EVP_PKEY *pkey, X509 *cert, BIO *dcont, BIO *out, unsigned int flags);
int CMS_decrypt_set1_pkey_and_peer(CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert, X509 *peer);
int CMS_decrypt_set1_pkey(CMS_ContentInfo *cms, EVP_PKEY *pk, X509 *cert);
int CMS_decrypt_set1_key(CMS_ContentInfo *cms, unsigned char *key, size_t keylen, const unsigned char *id,
                         size_t idlen);
int CMS_decrypt_set1_password(CMS_ContentInfo *cms, unsigned char *pass, long passlen);
/* An enveloped body opened with a key and certificate, or with secret as
 * the password, into a new memory BIO; the body stays the caller's. */
BIO *CMS_EnvelopedData_decrypt(CMS_EnvelopedData *env, BIO *detached_data, EVP_PKEY *pkey, X509 *cert,
                               ASN1_OCTET_STRING *secret, unsigned int flags, KRVN_LIB_CTX *libctx,
                               const char *propq);

#ifdef __cplusplus
}
#endif

#endif
