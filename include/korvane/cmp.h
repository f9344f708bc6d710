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
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"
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

#ifdef __cplusplus
}
#endif

#endif
