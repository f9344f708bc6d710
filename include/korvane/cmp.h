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
