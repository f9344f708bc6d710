// The message records as the codec fills them, the generated operations of
// the types only the message modules use, and the helpers the message,
// validation and client code share.
#ifndef QUORIX_INTERNAL_CMP_H
#define QUORIX_INTERNAL_CMP_H

#include <cstdint>

#include "include/internal/crmf.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/evp.h"
#include "include/korvane/http.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

extern "C" {

typedef struct krvn_cmp_pkibody_st KRVN_CMP_PKIBODY;
typedef struct krvn_cmp_protectedpart_st KRVN_CMP_PROTECTEDPART;
typedef struct krvn_cmp_certrepmessage_st KRVN_CMP_CERTREPMESSAGE;
typedef struct krvn_cmp_certresponse_st KRVN_CMP_CERTRESPONSE;
typedef struct krvn_cmp_certifiedkeypair_st KRVN_CMP_CERTIFIEDKEYPAIR;
typedef struct krvn_cmp_certorenccert_st KRVN_CMP_CERTORENCCERT;
typedef struct krvn_cmp_certstatus_st KRVN_CMP_CERTSTATUS;
typedef struct krvn_cmp_revdetails_st KRVN_CMP_REVDETAILS;
typedef struct krvn_cmp_revrepcontent_st KRVN_CMP_REVREPCONTENT;
typedef struct krvn_cmp_keyrecrepcontent_st KRVN_CMP_KEYRECREPCONTENT;
typedef struct krvn_cmp_revanncontent_st KRVN_CMP_REVANNCONTENT;
typedef struct krvn_cmp_challenge_st KRVN_CMP_CHALLENGE;
typedef struct krvn_cmp_cakeyupdanncontent_st KRVN_CMP_CAKEYUPDANNCONTENT;
typedef struct krvn_cmp_errormsgcontent_st KRVN_CMP_ERRORMSGCONTENT;
typedef struct krvn_cmp_pollreq_st KRVN_CMP_POLLREQ;
typedef struct krvn_cmp_pollrep_st KRVN_CMP_POLLREP;
typedef struct krvn_cmp_rootcakeyupdate_st KRVN_CMP_ROOTCAKEYUPDATE;
typedef struct krvn_cmp_certreqtemplate_st KRVN_CMP_CERTREQTEMPLATE;
typedef struct krvn_cmp_crlsource_st KRVN_CMP_CRLSOURCE;

KRVN_DEFINE_STACK_OF(KRVN_CMP_CERTRESPONSE)
KRVN_DEFINE_STACK_OF(KRVN_CMP_CERTIFIEDKEYPAIR)
KRVN_DEFINE_STACK_OF(KRVN_CMP_CERTSTATUS)
KRVN_DEFINE_STACK_OF(KRVN_CMP_REVDETAILS)
KRVN_DEFINE_STACK_OF(KRVN_CMP_CHALLENGE)
KRVN_DEFINE_STACK_OF(KRVN_CMP_POLLREQ)
KRVN_DEFINE_STACK_OF(KRVN_CMP_POLLREP)

typedef KORVANE_STACK_OF(KRVN_CMP_MSG) KRVN_CMP_MSGS;
typedef KORVANE_STACK_OF(KRVN_CMP_CERTSTATUS) KRVN_CMP_CERTCONFIRMCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_REVDETAILS) KRVN_CMP_REVREQCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_CHALLENGE) KRVN_CMP_POPODECKEYCHALLCONTENT;
typedef KORVANE_STACK_OF(ASN1_INTEGER) KRVN_CMP_POPODECKEYRESPCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_POLLREQ) KRVN_CMP_POLLREQCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_POLLREP) KRVN_CMP_POLLREPCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_ITAV) KRVN_CMP_GENMSGCONTENT;
typedef KORVANE_STACK_OF(KRVN_CMP_ITAV) KRVN_CMP_GENREPCONTENT;
typedef KORVANE_STACK_OF(X509_CRL) KRVN_CMP_CRLANNCONTENT;

struct krvn_cmp_pkiheader_st {
  ASN1_INTEGER *pvno;
  GENERAL_NAME *sender;
  GENERAL_NAME *recipient;
  ASN1_GENERALIZEDTIME *messageTime;
  X509_ALGOR *protectionAlg;
  ASN1_OCTET_STRING *senderKID;
  ASN1_OCTET_STRING *recipKID;
  ASN1_OCTET_STRING *transactionID;
  ASN1_OCTET_STRING *senderNonce;
  ASN1_OCTET_STRING *recipNonce;
  KRVN_CMP_PKIFREETEXT *freeText;
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *generalInfo;
};

// The alternative's index is its tag and the message's body type.
struct krvn_cmp_pkibody_st {
  int type;
  union {
    KRVN_CRMF_MSGS *ir;
    KRVN_CMP_CERTREPMESSAGE *ip;
    KRVN_CRMF_MSGS *cr;
    KRVN_CMP_CERTREPMESSAGE *cp;
    X509_REQ *p10cr;
    KRVN_CMP_POPODECKEYCHALLCONTENT *popdecc;
    KRVN_CMP_POPODECKEYRESPCONTENT *popdecr;
    KRVN_CRMF_MSGS *kur;
    KRVN_CMP_CERTREPMESSAGE *kup;
    KRVN_CRMF_MSGS *krr;
    KRVN_CMP_KEYRECREPCONTENT *krp;
    KRVN_CMP_REVREQCONTENT *rr;
    KRVN_CMP_REVREPCONTENT *rp;
    KRVN_CRMF_MSGS *ccr;
    KRVN_CMP_CERTREPMESSAGE *ccp;
    KRVN_CMP_CAKEYUPDANNCONTENT *ckuann;
    X509 *cann;
    KRVN_CMP_REVANNCONTENT *rann;
    KRVN_CMP_CRLANNCONTENT *crlann;
    ASN1_TYPE *pkiconf;
    KRVN_CMP_MSGS *nested;
    KRVN_CMP_GENMSGCONTENT *genm;
    KRVN_CMP_GENREPCONTENT *genp;
    KRVN_CMP_ERRORMSGCONTENT *error;
    KRVN_CMP_CERTCONFIRMCONTENT *certConf;
    KRVN_CMP_POLLREQCONTENT *pollReq;
    KRVN_CMP_POLLREPCONTENT *pollRep;
  } value;
};

// Besides its encoded fields a message carries the library context
// (borrowed) and property query (its own copy) its contents are decoded,
// fetched and verified under.
struct krvn_cmp_msg_st {
  KRVN_CMP_PKIHEADER *header;
  KRVN_CMP_PKIBODY *body;
  ASN1_BIT_STRING *protection;
  KORVANE_STACK_OF(X509) *extraCerts;
  KRVN_LIB_CTX *libctx;
  char *propq;
};

struct krvn_cmp_protectedpart_st {
  KRVN_CMP_PKIHEADER *header;
  KRVN_CMP_PKIBODY *body;
};

struct krvn_cmp_certrepmessage_st {
  KORVANE_STACK_OF(X509) *caPubs;
  KORVANE_STACK_OF(KRVN_CMP_CERTRESPONSE) *response;
};

struct krvn_cmp_certresponse_st {
  ASN1_INTEGER *certReqId;
  KRVN_CMP_PKISI *status;
  KRVN_CMP_CERTIFIEDKEYPAIR *certifiedKeyPair;
  ASN1_OCTET_STRING *rspInfo;
};

struct krvn_cmp_certifiedkeypair_st {
  KRVN_CMP_CERTORENCCERT *certOrEncCert;
  KRVN_CRMF_ENCRYPTEDVALUE *privateKey;
  KRVN_CRMF_PKIPUBLICATIONINFO *publicationInfo;
};

struct krvn_cmp_certorenccert_st {
  int type;
  union {
    X509 *certificate;
    KRVN_CRMF_ENCRYPTEDVALUE *encryptedCert;
  } value;
};

struct krvn_cmp_pkisi_st {
  KRVN_CMP_PKISTATUS *status;
  KRVN_CMP_PKIFREETEXT *statusString;
  ASN1_BIT_STRING *failInfo;
};

struct krvn_cmp_certstatus_st {
  ASN1_OCTET_STRING *certHash;
  ASN1_INTEGER *certReqId;
  KRVN_CMP_PKISI *statusInfo;
  X509_ALGOR *hashAlg;
};

struct krvn_cmp_revdetails_st {
  KRVN_CRMF_CERTTEMPLATE *certDetails;
  KORVANE_STACK_OF(X509_EXTENSION) *crlEntryDetails;
};

struct krvn_cmp_revrepcontent_st {
  KORVANE_STACK_OF(KRVN_CMP_PKISI) *status;
  KORVANE_STACK_OF(KRVN_CRMF_CERTID) *revCerts;
  KORVANE_STACK_OF(X509_CRL) *crls;
};

struct krvn_cmp_keyrecrepcontent_st {
  KRVN_CMP_PKISI *status;
  X509 *newSigCert;
  KORVANE_STACK_OF(X509) *caCerts;
  KORVANE_STACK_OF(KRVN_CMP_CERTIFIEDKEYPAIR) *keyPairHist;
};

struct krvn_cmp_revanncontent_st {
  ASN1_INTEGER *status;
  KRVN_CRMF_CERTID *certId;
  ASN1_GENERALIZEDTIME *willBeRevokedAt;
  ASN1_GENERALIZEDTIME *badSinceDate;
  KORVANE_STACK_OF(X509_EXTENSION) *crlDetails;
};

struct krvn_cmp_challenge_st {
  X509_ALGOR *owf;
  ASN1_OCTET_STRING *witness;
  ASN1_OCTET_STRING *challenge;
};

struct krvn_cmp_cakeyupdanncontent_st {
  X509 *oldWithNew;
  X509 *newWithOld;
  X509 *newWithNew;
};

struct krvn_cmp_errormsgcontent_st {
  KRVN_CMP_PKISI *pKIStatusInfo;
  ASN1_INTEGER *errorCode;
  KRVN_CMP_PKIFREETEXT *errorDetails;
};

struct krvn_cmp_pollreq_st {
  ASN1_INTEGER *certReqId;
};

struct krvn_cmp_pollrep_st {
  ASN1_INTEGER *certReqId;
  ASN1_INTEGER *checkAfter;
  KRVN_CMP_PKIFREETEXT *reason;
};

// The value member is chosen by the type's object identifier; every value
// may be absent.
struct krvn_cmp_itav_st {
  ASN1_OBJECT *infoType;
  union {
    X509 *caProtEncCert;
    KORVANE_STACK_OF(X509_ALGOR) *signKeyPairTypes;
    KORVANE_STACK_OF(X509_ALGOR) *encKeyPairTypes;
    X509_ALGOR *preferredSymmAlg;
    KRVN_CMP_CAKEYUPDANNCONTENT *caKeyUpdateInfo;
    X509_CRL *currentCRL;
    KORVANE_STACK_OF(ASN1_OBJECT) *unsupportedOIDs;
    ASN1_OBJECT *keyPairParamReq;
    X509_ALGOR *keyPairParamRep;
    KRVN_CRMF_ENCRYPTEDVALUE *revPassphrase;
    ASN1_NULL *implicitConfirm;
    ASN1_GENERALIZEDTIME *confirmWaitTime;
    KRVN_CMP_MSGS *origPKIMessage;
    KORVANE_STACK_OF(ASN1_UTF8STRING) *suppLangTagsValue;
    KORVANE_STACK_OF(X509) *caCerts;
    KRVN_CMP_ROOTCAKEYUPDATE *rootCaKeyUpdate;
    KRVN_CMP_CERTREQTEMPLATE *certReqTemplate;
    X509 *rootCaCert;
    KORVANE_STACK_OF(ASN1_UTF8STRING) *certProfile;
    KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *crlStatusList;
    KORVANE_STACK_OF(X509_CRL) *crls;
    ASN1_TYPE *other;
  } infoValue;
};

struct krvn_cmp_rootcakeyupdate_st {
  X509 *newWithNew;
  X509 *newWithOld;
  X509 *oldWithNew;
};

struct krvn_cmp_certreqtemplate_st {
  KRVN_CRMF_CERTTEMPLATE *certTemplate;
  KORVANE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE) *keySpec;
};

struct krvn_cmp_crlsource_st {
  int type;
  union {
    DIST_POINT_NAME *dpn;
    GENERAL_NAMES *issuer;
  } value;
};

struct krvn_cmp_crlstatus_st {
  KRVN_CMP_CRLSOURCE *source;
  ASN1_TIME *thisUpdate;
};

// Everything a transaction runs on: its transfer, the credentials that
// protect what is sent and check what comes back, what a request asks for,
// and what the last response brought. Fields owned unless marked borrowed.
struct krvn_cmp_ctx_st {
  KRVN_LIB_CTX *libctx;  // borrowed
  char *propq;
  KRVN_CMP_log_cb_t log_cb;
  int log_verbosity;
  KRVN_CMP_transfer_cb_t transfer_cb;
  void *transfer_cb_arg;
  KRVN_HTTP_REQ_CTX *http_ctx;
  char *serverPath;
  char *server;
  int serverPort;
  char *proxy;
  char *no_proxy;
  int keep_alive;
  int msg_timeout;
  int total_timeout;
  int tls_used;
  int64_t end_time;
  KRVN_HTTP_bio_cb_t http_cb;
  void *http_cb_arg;
  int unprotected_errors;
  int no_cache_extraCerts;
  X509 *srvCert;
  X509 *validatedSrvCert;
  X509_NAME *expected_sender;
  X509_STORE *trustedStore;
  KORVANE_STACK_OF(X509) *untrusted;
  int ignore_keyusage;
  int trust_3gpp_extraCerts;
  int unprotected_send;
  X509 *cert;
  KORVANE_STACK_OF(X509) *chain;
  EVP_PKEY *pkey;
  ASN1_OCTET_STRING *referenceValue;
  ASN1_OCTET_STRING *secretValue;
  int pbm_slen;
  EVP_MD *pbm_owf;
  int pbm_itercnt;
  int pbm_mac;
  X509_NAME *recipient;
  EVP_MD *digest;
  ASN1_OCTET_STRING *transactionID;
  ASN1_OCTET_STRING *senderNonce;
  ASN1_OCTET_STRING *recipNonce;
  ASN1_OCTET_STRING *first_senderNonce;
  ASN1_UTF8STRING *freeText;
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *geninfo_ITAVs;
  int implicit_confirm;
  int disable_confirm;
  KORVANE_STACK_OF(X509) *extraCertsOut;
  EVP_PKEY *newPkey;
  int newPkey_priv;
  X509_NAME *issuer;
  ASN1_INTEGER *serialNumber;
  int days;
  X509_NAME *subjectName;
  KORVANE_STACK_OF(GENERAL_NAME) *subjectAltNames;
  int san_nodefault;
  int san_critical;
  X509_EXTENSIONS *reqExtensions;
  CERTIFICATEPOLICIES *policies;
  int policies_critical;
  int popo_method;
  X509 *oldCert;
  X509_REQ *p10CSR;
  int revocation_reason;
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *genm_ITAVs;
  int status;
  KRVN_CMP_PKIFREETEXT *statusString;
  int failInfoCode;
  X509 *newCert;
  KORVANE_STACK_OF(X509) *newChain;
  KORVANE_STACK_OF(X509) *caPubs;
  KORVANE_STACK_OF(X509) *extraCertsIn;
  KRVN_CMP_certConf_cb_t certConf_cb;
  void *certConf_cb_arg;
};

KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_PKIBODY)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_PROTECTEDPART)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTREPMESSAGE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTRESPONSE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTIFIEDKEYPAIR)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTORENCCERT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTSTATUS)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_REVDETAILS)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_REVREPCONTENT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_KEYRECREPCONTENT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_REVANNCONTENT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CHALLENGE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CAKEYUPDANNCONTENT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_ERRORMSGCONTENT)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_POLLREQ)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_POLLREP)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_ROOTCAKEYUPDATE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CERTREQTEMPLATE)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_CRLSOURCE)

// The rest of the families the public face offers only in part.
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new(void);
KRVN_CMP_ITAV *d2i_KRVN_CMP_ITAV(KRVN_CMP_ITAV **a, const unsigned char **in, long len);
int i2d_KRVN_CMP_ITAV(const KRVN_CMP_ITAV *a, unsigned char **out);
const ASN1_ITEM *KRVN_CMP_ITAV_it(void);
KRVN_CMP_CRLSTATUS *KRVN_CMP_CRLSTATUS_new(void);
KRVN_CMP_CRLSTATUS *d2i_KRVN_CMP_CRLSTATUS(KRVN_CMP_CRLSTATUS **a, const unsigned char **in, long len);
int i2d_KRVN_CMP_CRLSTATUS(const KRVN_CMP_CRLSTATUS *a, unsigned char **out);
const ASN1_ITEM *KRVN_CMP_CRLSTATUS_it(void);

// The items of the lists, for the codec's generic operations.
const ASN1_ITEM *KRVN_CMP_MSGS_it(void);
const ASN1_ITEM *KRVN_CMP_CERTCONFIRMCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_REVREQCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_POPODECKEYCHALLCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_POPODECKEYRESPCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_POLLREQCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_POLLREPCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_GENMSGCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_GENREPCONTENT_it(void);
const ASN1_ITEM *KRVN_CMP_CRLANNCONTENT_it(void);

// The INTEGER as an int; -2, with the reason recorded, when it cannot be
// read or lies outside the int range.
int krvn_cmp_asn1_get_int(const ASN1_INTEGER *a);

// A log line's metadata: "LEVEL: msg" or "func:file:line:LEVEL: msg". Sets
// *level (-1 when none is read), and for the long form *func and *file to
// new copies and *line; returns where the message starts, or null when the
// long form has no colon after its level word.
const char *krvn_cmp_log_parse_metadata(const char *buf, int *level, char **func, char **file, int *line);

// Appends a new UTF8String holding text (len -1: up to its zero); 1 or 0.
int krvn_cmp_sk_ASN1_UTF8STRING_push_str(KORVANE_STACK_OF(ASN1_UTF8STRING) *sk, const char *text, int len);
// *tgt becomes a copy of src (or null); 1 or 0 with *tgt unchanged.
int krvn_cmp_asn1_octet_string_set1(ASN1_OCTET_STRING **tgt, const ASN1_OCTET_STRING *src);
int krvn_cmp_asn1_octet_string_set1_bytes(ASN1_OCTET_STRING **tgt, const unsigned char *bytes, int len);
// Adds certs to store in order (with only_self_signed, only self-signed
// ones); 1, or 0 at the first failure.
int krvn_cmp_X509_STORE_add1_certs(X509_STORE *store, KORVANE_STACK_OF(X509) *certs, int only_self_signed);

// ---- the context: logging and what the message code sets ----

// Formats a message and hands it to ctx's log callback: 1 when dropped
// (no context or callback, level above the verbosity), else the
// callback's answer; 0 for a null format or an empty message.
int krvn_cmp_print_log(int level, const KRVN_CMP_CTX *ctx, const char *func, const char *file, int line,
                       const char *level_str, const char *format, ...);
#define krvn_cmp_log(level, ctx, msg) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, "%s", (msg))

int krvn_cmp_ctx_set_status(KRVN_CMP_CTX *ctx, int status);
int krvn_cmp_ctx_set_failInfoCode(KRVN_CMP_CTX *ctx, int fail_info);
// Takes the list.
int krvn_cmp_ctx_set0_statusString(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIFREETEXT *text);
// Takes the certificate.
int krvn_cmp_ctx_set0_newCert(KRVN_CMP_CTX *ctx, X509 *cert);
int krvn_cmp_ctx_set1_validatedSrvCert(KRVN_CMP_CTX *ctx, X509 *cert);
// These clear the field first; a failed copy leaves it null.
int krvn_cmp_ctx_set1_caPubs(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *caPubs);
int krvn_cmp_ctx_set1_extraCertsIn(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *extraCertsIn);
int krvn_cmp_ctx_set1_newChain(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *newChain);
int krvn_cmp_ctx_set1_recipNonce(KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *nonce);
int krvn_cmp_ctx_set1_first_senderNonce(KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *nonce);
// The public key a request certifies; null for a null context.
EVP_PKEY *krvn_cmp_ctx_get0_newPubkey(const KRVN_CMP_CTX *ctx);

// ---- status information ----

// -1 when the record or its status is missing or does not fit an int.
int krvn_cmp_pkisi_get_status(const KRVN_CMP_PKISI *si);
// The status's text, or null (with the reason recorded) outside 0..6.
const char *krvn_cmp_PKIStatus_to_string(int status);
KRVN_CMP_PKIFREETEXT *krvn_cmp_pkisi_get0_statusString(const KRVN_CMP_PKISI *si);
// The failure bits (bit n of the int is bit n of the record), 0 for none,
// -1 for a null record.
int krvn_cmp_pkisi_get_pkifailureinfo(const KRVN_CMP_PKISI *si);
// 1 or 0 for bit_index; -1 without record or failure bits, or for a bit
// number outside 0..26.
int krvn_cmp_pkisi_check_pkifailureinfo(const KRVN_CMP_PKISI *si, int bit_index);

// ---- the header ----

// Fills the header from the context: version 2, sender and recipient (a
// NULL-DN when none is known), time, transaction ID, nonces, free text.
int krvn_cmp_hdr_init(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIHEADER *hdr);
int krvn_cmp_hdr_set_pvno(KRVN_CMP_PKIHEADER *hdr, int pvno);
// -1 for a null header or a version outside 0..INT_MAX.
int krvn_cmp_hdr_get_pvno(const KRVN_CMP_PKIHEADER *hdr);
// 0 without header or protectionAlg.
int krvn_cmp_hdr_get_protection_nid(const KRVN_CMP_PKIHEADER *hdr);
ASN1_OCTET_STRING *krvn_cmp_hdr_get0_senderNonce(const KRVN_CMP_PKIHEADER *hdr);
// 1 for a null name or a directory name without entries.
int krvn_cmp_general_name_is_NULL_DN(GENERAL_NAME *name);
// A null name sets a NULL-DN.
int krvn_cmp_hdr_set1_sender(KRVN_CMP_PKIHEADER *hdr, const X509_NAME *nm);
int krvn_cmp_hdr_set1_recipient(KRVN_CMP_PKIHEADER *hdr, const X509_NAME *nm);
int krvn_cmp_hdr_update_messageTime(KRVN_CMP_PKIHEADER *hdr);
int krvn_cmp_hdr_set1_senderKID(KRVN_CMP_PKIHEADER *hdr, const ASN1_OCTET_STRING *senderKID);
// push0 takes the text, push1 appends a copy.
int krvn_cmp_hdr_push0_freeText(KRVN_CMP_PKIHEADER *hdr, ASN1_UTF8STRING *text);
int krvn_cmp_hdr_push1_freeText(KRVN_CMP_PKIHEADER *hdr, const ASN1_UTF8STRING *text);
int krvn_cmp_hdr_generalInfo_push0_item(KRVN_CMP_PKIHEADER *hdr, KRVN_CMP_ITAV *itav);
// Appends a copy of each; at a failure the copies made so far stay.
int krvn_cmp_hdr_generalInfo_push1_items(KRVN_CMP_PKIHEADER *hdr, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs);
int krvn_cmp_hdr_set_implicitConfirm(KRVN_CMP_PKIHEADER *hdr);
int krvn_cmp_hdr_has_implicitConfirm(const KRVN_CMP_PKIHEADER *hdr);
// The context's transaction ID into the header, a new one drawn first when
// the context has none.
int krvn_cmp_hdr_set_transactionID(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIHEADER *hdr);

// ---- protection ----

// Sets protectionAlg, senderKID, protection and extraCerts: a password-based
// MAC when the context has a secret, else a signature with its own key and
// certificate, or none when it sends unprotected; 1 or 0.
int krvn_cmp_msg_protect(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg);
// The protection value for the protectionAlg the header holds.
ASN1_BIT_STRING *krvn_cmp_calc_protection(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg);
// The own chain first (when signing), then what the message holds, then
// extraCertsOut; each once, self-signed own certificates left out.
int krvn_cmp_msg_add_extraCerts(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg);

// ---- whole messages ----

// An empty message under libctx and a copy of propq.
KRVN_CMP_MSG *krvn_cmp_msg_new(KRVN_LIB_CTX *libctx, const char *propq);
int krvn_cmp_msg_set0_libctx(KRVN_CMP_MSG *msg, KRVN_LIB_CTX *libctx, const char *propq);
int krvn_cmp_msg_set_bodytype(KRVN_CMP_MSG *msg, int type);
// "illegal body type" outside 0..26.
const char *krvn_cmp_bodytype_to_string(int type);
int krvn_cmp_is_error_with_waiting(const KRVN_CMP_MSG *msg);
// Takes the hash.
int krvn_cmp_certstatus_set0_certHash(KRVN_CMP_CERTSTATUS *cert_status, ASN1_OCTET_STRING *cert_hash);
// The first entry with certReqId rid, or the first of all for rid -1.
KRVN_CMP_CERTRESPONSE *krvn_cmp_certrepmessage_get0_certresponse(const KRVN_CMP_CERTREPMESSAGE *crm, int rid);
KRVN_CMP_POLLREP *krvn_cmp_pollrepcontent_get0_pollrep(const KRVN_CMP_POLLREPCONTENT *prc, int rid);
KRVN_CMP_PKISI *krvn_cmp_revrepcontent_get_pkisi(const KRVN_CMP_REVREPCONTENT *rrep, int rsid);
KRVN_CRMF_CERTID *krvn_cmp_revrepcontent_get_CertId(const KRVN_CMP_REVREPCONTENT *rrep, int rsid);
// A copy of the delivered certificate, decrypted with the new private key
// when it comes encrypted.
X509 *krvn_cmp_certresponse_get1_cert(const KRVN_CMP_CTX *ctx, const KRVN_CMP_CERTRESPONSE *crep);


// ---- building messages ----

// A message of bodytype with its header filled and an empty body; null
// (121 for a p10cr without request, 133 for a type not sent) on failure.
KRVN_CMP_MSG *krvn_cmp_msg_create(KRVN_CMP_CTX *ctx, int bodytype);
// ir, cr, kur (with crm copied, or made from the context) or p10cr.
KRVN_CMP_MSG *krvn_cmp_certreq_new(KRVN_CMP_CTX *ctx, int type, const KRVN_CRMF_MSG *crm);
// encryption_recip must be null; with unprotectedErrors a rejection goes
// out unprotected.
KRVN_CMP_MSG *krvn_cmp_certrep_new(KRVN_CMP_CTX *ctx, int bodytype, int certReqId, const KRVN_CMP_PKISI *si,
                                   X509 *cert, const EVP_PKEY *encryption_recip, KORVANE_STACK_OF(X509) *chain,
                                   KORVANE_STACK_OF(X509) *caPubs, int unprotectedErrors);
KRVN_CMP_MSG *krvn_cmp_rr_new(KRVN_CMP_CTX *ctx);
KRVN_CMP_MSG *krvn_cmp_rp_new(KRVN_CMP_CTX *ctx, const KRVN_CMP_PKISI *si, const KRVN_CRMF_CERTID *cid,
                              int unprotectedErrors);
KRVN_CMP_MSG *krvn_cmp_pkiconf_new(KRVN_CMP_CTX *ctx);
KRVN_CMP_MSG *krvn_cmp_genm_new(KRVN_CMP_CTX *ctx);
KRVN_CMP_MSG *krvn_cmp_genp_new(KRVN_CMP_CTX *ctx, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs);
KRVN_CMP_MSG *krvn_cmp_error_new(KRVN_CMP_CTX *ctx, const KRVN_CMP_PKISI *si, int64_t errorCode,
                                 const char *details, int unprotected);
// certReqId -1 or 0; fail_info within bits 0..26.
KRVN_CMP_MSG *krvn_cmp_certConf_new(KRVN_CMP_CTX *ctx, int certReqId, int fail_info, const char *text);
KRVN_CMP_MSG *krvn_cmp_pollReq_new(KRVN_CMP_CTX *ctx, int crid);
KRVN_CMP_MSG *krvn_cmp_pollRep_new(KRVN_CMP_CTX *ctx, int crid, int64_t poll_after);
// Only for a genm or genp: push0 takes the ITAV, push1 appends copies.
int krvn_cmp_msg_gen_push0_ITAV(KRVN_CMP_MSG *msg, KRVN_CMP_ITAV *itav);
int krvn_cmp_msg_gen_push1_ITAVs(KRVN_CMP_MSG *msg, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs);

// ---- checking received messages ----

// Checks a received message and updates the transaction state; 1 or 0.
int krvn_cmp_msg_check_update(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, KRVN_CMP_allow_unprotected_cb_t cb,
                              int cb_arg);
// The server's check of a request's proof of possession.
int krvn_cmp_verify_popo(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, int accept_RAVerified);

// ---- the client's closing exchanges ----

// Sends an error message (errorCode sign-extended) and expects a pkiconf.
int krvn_cmp_exchange_error(KRVN_CMP_CTX *ctx, int status, int fail_info, const char *txt, int errorCode,
                            const char *details);
// Sends a certConf for certReqId and expects a pkiconf.
int krvn_cmp_exchange_certConf(KRVN_CMP_CTX *ctx, int certReqId, int fail_info, const char *txt);

}  // extern "C"

namespace krvn::cmp {

// An owned list of certificates, freed with every certificate in it.
inline void free_cert_list(KORVANE_STACK_OF(X509) *certs) { sk_X509_pop_free(certs, X509_free); }
using Certs = krvn::Owned<KORVANE_STACK_OF(X509), free_cert_list>;

}  // namespace krvn::cmp

#endif
