// The message records with their working fields, the item getters of the
// types the module keeps to itself, the record families' codec functions
// and the owners the module's files share.
#ifndef QUORIX_CRYPTO_CMS_CMS_LOCAL_H
#define QUORIX_CRYPTO_CMS_CMS_LOCAL_H

#include <cstddef>
#include <cstdint>

#include "include/internal/cms.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/types.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace krvn::cms {

// The object-table numbers of the content types with a member of their
// own.
constexpr int32_t kNidData = 21;
constexpr int32_t kNidSigned = 22;
constexpr int32_t kNidEnveloped = 23;
constexpr int32_t kNidDigested = 25;
constexpr int32_t kNidEncrypted = 26;
constexpr int32_t kNidAuthData = 205;
constexpr int32_t kNidCompressed = 786;
constexpr int32_t kNidAuthEnveloped = 1059;

// The content string's state beyond its bytes: to be filled from what
// passes through the chain, and streamed with indefinite lengths.
constexpr uint32_t kContentToFill = 0x20;
constexpr uint32_t kContentStreamed = 0x10;

}  // namespace krvn::cms

// The library context of a message, lent to its signers and recipients.
struct CMS_CTX {
  KRVN_LIB_CTX *libctx;
  char *propq;
};

struct CMS_IssuerAndSerialNumber {
  X509_NAME *issuer;
  ASN1_INTEGER *serialNumber;
};

struct CMS_OtherCertificateFormat {
  ASN1_OBJECT *otherCertFormat;
  ASN1_TYPE *otherCert;
};

// The attribute-certificate and extended-certificate forms are kept as
// their encodings.
struct CMS_CertificateChoices_st {
  int32_t type;
  union {
    X509 *certificate;
    ASN1_STRING *extendedCertificate;
    ASN1_STRING *v1AttrCert;
    ASN1_STRING *v2AttrCert;
    CMS_OtherCertificateFormat *other;
  } d;
};

struct CMS_SignerIdentifier {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber *issuerAndSerialNumber;
    ASN1_OCTET_STRING *subjectKeyIdentifier;
  } d;
};

struct CMS_EncapsulatedContentInfo {
  ASN1_OBJECT *eContentType;
  ASN1_OCTET_STRING *eContent;
  // 1 while the signed data holding it is being built.
  int32_t partial;
};

struct CMS_SignerInfo_st {
  int32_t version;
  CMS_SignerIdentifier *sid;
  X509_ALGOR *digestAlgorithm;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *signedAttrs;
  X509_ALGOR *signatureAlgorithm;
  ASN1_OCTET_STRING *signature;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unsignedAttrs;
  // Not encoded: one reference each on the signer's certificate and key,
  // the digest context and a pending key operation, all dropped with the
  // record; the owning message's context, borrowed.
  X509 *signer;
  EVP_PKEY *pkey;
  EVP_MD_CTX *mctx;
  EVP_PKEY_CTX *pctx;
  const CMS_CTX *cms_ctx;
};

struct CMS_OtherRevocationInfoFormat {
  ASN1_OBJECT *otherRevInfoFormat;
  ASN1_TYPE *otherRevInfo;
};

struct CMS_RevocationInfoChoice_st {
  int32_t type;
  union {
    X509_CRL *crl;
    CMS_OtherRevocationInfoFormat *other;
  } d;
};

struct CMS_SignedData_st {
  int32_t version;
  KORVANE_STACK_OF(X509_ALGOR) *digestAlgorithms;
  CMS_EncapsulatedContentInfo *encapContentInfo;
  KORVANE_STACK_OF(CMS_CertificateChoices) *certificates;
  KORVANE_STACK_OF(CMS_RevocationInfoChoice) *crls;
  KORVANE_STACK_OF(CMS_SignerInfo) *signerInfos;
};

struct CMS_OriginatorInfo {
  KORVANE_STACK_OF(CMS_CertificateChoices) *certificates;
  KORVANE_STACK_OF(CMS_RevocationInfoChoice) *crls;
};

// The content-encryption state behind the encoded fields: the key is
// wiped when the record goes.
struct CMS_EncryptedContentInfo {
  ASN1_OBJECT *contentType;
  X509_ALGOR *contentEncryptionAlgorithm;
  ASN1_OCTET_STRING *encryptedContent;
  const EVP_CIPHER *cipher;
  unsigned char *key;
  size_t keylen;
  const unsigned char *tag;
  size_t taglen;
  int debug;
  int havenocert;
};

struct CMS_KeyTransRecipientInfo {
  int32_t version;
  CMS_SignerIdentifier *rid;
  X509_ALGOR *keyEncryptionAlgorithm;
  ASN1_OCTET_STRING *encryptedKey;
  X509 *recip;
  EVP_PKEY *pkey;
  EVP_PKEY_CTX *pctx;
  const CMS_CTX *cms_ctx;
};

struct CMS_OtherKeyAttribute_st {
  ASN1_OBJECT *keyAttrId;
  ASN1_TYPE *keyAttr;
};

struct CMS_RecipientKeyIdentifier {
  ASN1_OCTET_STRING *subjectKeyIdentifier;
  ASN1_GENERALIZEDTIME *date;
  CMS_OtherKeyAttribute *other;
};

struct CMS_KeyAgreeRecipientIdentifier {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber *issuerAndSerialNumber;
    CMS_RecipientKeyIdentifier *rKeyId;
  } d;
};

struct CMS_RecipientEncryptedKey_st {
  CMS_KeyAgreeRecipientIdentifier *rid;
  ASN1_OCTET_STRING *encryptedKey;
  EVP_PKEY *pkey;
};

struct CMS_OriginatorPublicKey {
  X509_ALGOR *algorithm;
  ASN1_BIT_STRING *publicKey;
};

struct CMS_OriginatorIdentifierOrKey {
  int32_t type;
  union {
    CMS_IssuerAndSerialNumber *issuerAndSerialNumber;
    ASN1_OCTET_STRING *subjectKeyIdentifier;
    CMS_OriginatorPublicKey *originatorKey;
  } d;
};

struct CMS_KeyAgreeRecipientInfo {
  int32_t version;
  CMS_OriginatorIdentifierOrKey *originator;
  ASN1_OCTET_STRING *ukm;
  X509_ALGOR *keyEncryptionAlgorithm;
  KORVANE_STACK_OF(CMS_RecipientEncryptedKey) *recipientEncryptedKeys;
  EVP_PKEY_CTX *pctx;
  EVP_CIPHER_CTX *ctx;
  const CMS_CTX *cms_ctx;
};

struct CMS_KEKIdentifier {
  ASN1_OCTET_STRING *keyIdentifier;
  ASN1_GENERALIZEDTIME *date;
  CMS_OtherKeyAttribute *other;
};

struct CMS_KEKRecipientInfo {
  int32_t version;
  CMS_KEKIdentifier *kekid;
  X509_ALGOR *keyEncryptionAlgorithm;
  ASN1_OCTET_STRING *encryptedKey;
  unsigned char *key;
  size_t keylen;
  const CMS_CTX *cms_ctx;
};

struct CMS_PasswordRecipientInfo {
  int32_t version;
  X509_ALGOR *keyDerivationAlgorithm;
  X509_ALGOR *keyEncryptionAlgorithm;
  ASN1_OCTET_STRING *encryptedKey;
  unsigned char *pass;
  size_t passlen;
  const CMS_CTX *cms_ctx;
};

struct CMS_OtherRecipientInfo {
  ASN1_OBJECT *oriType;
  ASN1_TYPE *oriValue;
};

struct CMS_RecipientInfo_st {
  int32_t type;
  union {
    CMS_KeyTransRecipientInfo *ktri;
    CMS_KeyAgreeRecipientInfo *kari;
    CMS_KEKRecipientInfo *kekri;
    CMS_PasswordRecipientInfo *pwri;
    CMS_OtherRecipientInfo *ori;
  } d;
};

struct CMS_EnvelopedData {
  int32_t version;
  CMS_OriginatorInfo *originatorInfo;
  KORVANE_STACK_OF(CMS_RecipientInfo) *recipientInfos;
  CMS_EncryptedContentInfo *encryptedContentInfo;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unprotectedAttrs;
};

struct CMS_DigestedData {
  int32_t version;
  X509_ALGOR *digestAlgorithm;
  CMS_EncapsulatedContentInfo *encapContentInfo;
  ASN1_OCTET_STRING *digest;
};

struct CMS_EncryptedData {
  int32_t version;
  CMS_EncryptedContentInfo *encryptedContentInfo;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unprotectedAttrs;
};

struct CMS_AuthEnvelopedData {
  int32_t version;
  CMS_OriginatorInfo *originatorInfo;
  KORVANE_STACK_OF(CMS_RecipientInfo) *recipientInfos;
  CMS_EncryptedContentInfo *authEncryptedContentInfo;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *authAttrs;
  ASN1_OCTET_STRING *mac;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unauthAttrs;
};

struct CMS_AuthenticatedData {
  int32_t version;
  CMS_OriginatorInfo *originatorInfo;
  KORVANE_STACK_OF(CMS_RecipientInfo) *recipientInfos;
  X509_ALGOR *macAlgorithm;
  X509_ALGOR *digestAlgorithm;
  CMS_EncapsulatedContentInfo *encapContentInfo;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *authAttrs;
  ASN1_OCTET_STRING *mac;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *unauthAttrs;
};

struct CMS_CompressedData {
  int32_t version;
  X509_ALGOR *compressionAlgorithm;
  CMS_EncapsulatedContentInfo *encapContentInfo;
};

// The content `d` is read by `contentType`; other holds the content of a
// type none of the members is for.
struct CMS_ContentInfo_st {
  ASN1_OBJECT *contentType;
  union {
    ASN1_OCTET_STRING *data;
    CMS_SignedData *signedData;
    CMS_EnvelopedData *envelopedData;
    CMS_DigestedData *digestedData;
    CMS_EncryptedData *encryptedData;
    CMS_AuthEnvelopedData *authEnvelopedData;
    CMS_AuthenticatedData *authenticatedData;
    CMS_CompressedData *compressedData;
    ASN1_TYPE *other;
    void *otherData;
  } d;
  CMS_CTX ctx;
};

struct CMS_ReceiptsFrom {
  int32_t type;
  union {
    int32_t allOrFirstTier;
    KORVANE_STACK_OF(GENERAL_NAMES) *receiptList;
  } d;
};

struct CMS_ReceiptRequest_st {
  ASN1_OCTET_STRING *signedContentIdentifier;
  CMS_ReceiptsFrom *receiptsFrom;
  KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo;
};

struct CMS_Receipt_st {
  int32_t version;
  ASN1_OBJECT *contentType;
  ASN1_OCTET_STRING *signedContentIdentifier;
  ASN1_OCTET_STRING *originatorSignatureValue;
};

struct CMS_SharedInfo {
  X509_ALGOR *keyInfo;
  ASN1_OCTET_STRING *entityUInfo;
  ASN1_OCTET_STRING *suppPubInfo;
};

extern "C" {

const ASN1_ITEM *CMS_IssuerAndSerialNumber_it(void);
const ASN1_ITEM *CMS_OtherCertificateFormat_it(void);
const ASN1_ITEM *CMS_CertificateChoices_it(void);
const ASN1_ITEM *CMS_SignerIdentifier_it(void);
const ASN1_ITEM *CMS_EncapsulatedContentInfo_it(void);
const ASN1_ITEM *CMS_SignerInfo_it(void);
const ASN1_ITEM *CMS_OtherRevocationInfoFormat_it(void);
const ASN1_ITEM *CMS_RevocationInfoChoice_it(void);
const ASN1_ITEM *CMS_SignedData_it(void);
const ASN1_ITEM *CMS_OriginatorInfo_it(void);
const ASN1_ITEM *CMS_EncryptedContentInfo_it(void);
const ASN1_ITEM *CMS_KeyTransRecipientInfo_it(void);
const ASN1_ITEM *CMS_OtherKeyAttribute_it(void);
const ASN1_ITEM *CMS_RecipientKeyIdentifier_it(void);
const ASN1_ITEM *CMS_KeyAgreeRecipientIdentifier_it(void);
const ASN1_ITEM *CMS_RecipientEncryptedKey_it(void);
const ASN1_ITEM *CMS_OriginatorPublicKey_it(void);
const ASN1_ITEM *CMS_OriginatorIdentifierOrKey_it(void);
const ASN1_ITEM *CMS_KeyAgreeRecipientInfo_it(void);
const ASN1_ITEM *CMS_KEKIdentifier_it(void);
const ASN1_ITEM *CMS_KEKRecipientInfo_it(void);
const ASN1_ITEM *CMS_PasswordRecipientInfo_it(void);
const ASN1_ITEM *CMS_OtherRecipientInfo_it(void);
const ASN1_ITEM *CMS_RecipientInfo_it(void);
const ASN1_ITEM *CMS_DigestedData_it(void);
const ASN1_ITEM *CMS_EncryptedData_it(void);
const ASN1_ITEM *CMS_AuthEnvelopedData_it(void);
const ASN1_ITEM *CMS_AuthenticatedData_it(void);
const ASN1_ITEM *CMS_CompressedData_it(void);
const ASN1_ITEM *CMS_ReceiptsFrom_it(void);
const ASN1_ITEM *CMS_Receipt_it(void);
const ASN1_ITEM *CMS_SharedInfo_it(void);

// A signed-attribute set as signing writes it (DER order, the list put in
// that order too) and as verification hashes it (the order held, under
// the SET tag).
const ASN1_ITEM *CMS_Attributes_Sign_it(void);
const ASN1_ITEM *CMS_Attributes_Verify_it(void);

// ---- the core: context, dispatch, identifiers, processing chain ----

const CMS_CTX *krvn_cms_get0_cmsctx(const CMS_ContentInfo *ci);
KRVN_LIB_CTX *krvn_cms_ctx_get0_libctx(const CMS_CTX *ctx);
const char *krvn_cms_ctx_get0_propq(const CMS_CTX *ctx);
// Lends the message's context to its signers, recipients and certificates;
// readers call it after decoding inside an error mark.
void krvn_cms_resolve_libctx(CMS_ContentInfo *ci);
// A data message with an empty content to be filled.
CMS_ContentInfo *krvn_cms_Data_create(KRVN_LIB_CTX *libctx, const char *propq);

int krvn_cms_get1_certs_ex(CMS_ContentInfo *ci, KORVANE_STACK_OF(X509) **certs);
int krvn_cms_get1_crls_ex(CMS_ContentInfo *ci, KORVANE_STACK_OF(X509_CRL) **crls);

int krvn_cms_set1_ias(CMS_IssuerAndSerialNumber **pias, X509 *cert);
int krvn_cms_set1_keyid(ASN1_OCTET_STRING **pkeyid, X509 *cert);
// 0 when the identifier names cert.
int krvn_cms_ias_cert_cmp(const CMS_IssuerAndSerialNumber *ias, X509 *cert);
int krvn_cms_keyid_cert_cmp(const ASN1_OCTET_STRING *keyid, X509 *cert);

// A BIO over the content: a null sink for detached content, a fresh memory
// BIO for content to be filled, else a read-only one over its bytes.
BIO *krvn_cms_content_bio(CMS_ContentInfo *ci);
int krvn_cms_DataFinal(CMS_ContentInfo *ci, BIO *chain, const unsigned char *precomp_md, unsigned int precomp_mdlen);
BIO *krvn_cms_DigestAlgorithm_init_bio(const X509_ALGOR *digestAlgorithm, const CMS_CTX *ctx);
int krvn_cms_DigestAlgorithm_find_ctx(EVP_MD_CTX *mctx, BIO *chain, const X509_ALGOR *mdalg);

// ---- the content types' chains and finishing ----

void krvn_cms_SignerInfos_set_cmsctx(CMS_ContentInfo *ci);
int krvn_cms_set1_SignerIdentifier(CMS_SignerIdentifier *sid, X509 *cert, int type, const CMS_CTX *ctx);
int krvn_cms_SignerIdentifier_get0_signer_id(CMS_SignerIdentifier *sid, ASN1_OCTET_STRING **keyid,
                                             X509_NAME **issuer, ASN1_INTEGER **sno);
int krvn_cms_SignerIdentifier_cert_cmp(CMS_SignerIdentifier *sid, X509 *cert);
BIO *krvn_cms_SignedData_init_bio(CMS_ContentInfo *ci);
// The message's signed data; null with "content type not signed data" for
// any other message.
CMS_SignedData *krvn_cms_get0_signed(CMS_ContentInfo *ci);
// The key type's part in signing (cmd 0) or verifying (cmd 1) with si's
// key: 1 done, 0 refused.
int krvn_cms_sd_asn1_ctrl(CMS_SignerInfo *si, int cmd);
// Receipts: the digest of si's signed attributes as held (64 bytes room),
// added to a receipt's signer; the receipt content answering si; and the
// check of a receipt against the message that asked for it.
int krvn_cms_msgSigDigest(CMS_SignerInfo *si, unsigned char *dig, unsigned int *diglen);
int krvn_cms_msgSigDigest_add1(CMS_SignerInfo *dest, CMS_SignerInfo *src);
ASN1_OCTET_STRING *krvn_cms_encode_Receipt(CMS_SignerInfo *si);
int krvn_cms_Receipt_verify(CMS_ContentInfo *req_cms, CMS_ContentInfo *cms);
// 1 when si's signing-certificate attributes name the chain's certificates
// as they must (one of them required), else 0.
int krvn_cms_check_signing_certs(const CMS_SignerInfo *si, const KORVANE_STACK_OF(X509) *chain);
int krvn_cms_SignedData_final(CMS_ContentInfo *ci, BIO *chain, const unsigned char *precomp_md,
                              unsigned int precomp_mdlen);

void krvn_cms_RecipientInfos_set_cmsctx(CMS_ContentInfo *ci);
BIO *krvn_cms_EnvelopedData_init_bio(CMS_ContentInfo *ci);
BIO *krvn_cms_AuthEnvelopedData_init_bio(CMS_ContentInfo *ci);
int krvn_cms_EnvelopedData_final(CMS_ContentInfo *ci, BIO *chain);
int krvn_cms_AuthEnvelopedData_final(CMS_ContentInfo *ci, BIO *chain);
BIO *krvn_cms_EncryptedData_init_bio(const CMS_ContentInfo *ci);

// ---- content encryption, the enveloped types and their recipients ----

// The cipher (null: the next stream set-up decrypts) and a copy of the
// key, when one is given.
int krvn_cms_EncryptedContent_init(CMS_EncryptedContentInfo *ec, const EVP_CIPHER *cipher, const unsigned char *key,
                                   size_t keylen);
BIO *krvn_cms_EncryptedContent_init_bio(CMS_EncryptedContentInfo *ec, const CMS_CTX *ctx);

CMS_EnvelopedData *krvn_cms_get0_enveloped(const CMS_ContentInfo *ci);
CMS_AuthEnvelopedData *krvn_cms_get0_auth_enveloped(const CMS_ContentInfo *ci);
CMS_EncryptedContentInfo *krvn_cms_get0_env_enc_content(const CMS_ContentInfo *ci);
void cms_env_set_version(CMS_EnvelopedData *env);

int krvn_cms_pkey_get_ri_type(EVP_PKEY *pk);
int krvn_cms_pkey_is_ri_type_supported(EVP_PKEY *pk, int ri_type);
// The key-type step of building (cmd 0) or opening (cmd 1) a recipient.
int krvn_cms_env_asn1_ctrl(CMS_RecipientInfo *ri, int cmd);

int krvn_cms_RecipientInfo_ktri_init(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *pk, unsigned int flags,
                                     const CMS_CTX *ctx);
int krvn_cms_RecipientInfo_ktri_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
int krvn_cms_RecipientInfo_ktri_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
int krvn_cms_RecipientInfo_kekri_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
int krvn_cms_RecipientInfo_kekri_decrypt(CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
// The RSA steps: the key-transport identifier written (decrypt 0) or
// applied to the key context (1); the signature identifier written
// (verify 0) or accepted (1).
int krvn_cms_rsa_envelope(CMS_RecipientInfo *ri, int decrypt);
int krvn_cms_rsa_sign(CMS_SignerInfo *si, int verify);

// Key-agreement recipients (cms_kari.cc) and the DH and ECDH steps.
int krvn_cms_RecipientInfo_kari_init(CMS_RecipientInfo *ri, X509 *recip, EVP_PKEY *recipPubKey, X509 *originator,
                                     EVP_PKEY *originatorPrivKey, unsigned int flags, const CMS_CTX *ctx);
int krvn_cms_RecipientInfo_kari_encrypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri);
int krvn_cms_dh_envelope(CMS_RecipientInfo *ri, int decrypt);
int krvn_cms_ecdh_envelope(CMS_RecipientInfo *ri, int decrypt);
// The wrap identifier of the recipient's wrap context (its parameter left
// out when the cipher writes none), owned by the caller.
X509_ALGOR *krvn_cms_kari_wrap_algor(CMS_KeyAgreeRecipientInfo *kari);
// keyEncryptionAlgorithm: the scheme with the wrap identifier's DER as its
// SEQUENCE parameter.
int krvn_cms_kari_set_kekalg(CMS_KeyAgreeRecipientInfo *kari, int scheme_nid, const X509_ALGOR *wrap);
// The originator's public key (taking pub) under the algorithm alg_nid,
// without parameters.
int krvn_cms_kari_set_originator_key(CMS_RecipientInfo *ri, int alg_nid, unsigned char *pub, int publen);
// The wrap identifier carried in kekalg's SEQUENCE parameter, with the
// recipient's wrap context set up for it in pctx's context; null on failure.
X509_ALGOR *krvn_cms_kari_init_wrap(CMS_RecipientInfo *ri, EVP_PKEY_CTX *pctx, const X509_ALGOR *kekalg);

// en_de 1 wraps the content key into the recipient, 0 unwraps it.
int krvn_cms_RecipientInfo_pwri_crypt(const CMS_ContentInfo *cms, CMS_RecipientInfo *ri, int en_de);
// The password wrap; a null out only gives the wrapped length.
int kek_wrap_key(unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen, EVP_CIPHER_CTX *ctx,
                 const CMS_CTX *cms_ctx);
int kek_unwrap_key(unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen, EVP_CIPHER_CTX *ctx);

CMS_ContentInfo *krvn_cms_DigestedData_create(const EVP_MD *md, KRVN_LIB_CTX *libctx, const char *propq);
BIO *krvn_cms_DigestedData_init_bio(const CMS_ContentInfo *ci);
int krvn_cms_DigestedData_do_final(const CMS_ContentInfo *ci, BIO *chain, int verify);

}

namespace krvn::cms {

// How a key family opens a key-agreement recipient: the originator's key
// made the derive peer, then the KDF and wrap set up from the identifiers.
struct KariFamily {
  const char *decrypt_func;
  int (*set_peer)(EVP_PKEY_CTX *pctx, const X509_ALGOR *alg, const ASN1_BIT_STRING *pubkey);
  int (*set_shared_info)(EVP_PKEY_CTX *pctx, CMS_RecipientInfo *ri);
};

// Opening steps 1 and 2 of either family, with "peer key error" and
// "shared info error".
int kari_open(CMS_RecipientInfo *ri, const KariFamily &family);

// The CMS library's own common reason, which carries no text.
constexpr int kCmsCommon = ERR_LIB_CMS | ERR_RFLAG_COMMON;

inline void free_ci(CMS_ContentInfo *ci) { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ci), CMS_ContentInfo_it()); }
inline void free_si(CMS_SignerInfo *si) { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(si), CMS_SignerInfo_it()); }
inline void free_ri(CMS_RecipientInfo *ri) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ri), CMS_RecipientInfo_it());
}
using CiOwner = krvn::Owned<CMS_ContentInfo, free_ci>;
using SiOwner = krvn::Owned<CMS_SignerInfo, free_si>;
using RiOwner = krvn::Owned<CMS_RecipientInfo, free_ri>;
using BioOwner = krvn::Owned<BIO, BIO_free_all>;
using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using PkeyCtxOwner = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using CipherOwner = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtxOwner = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

}  // namespace krvn::cms

#endif
