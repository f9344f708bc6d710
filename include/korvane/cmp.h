/* Certificate management messages: the message with its header, body,
 * protection and extra certificates, status information, general
 * information values and key specifications; the body-type numbers every
 * message operation uses; and the severity levels, log callback and error
 * printing of the message log. The records are the toolkit's own;
 * programs reach them through these operations. */
#ifndef KORVANE_CMP_H
#define KORVANE_CMP_H

#include "korvane/asn1.h"
#include "korvane/bio.h"
#include "korvane/cmperr.h"
#include "korvane/crmf.h"
#include "korvane/evp.h"
#include "korvane/http.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"
#include "korvane/x509_vfy.h"
#include "korvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- body types: the tag, and the index of the body's alternative ---- */

#define KRVN_CMP_PKIBODY_IR 0
#define KRVN_CMP_PKIBODY_IP 1
#define KRVN_CMP_PKIBODY_CR 2
#define KRVN_CMP_PKIBODY_CP 3
#define KRVN_CMP_PKIBODY_P10CR 4
#define KRVN_CMP_PKIBODY_POPDECC 5
#define KRVN_CMP_PKIBODY_POPDECR 6
#define KRVN_CMP_PKIBODY_KUR 7
#define KRVN_CMP_PKIBODY_KUP 8
#define KRVN_CMP_PKIBODY_KRR 9
#define KRVN_CMP_PKIBODY_KRP 10
#define KRVN_CMP_PKIBODY_RR 11
#define KRVN_CMP_PKIBODY_RP 12
#define KRVN_CMP_PKIBODY_CCR 13
#define KRVN_CMP_PKIBODY_CCP 14
#define KRVN_CMP_PKIBODY_CKUANN 15
#define KRVN_CMP_PKIBODY_CANN 16
#define KRVN_CMP_PKIBODY_RANN 17
#define KRVN_CMP_PKIBODY_CRLANN 18
#define KRVN_CMP_PKIBODY_PKICONF 19
#define KRVN_CMP_PKIBODY_NESTED 20
#define KRVN_CMP_PKIBODY_GENM 21
#define KRVN_CMP_PKIBODY_GENP 22
#define KRVN_CMP_PKIBODY_ERROR 23
#define KRVN_CMP_PKIBODY_CERTCONF 24
#define KRVN_CMP_PKIBODY_POLLREQ 25
#define KRVN_CMP_PKIBODY_POLLREP 26

/* ---- severity levels, most severe first ---- */

#define KRVN_CMP_LOG_EMERG 0
#define KRVN_CMP_LOG_ALERT 1
#define KRVN_CMP_LOG_CRIT 2
#define KRVN_CMP_LOG_ERR 3
#define KRVN_CMP_LOG_WARNING 4
#define KRVN_CMP_LOG_NOTICE 5
#define KRVN_CMP_LOG_INFO 6
#define KRVN_CMP_LOG_DEBUG 7

/* A log line: the function, source file and line it comes from, its level
 * and text. A result of 0 or less asks the error printer to stop. */
typedef int (*KRVN_CMP_log_cb_t)(const char *func, const char *file, int line, int level, const char *msg);

/* ---- records ---- */

typedef struct krvn_cmp_msg_st KRVN_CMP_MSG;
typedef struct krvn_cmp_pkiheader_st KRVN_CMP_PKIHEADER;
typedef struct krvn_cmp_pkisi_st KRVN_CMP_PKISI;
typedef struct krvn_cmp_itav_st KRVN_CMP_ITAV;
typedef struct krvn_cmp_crlstatus_st KRVN_CMP_CRLSTATUS;
typedef ASN1_INTEGER KRVN_CMP_PKISTATUS;

KRVN_DEFINE_STACK_OF(KRVN_CMP_MSG)
KRVN_DEFINE_STACK_OF(KRVN_CMP_PKISI)
KRVN_DEFINE_STACK_OF(KRVN_CMP_ITAV)
KRVN_DEFINE_STACK_OF(KRVN_CMP_CRLSTATUS)
typedef KRVN_CRMF_ATTRIBUTETYPEANDVALUE KRVN_CMP_ATAV;
typedef KORVANE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE) KRVN_CMP_ATAVS;
typedef KORVANE_STACK_OF(ASN1_UTF8STRING) KRVN_CMP_PKIFREETEXT;

KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_PKIHEADER)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_PKISI)
KRVN_DECLARE_PKI_MSG_FUNCS(KRVN_CMP_ATAVS)

const ASN1_ITEM *KRVN_CMP_MSG_it(void);
/* A deep copy with the source's library context and its own copy of the
 * source's property query. */
KRVN_CMP_MSG *KRVN_CMP_MSG_dup(const KRVN_CMP_MSG *msg);
KRVN_CMP_PKISI *KRVN_CMP_PKISI_dup(const KRVN_CMP_PKISI *a);
const ASN1_ITEM *KRVN_CMP_PKISTATUS_it(void);
void KRVN_CMP_ITAV_free(KRVN_CMP_ITAV *a);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_dup(const KRVN_CMP_ITAV *a);
void KRVN_CMP_CRLSTATUS_free(KRVN_CMP_CRLSTATUS *a);

/* ---- general-information values and key specifications ---- */

/* new and new1 copy their inputs; new0, create, set0 and push0 take them;
 * push1 appends a copy; get0 lends, get1 hands out copies. */
KRVN_CMP_ITAV *KRVN_CMP_ITAV_create(ASN1_OBJECT *type, ASN1_TYPE *value);
void KRVN_CMP_ITAV_set0(KRVN_CMP_ITAV *itav, ASN1_OBJECT *type, ASN1_TYPE *value);
ASN1_OBJECT *KRVN_CMP_ITAV_get0_type(const KRVN_CMP_ITAV *itav);
ASN1_TYPE *KRVN_CMP_ITAV_get0_value(const KRVN_CMP_ITAV *itav);
int KRVN_CMP_ITAV_push0_stack_item(KORVANE_STACK_OF(KRVN_CMP_ITAV) **itav_sk_p, KRVN_CMP_ITAV *itav);

KRVN_CMP_ATAV *KRVN_CMP_ATAV_create(ASN1_OBJECT *type, ASN1_TYPE *value);
void KRVN_CMP_ATAV_set0(KRVN_CMP_ATAV *atav, ASN1_OBJECT *type, ASN1_TYPE *value);
ASN1_OBJECT *KRVN_CMP_ATAV_get0_type(const KRVN_CMP_ATAV *atav);
ASN1_TYPE *KRVN_CMP_ATAV_get0_value(const KRVN_CMP_ATAV *atav);
KRVN_CMP_ATAV *KRVN_CMP_ATAV_new_algId(const X509_ALGOR *alg);
X509_ALGOR *KRVN_CMP_ATAV_get0_algId(const KRVN_CMP_ATAV *atav);
KRVN_CMP_ATAV *KRVN_CMP_ATAV_new_rsaKeyLen(int len);
/* -1 for no key length, -2 for one outside 1..2147483647. */
int KRVN_CMP_ATAV_get_rsaKeyLen(const KRVN_CMP_ATAV *atav);
int KRVN_CMP_ATAV_push1(KRVN_CMP_ATAVS **sk_p, const KRVN_CMP_ATAV *atav);

/* Each getter: 1 with the value lent through its out-pointer, or 0. */
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_certProfile(KORVANE_STACK_OF(ASN1_UTF8STRING) *certProfile);
int KRVN_CMP_ITAV_get0_certProfile(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(ASN1_UTF8STRING) **out);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_caCerts(const KORVANE_STACK_OF(X509) *caCerts);
int KRVN_CMP_ITAV_get0_caCerts(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509) **out);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_rootCaCert(const X509 *rootCaCert);
int KRVN_CMP_ITAV_get0_rootCaCert(const KRVN_CMP_ITAV *itav, X509 **out);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_rootCaKeyUpdate(const X509 *newWithNew, const X509 *newWithOld,
                                                 const X509 *oldWithNew);
int KRVN_CMP_ITAV_get0_rootCaKeyUpdate(const KRVN_CMP_ITAV *itav, X509 **newWithNew, X509 **newWithOld,
                                       X509 **oldWithNew);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_certReqTemplate(KRVN_CRMF_CERTTEMPLATE *certTemplate, KRVN_CMP_ATAVS *keySpec);
int KRVN_CMP_ITAV_get1_certReqTemplate(const KRVN_CMP_ITAV *itav, KRVN_CRMF_CERTTEMPLATE **certTemplate,
                                       KRVN_CMP_ATAVS **keySpec);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_crlStatusList(KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *crlStatusList);
int KRVN_CMP_ITAV_get0_crlStatusList(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) **out);
KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_crls(const X509_CRL *crl);
int KRVN_CMP_ITAV_get0_crls(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509_CRL) **out);

/* ---- CRL status ---- */

/* Exactly one of dpn and issuer. */
KRVN_CMP_CRLSTATUS *KRVN_CMP_CRLSTATUS_new1(const DIST_POINT_NAME *dpn, const GENERAL_NAMES *issuer,
                                            const ASN1_TIME *thisUpdate);
int KRVN_CMP_CRLSTATUS_get0(const KRVN_CMP_CRLSTATUS *crlstatus, DIST_POINT_NAME **dpn, GENERAL_NAMES **issuer,
                            ASN1_TIME **thisUpdate);
/* Where crl, or the CRLs covering cert, come from; with only_DN issuer
 * names count only as one directory name. */
KRVN_CMP_CRLSTATUS *KRVN_CMP_CRLSTATUS_create(const X509_CRL *crl, const X509 *cert, int only_DN);

/* ---- status and failure information ---- */

/* A transaction's own states before any response: building the request,
 * sending it, and none yet. */
#define KRVN_CMP_PKISTATUS_request -3
#define KRVN_CMP_PKISTATUS_trans -2
#define KRVN_CMP_PKISTATUS_unspecified -1
#define KRVN_CMP_PKISTATUS_accepted 0
#define KRVN_CMP_PKISTATUS_grantedWithMods 1
#define KRVN_CMP_PKISTATUS_rejection 2
#define KRVN_CMP_PKISTATUS_waiting 3
#define KRVN_CMP_PKISTATUS_revocationWarning 4
#define KRVN_CMP_PKISTATUS_revocationNotification 5
#define KRVN_CMP_PKISTATUS_keyUpdateWarning 6

/* Bit numbers of the failure information; in an int, bit n is 1 << n. */
#define KRVN_CMP_PKIFAILUREINFO_badAlg 0
#define KRVN_CMP_PKIFAILUREINFO_badMessageCheck 1
#define KRVN_CMP_PKIFAILUREINFO_badRequest 2
#define KRVN_CMP_PKIFAILUREINFO_badTime 3
#define KRVN_CMP_PKIFAILUREINFO_badCertId 4
#define KRVN_CMP_PKIFAILUREINFO_badDataFormat 5
#define KRVN_CMP_PKIFAILUREINFO_wrongAuthority 6
#define KRVN_CMP_PKIFAILUREINFO_incorrectData 7
#define KRVN_CMP_PKIFAILUREINFO_missingTimeStamp 8
#define KRVN_CMP_PKIFAILUREINFO_badPOP 9
#define KRVN_CMP_PKIFAILUREINFO_certRevoked 10
#define KRVN_CMP_PKIFAILUREINFO_certConfirmed 11
#define KRVN_CMP_PKIFAILUREINFO_wrongIntegrity 12
#define KRVN_CMP_PKIFAILUREINFO_badRecipientNonce 13
#define KRVN_CMP_PKIFAILUREINFO_timeNotAvailable 14
#define KRVN_CMP_PKIFAILUREINFO_unacceptedPolicy 15
#define KRVN_CMP_PKIFAILUREINFO_unacceptedExtension 16
#define KRVN_CMP_PKIFAILUREINFO_addInfoNotAvailable 17
#define KRVN_CMP_PKIFAILUREINFO_badSenderNonce 18
#define KRVN_CMP_PKIFAILUREINFO_badCertTemplate 19
#define KRVN_CMP_PKIFAILUREINFO_signerNotTrusted 20
#define KRVN_CMP_PKIFAILUREINFO_transactionIdInUse 21
#define KRVN_CMP_PKIFAILUREINFO_unsupportedVersion 22
#define KRVN_CMP_PKIFAILUREINFO_notAuthorized 23
#define KRVN_CMP_PKIFAILUREINFO_systemUnavail 24
#define KRVN_CMP_PKIFAILUREINFO_systemFailure 25
#define KRVN_CMP_PKIFAILUREINFO_duplicateCertReq 26
#define KRVN_CMP_PKIFAILUREINFO_MAX 26

/* A new status record; failure bits above the highest are ignored, text may
 * be null. */
KRVN_CMP_PKISI *KRVN_CMP_STATUSINFO_new(int status, int fail_info, const char *text);
/* The record as one line in buf, or null when it does not fit or cannot be
 * read. */
char *KRVN_CMP_snprint_PKIStatusInfo(const KRVN_CMP_PKISI *statusInfo, char *buf, size_t bufsize);

/* ---- the context of a transaction ---- */

typedef struct krvn_cmp_ctx_st KRVN_CMP_CTX;
/* Sends req and answers the response, a new message, or null. */
typedef KRVN_CMP_MSG *(*KRVN_CMP_transfer_cb_t)(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req);
/* Checks a newly enrolled certificate: answers the failure bits to report,
 * given those found so far; *txt may be set to an explanation. */
typedef int (*KRVN_CMP_certConf_cb_t)(KRVN_CMP_CTX *ctx, X509 *cert, int fail_info, const char **txt);

#define KRVN_CMP_OPT_LOG_VERBOSITY 0
#define KRVN_CMP_OPT_KEEP_ALIVE 10
#define KRVN_CMP_OPT_MSG_TIMEOUT 11
#define KRVN_CMP_OPT_TOTAL_TIMEOUT 12
#define KRVN_CMP_OPT_USE_TLS 13
#define KRVN_CMP_OPT_VALIDITY_DAYS 20
#define KRVN_CMP_OPT_SAN_NODEFAULT 21
#define KRVN_CMP_OPT_SAN_CRITICAL 22
#define KRVN_CMP_OPT_POLICIES_CRITICAL 23
#define KRVN_CMP_OPT_POPO_METHOD 24
#define KRVN_CMP_OPT_IMPLICIT_CONFIRM 25
#define KRVN_CMP_OPT_DISABLE_CONFIRM 26
#define KRVN_CMP_OPT_REVOCATION_REASON 27
#define KRVN_CMP_OPT_UNPROTECTED_SEND 30
#define KRVN_CMP_OPT_UNPROTECTED_ERRORS 31
#define KRVN_CMP_OPT_PBM_OWF_NID 32
#define KRVN_CMP_OPT_PBM_MAC_NID 33
#define KRVN_CMP_OPT_DIGEST_NID 34
#define KRVN_CMP_OPT_IGNORE_KEYUSAGE 35
#define KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR 36
#define KRVN_CMP_OPT_NO_CACHE_EXTRACERTS 37

KRVN_CMP_CTX *KRVN_CMP_CTX_new(KRVN_LIB_CTX *libctx, const char *propq);
void KRVN_CMP_CTX_free(KRVN_CMP_CTX *ctx);
/* Ends the transaction's state; the configuration stays. */
int KRVN_CMP_CTX_reinit(KRVN_CMP_CTX *ctx);
KRVN_LIB_CTX *KRVN_CMP_CTX_get0_libctx(const KRVN_CMP_CTX *ctx);
const char *KRVN_CMP_CTX_get0_propq(const KRVN_CMP_CTX *ctx);
int KRVN_CMP_CTX_set_option(KRVN_CMP_CTX *ctx, int opt, int val);
/* -1 for a null context or an unknown option. */
int KRVN_CMP_CTX_get_option(const KRVN_CMP_CTX *ctx, int opt);
int KRVN_CMP_CTX_set_log_cb(KRVN_CMP_CTX *ctx, KRVN_CMP_log_cb_t cb);
/* Drains the error queue into the log callback, unless the verbosity is
 * 2 or less. */
void KRVN_CMP_CTX_print_errors(const KRVN_CMP_CTX *ctx);

/* Copying setters: a null value clears the field; a failure keeps it. */
int KRVN_CMP_CTX_set1_serverPath(KRVN_CMP_CTX *ctx, const char *path);
int KRVN_CMP_CTX_set1_server(KRVN_CMP_CTX *ctx, const char *address);
int KRVN_CMP_CTX_set_serverPort(KRVN_CMP_CTX *ctx, int port);
int KRVN_CMP_CTX_set1_proxy(KRVN_CMP_CTX *ctx, const char *name);
int KRVN_CMP_CTX_set1_no_proxy(KRVN_CMP_CTX *ctx, const char *names);
int KRVN_CMP_CTX_set_http_cb(KRVN_CMP_CTX *ctx, KRVN_HTTP_bio_cb_t cb);
int KRVN_CMP_CTX_set_http_cb_arg(KRVN_CMP_CTX *ctx, void *arg);
void *KRVN_CMP_CTX_get_http_cb_arg(const KRVN_CMP_CTX *ctx);
int KRVN_CMP_CTX_set_transfer_cb(KRVN_CMP_CTX *ctx, KRVN_CMP_transfer_cb_t cb);
int KRVN_CMP_CTX_set_transfer_cb_arg(KRVN_CMP_CTX *ctx, void *arg);
void *KRVN_CMP_CTX_get_transfer_cb_arg(const KRVN_CMP_CTX *ctx);

/* Certificates: the extension cache is filled and a reference taken; a
 * null certificate releases the field's. */
int KRVN_CMP_CTX_set1_srvCert(KRVN_CMP_CTX *ctx, X509 *cert);
int KRVN_CMP_CTX_set1_expected_sender(KRVN_CMP_CTX *ctx, const X509_NAME *name);
/* Takes the store. */
int KRVN_CMP_CTX_set0_trustedStore(KRVN_CMP_CTX *ctx, X509_STORE *store);
X509_STORE *KRVN_CMP_CTX_get0_trustedStore(const KRVN_CMP_CTX *ctx);
/* Each certificate once, with a reference of the context's own. */
int KRVN_CMP_CTX_set1_untrusted(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *certs);
KORVANE_STACK_OF(X509) *KRVN_CMP_CTX_get0_untrusted(const KRVN_CMP_CTX *ctx);

int KRVN_CMP_CTX_set1_cert(KRVN_CMP_CTX *ctx, X509 *cert);
/* Builds the chain of the own certificate from the untrusted list, the
 * candidates added to it and the trust anchors of own_trusted. */
int KRVN_CMP_CTX_build_cert_chain(KRVN_CMP_CTX *ctx, X509_STORE *own_trusted, KORVANE_STACK_OF(X509) *candidates);
int KRVN_CMP_CTX_set1_pkey(KRVN_CMP_CTX *ctx, EVP_PKEY *pkey);
int KRVN_CMP_CTX_set1_referenceValue(KRVN_CMP_CTX *ctx, const unsigned char *ref, int len);
/* The old secret is wiped before it is freed. */
int KRVN_CMP_CTX_set1_secretValue(KRVN_CMP_CTX *ctx, const unsigned char *sec, int len);

int KRVN_CMP_CTX_set1_recipient(KRVN_CMP_CTX *ctx, const X509_NAME *name);
/* Takes the value. */
int KRVN_CMP_CTX_push0_geninfo_ITAV(KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *itav);
int KRVN_CMP_CTX_reset_geninfo_ITAVs(KRVN_CMP_CTX *ctx);
KORVANE_STACK_OF(KRVN_CMP_ITAV) *KRVN_CMP_CTX_get0_geninfo_ITAVs(const KRVN_CMP_CTX *ctx);
int KRVN_CMP_CTX_set1_extraCertsOut(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) *extraCertsOut);

/* Takes the key; priv tells whether it holds the private half. */
int KRVN_CMP_CTX_set0_newPkey(KRVN_CMP_CTX *ctx, int priv, EVP_PKEY *pkey);
/* The key a request certifies; with priv set only one whose private half
 * is known. */
EVP_PKEY *KRVN_CMP_CTX_get0_newPkey(const KRVN_CMP_CTX *ctx, int priv);
int KRVN_CMP_CTX_set1_issuer(KRVN_CMP_CTX *ctx, const X509_NAME *name);
int KRVN_CMP_CTX_set1_serialNumber(KRVN_CMP_CTX *ctx, const ASN1_INTEGER *sn);
int KRVN_CMP_CTX_set1_subjectName(KRVN_CMP_CTX *ctx, const X509_NAME *name);
/* Subject alternative names come from these names or from an extension of
 * the request extensions, never from both. */
int KRVN_CMP_CTX_push1_subjectAltName(KRVN_CMP_CTX *ctx, const GENERAL_NAME *name);
/* Takes the list on success. */
int KRVN_CMP_CTX_set0_reqExtensions(KRVN_CMP_CTX *ctx, X509_EXTENSIONS *exts);
/* -1 for a null context. */
int KRVN_CMP_CTX_reqExtensions_have_SAN(KRVN_CMP_CTX *ctx);
/* Takes the policy; answers the new count, 0 on failure. */
int KRVN_CMP_CTX_push0_policy(KRVN_CMP_CTX *ctx, POLICYINFO *pinfo);
int KRVN_CMP_CTX_set1_oldCert(KRVN_CMP_CTX *ctx, X509 *cert);
int KRVN_CMP_CTX_set1_p10CSR(KRVN_CMP_CTX *ctx, const X509_REQ *csr);
/* Takes the value. */
int KRVN_CMP_CTX_push0_genm_ITAV(KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *itav);

int KRVN_CMP_CTX_set_certConf_cb(KRVN_CMP_CTX *ctx, KRVN_CMP_certConf_cb_t cb);
int KRVN_CMP_CTX_set_certConf_cb_arg(KRVN_CMP_CTX *ctx, void *arg);
void *KRVN_CMP_CTX_get_certConf_cb_arg(const KRVN_CMP_CTX *ctx);

/* The outcome of the last response: -1, null, -1 when none came. */
int KRVN_CMP_CTX_get_status(const KRVN_CMP_CTX *ctx);
KRVN_CMP_PKIFREETEXT *KRVN_CMP_CTX_get0_statusString(const KRVN_CMP_CTX *ctx);
int KRVN_CMP_CTX_get_failInfoCode(const KRVN_CMP_CTX *ctx);
/* The last status as one line, as KRVN_CMP_snprint_PKIStatusInfo. */
char *KRVN_CMP_CTX_snprint_PKIStatus(const KRVN_CMP_CTX *ctx, char *buf, size_t bufsize);
X509 *KRVN_CMP_CTX_get0_validatedSrvCert(const KRVN_CMP_CTX *ctx);
X509 *KRVN_CMP_CTX_get0_newCert(const KRVN_CMP_CTX *ctx);
/* New lists holding a further reference to each certificate; the caller
 * frees them. */
KORVANE_STACK_OF(X509) *KRVN_CMP_CTX_get1_newChain(const KRVN_CMP_CTX *ctx);
KORVANE_STACK_OF(X509) *KRVN_CMP_CTX_get1_caPubs(const KRVN_CMP_CTX *ctx);
KORVANE_STACK_OF(X509) *KRVN_CMP_CTX_get1_extraCertsIn(const KRVN_CMP_CTX *ctx);
int KRVN_CMP_CTX_set1_transactionID(KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *id);
int KRVN_CMP_CTX_set1_senderNonce(KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *nonce);

/* ---- the message header ---- */

/* Borrowed fields; a null header records "null argument". */
ASN1_OCTET_STRING *KRVN_CMP_HDR_get0_transactionID(const KRVN_CMP_PKIHEADER *hdr);
ASN1_OCTET_STRING *KRVN_CMP_HDR_get0_recipNonce(const KRVN_CMP_PKIHEADER *hdr);
KORVANE_STACK_OF(KRVN_CMP_ITAV) *KRVN_CMP_HDR_get0_geninfo_ITAVs(const KRVN_CMP_PKIHEADER *hdr);

/* ---- whole messages ---- */

void KRVN_CMP_MSG_free(KRVN_CMP_MSG *msg);
/* Decoding into an existing message keeps its library context and
 * property query. */
KRVN_CMP_MSG *d2i_KRVN_CMP_MSG(KRVN_CMP_MSG **msg, const unsigned char **in, long len);
int i2d_KRVN_CMP_MSG(const KRVN_CMP_MSG *msg, unsigned char **out);
KRVN_CMP_MSG *d2i_KRVN_CMP_MSG_bio(BIO *bio, KRVN_CMP_MSG **msg);
int i2d_KRVN_CMP_MSG_bio(BIO *bio, const KRVN_CMP_MSG *msg);
KRVN_CMP_MSG *KRVN_CMP_MSG_read(const char *file, KRVN_LIB_CTX *libctx, const char *propq);
/* 1, 0 when the encoding could not be written, -1 for a null argument and
 * -2 when the file cannot be opened. */
int KRVN_CMP_MSG_write(const char *file, const KRVN_CMP_MSG *msg);
KRVN_CMP_PKIHEADER *KRVN_CMP_MSG_get0_header(const KRVN_CMP_MSG *msg);
/* -1 for a null message or body. */
int KRVN_CMP_MSG_get_bodytype(const KRVN_CMP_MSG *msg);
/* The key of the first request of an ir, cr or kur. */
X509_PUBKEY *KRVN_CMP_MSG_get0_certreq_publickey(const KRVN_CMP_MSG *msg);
/* For sending again: the field set from the context and, when the message
 * was protected, the protection made again over it. */
int KRVN_CMP_MSG_update_transactionID(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg);
int KRVN_CMP_MSG_update_recipNonce(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg);

/* ---- building and checking messages ---- */

/* The certificate request the context describes (for a key update with
 * for_KUR set), with certReqId rid; a new record or null. */
KRVN_CRMF_MSG *KRVN_CMP_CTX_setup_CRM(KRVN_CMP_CTX *ctx, int for_KUR, int rid);
/* Admits a message whose protection is missing (invalid_protection 0) or
 * does not validate (1) when it answers above 0. */
typedef int (*KRVN_CMP_allow_unprotected_cb_t)(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg,
                                               int invalid_protection, int arg);
/* 1 when the message's protection validates. */
int KRVN_CMP_validate_msg(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg);
/* 1 when cert's chain validates against trusted_store and the context's
 * untrusted certificates. */
int KRVN_CMP_validate_cert_path(const KRVN_CMP_CTX *ctx, X509_STORE *trusted_store, X509 *cert);

/* ---- the message log ---- */

int KRVN_CMP_log_open(void);
void KRVN_CMP_log_close(void);
/* Writes "CMP <level word>: <msg>" and a newline; 1, or 0 when the write
 * failed. */
int KRVN_CMP_print_to_bio(BIO *bio, const char *component, const char *file, int line, int level,
                          const char *msg);
/* Empties the calling task's error queue into log_fn, oldest first, until
 * log_fn answers 0 or less; a null log_fn drops every entry. */
void KRVN_CMP_print_errors_cb(KRVN_CMP_log_cb_t log_fn);

/* ---- sending over HTTP ---- */

/* Posts req to the context's server and decodes the answer; the default
 * transfer. A new message, or null. */
KRVN_CMP_MSG *KRVN_CMP_MSG_http_perform(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req);

/* ---- the server ---- */

typedef struct krvn_cmp_srv_ctx_st KRVN_CMP_SRV_CTX;
/* The server frees the status and the three outputs after use. */
typedef KRVN_CMP_PKISI *(*KRVN_CMP_SRV_cert_request_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req,
                                                          int certReqId, const KRVN_CRMF_MSG *crm,
                                                          const X509_REQ *p10cr, X509 **certOut,
                                                          KORVANE_STACK_OF(X509) **chainOut,
                                                          KORVANE_STACK_OF(X509) **caPubs);
typedef KRVN_CMP_PKISI *(*KRVN_CMP_SRV_rr_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req,
                                                const X509_NAME *issuer, const ASN1_INTEGER *serial);
/* The server frees *out with its values. */
typedef int (*KRVN_CMP_SRV_genm_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req,
                                      const KORVANE_STACK_OF(KRVN_CMP_ITAV) *in,
                                      KORVANE_STACK_OF(KRVN_CMP_ITAV) **out);
typedef void (*KRVN_CMP_SRV_error_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req,
                                        const KRVN_CMP_PKISI *statusInfo, const ASN1_INTEGER *errorCode,
                                        const KRVN_CMP_PKIFREETEXT *errDetails);
typedef int (*KRVN_CMP_SRV_certConf_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req, int certReqId,
                                          const ASN1_OCTET_STRING *certHash, const KRVN_CMP_PKISI *si);
/* *req_out, when set, is a new message the server frees. */
typedef int (*KRVN_CMP_SRV_pollReq_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req, int certReqId,
                                         KRVN_CMP_MSG **req_out, int64_t *check_after);
/* 0: answer now, 1: answer later, anything else: an error. */
typedef int (*KRVN_CMP_SRV_delayed_delivery_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req);
/* transactionID is null when a new transaction starts. */
typedef int (*KRVN_CMP_SRV_clean_transaction_cb_t)(KRVN_CMP_SRV_CTX *srv_ctx, const ASN1_OCTET_STRING *id);

KRVN_CMP_SRV_CTX *KRVN_CMP_SRV_CTX_new(KRVN_LIB_CTX *libctx, const char *propq);
void KRVN_CMP_SRV_CTX_free(KRVN_CMP_SRV_CTX *srv_ctx);
int KRVN_CMP_SRV_CTX_init(KRVN_CMP_SRV_CTX *srv_ctx, void *custom_ctx, KRVN_CMP_SRV_cert_request_cb_t process_cert_request,
                          KRVN_CMP_SRV_rr_cb_t process_rr, KRVN_CMP_SRV_genm_cb_t process_genm,
                          KRVN_CMP_SRV_error_cb_t process_error, KRVN_CMP_SRV_certConf_cb_t process_certConf,
                          KRVN_CMP_SRV_pollReq_cb_t process_pollReq);
int KRVN_CMP_SRV_CTX_init_trans(KRVN_CMP_SRV_CTX *srv_ctx, KRVN_CMP_SRV_delayed_delivery_cb_t delay,
                                KRVN_CMP_SRV_clean_transaction_cb_t clean);
KRVN_CMP_CTX *KRVN_CMP_SRV_CTX_get0_cmp_ctx(const KRVN_CMP_SRV_CTX *srv_ctx);
void *KRVN_CMP_SRV_CTX_get0_custom_ctx(const KRVN_CMP_SRV_CTX *srv_ctx);
int KRVN_CMP_SRV_CTX_set_send_unprotected_errors(KRVN_CMP_SRV_CTX *srv_ctx, int val);
int KRVN_CMP_SRV_CTX_set_accept_unprotected(KRVN_CMP_SRV_CTX *srv_ctx, int val);
int KRVN_CMP_SRV_CTX_set_accept_raverified(KRVN_CMP_SRV_CTX *srv_ctx, int val);
int KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(KRVN_CMP_SRV_CTX *srv_ctx, int val);
/* One response (new) to one request, an error message for any failure;
 * null only when even that cannot be built. */
KRVN_CMP_MSG *KRVN_CMP_SRV_process_request(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req);
/* A transfer callback: the answer of the server context that is the
 * client context's transfer callback argument. */
KRVN_CMP_MSG *KRVN_CMP_CTX_server_perform(KRVN_CMP_CTX *client_ctx, const KRVN_CMP_MSG *req);

/* ---- the client's transactions ---- */

/* The new certificate (held by the context), or null. */
X509 *KRVN_CMP_exec_certreq(KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm);
/* 1 done, -1 call again after *checkAfter seconds, 0 failure; a negative
 * req_type aborts a pending request. */
int KRVN_CMP_try_certreq(KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm, int *checkAfter);
/* The default certConf callback: with a trust store as its argument the
 * new certificate must validate; without, a chain is built as it can be. */
int KRVN_CMP_certConf_cb(KRVN_CMP_CTX *ctx, X509 *cert, int fail_info, const char **txt);
int KRVN_CMP_exec_RR_ses(KRVN_CMP_CTX *ctx);
/* The genp's values (new list, caller frees; empty when it holds none). */
KORVANE_STACK_OF(KRVN_CMP_ITAV) *KRVN_CMP_exec_GENM_ses(KRVN_CMP_CTX *ctx);

/* ---- general-message operations (each on a fresh or re-initialised
 * context) ---- */

/* 1 with *out a new list, or null when the server sent none; 0 on failure. */
int KRVN_CMP_get1_caCerts(KRVN_CMP_CTX *ctx, KORVANE_STACK_OF(X509) **out);
/* 1 with new references, *newWithNew null when no update is offered. */
int KRVN_CMP_get1_rootCaKeyUpdate(KRVN_CMP_CTX *ctx, const X509 *oldWithOld, X509 **newWithNew,
                                  X509 **newWithOld, X509 **oldWithNew);
int KRVN_CMP_get1_certReqTemplate(KRVN_CMP_CTX *ctx, KRVN_CRMF_CERTTEMPLATE **certTemplate,
                                  KRVN_CMP_ATAVS **keySpec);
/* 1 with a new reference, or null when there is none newer. */
int KRVN_CMP_get1_crlUpdate(KRVN_CMP_CTX *ctx, const X509 *crlcert, const X509_CRL *last_crl, X509_CRL **crl);

#ifdef __cplusplus
}
#endif

#endif
