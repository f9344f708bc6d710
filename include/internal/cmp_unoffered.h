// CMP calls that are built and work for code linked with the toolkit, but
// that interface "main" cannot offer yet: its slot count is fixed, and
// every free slot is taken. Programs of the library file cannot call them,
// so the public header does not declare them; they move back to
// include/korvane/cmp.h when they get slots.
#ifndef QUORIX_INCLUDE_INTERNAL_CMP_UNOFFERED_H
#define QUORIX_INCLUDE_INTERNAL_CMP_UNOFFERED_H

#include "include/korvane/cmp.h"

#ifdef __cplusplus
extern "C" {
#endif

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
