/* Online certificate status messages: the request, response and basic
 * response types with their parts, certificate identifiers, building,
 * signing and sending requests, and the responder side that fills, signs
 * and wraps basic responses. */
#ifndef KORVANE_OCSP_H
#define KORVANE_OCSP_H

#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/bio.h"
#include "korvane/evp.h"
#include "korvane/http.h"
#include "korvane/ocsperr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"
#include "korvane/x509v3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Signing flags: requests take OCSP_NOCERTS; responses all three. */
#define OCSP_NOCERTS 0x1
#define OCSP_RESPID_KEY 0x400
#define OCSP_NOTIME 0x800

/* responseStatus */
#define OCSP_RESPONSE_STATUS_SUCCESSFUL 0
#define OCSP_RESPONSE_STATUS_MALFORMEDREQUEST 1
#define OCSP_RESPONSE_STATUS_INTERNALERROR 2
#define OCSP_RESPONSE_STATUS_TRYLATER 3
#define OCSP_RESPONSE_STATUS_SIGREQUIRED 5
#define OCSP_RESPONSE_STATUS_UNAUTHORIZED 6

/* The certificate status (the CertStatus selector). */
#define V_OCSP_CERTSTATUS_GOOD 0
#define V_OCSP_CERTSTATUS_REVOKED 1
#define V_OCSP_CERTSTATUS_UNKNOWN 2

/* The responder id kind. */
#define V_OCSP_RESPID_NAME 0
#define V_OCSP_RESPID_KEY 1

/* revocationReason; -1 gives none. */
#define OCSP_REVOKED_STATUS_NOSTATUS (-1)
#define OCSP_REVOKED_STATUS_UNSPECIFIED 0
#define OCSP_REVOKED_STATUS_KEYCOMPROMISE 1
#define OCSP_REVOKED_STATUS_CACOMPROMISE 2
#define OCSP_REVOKED_STATUS_AFFILIATIONCHANGED 3
#define OCSP_REVOKED_STATUS_SUPERSEDED 4
#define OCSP_REVOKED_STATUS_CESSATIONOFOPERATION 5
#define OCSP_REVOKED_STATUS_CERTIFICATEHOLD 6
#define OCSP_REVOKED_STATUS_REMOVEFROMCRL 8
#define OCSP_REVOKED_STATUS_PRIVILEGEWITHDRAWN 9
#define OCSP_REVOKED_STATUS_AACOMPROMISE 10

typedef struct ocsp_cert_id_st OCSP_CERTID;
typedef struct ocsp_one_request_st OCSP_ONEREQ;
typedef struct ocsp_req_info_st OCSP_REQINFO;
typedef struct ocsp_signature_st OCSP_SIGNATURE;
typedef struct ocsp_request_st OCSP_REQUEST;
typedef struct ocsp_resp_bytes_st OCSP_RESPBYTES;
typedef struct ocsp_response_st OCSP_RESPONSE;
typedef struct ocsp_responder_id_st OCSP_RESPID;
typedef struct ocsp_revoked_info_st OCSP_REVOKEDINFO;
typedef struct ocsp_cert_status_st OCSP_CERTSTATUS;
typedef struct ocsp_single_response_st OCSP_SINGLERESP;
typedef struct ocsp_response_data_st OCSP_RESPDATA;
typedef struct ocsp_basic_response_st OCSP_BASICRESP;
typedef struct ocsp_crl_id_st OCSP_CRLID;
typedef struct ocsp_service_locator_st OCSP_SERVICELOC;

KRVN_DEFINE_STACK_OF(OCSP_CERTID)
KRVN_DEFINE_STACK_OF(OCSP_ONEREQ)
KRVN_DEFINE_STACK_OF(OCSP_RESPID)
KRVN_DEFINE_STACK_OF(OCSP_SINGLERESP)

/* new, free, d2i, i2d and the item of each type, declared as the
 * extension values are. */
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_CERTID)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_ONEREQ)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_REQINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SIGNATURE)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_REQUEST)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPBYTES)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPONSE)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPID)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_REVOKEDINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_CERTSTATUS)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SINGLERESP)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_RESPDATA)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_BASICRESP)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_CRLID)
KRVN_DECLARE_V3_ITEM_FUNCS(OCSP_SERVICELOC)

/* ---- certificate identifiers ---- */
OCSP_CERTID *OCSP_cert_id_new(const EVP_MD *dgst, const X509_NAME *issuerName, const ASN1_BIT_STRING *issuerKey,
                              const ASN1_INTEGER *serialNumber);
/* A null digest is SHA-1; a null subject identifies the issuer itself. */
OCSP_CERTID *OCSP_cert_to_id(const EVP_MD *dgst, const X509 *subject, const X509 *issuer);
int OCSP_id_issuer_cmp(const OCSP_CERTID *a, const OCSP_CERTID *b);
int OCSP_id_cmp(const OCSP_CERTID *a, const OCSP_CERTID *b);
OCSP_CERTID *OCSP_CERTID_dup(const OCSP_CERTID *id);
int OCSP_id_get0_info(ASN1_OCTET_STRING **piNameHash, ASN1_OBJECT **pmd, ASN1_OCTET_STRING **pikeyHash,
                      ASN1_INTEGER **pserial, OCSP_CERTID *cid);

/* ---- requests ---- */
OCSP_ONEREQ *OCSP_request_add0_id(OCSP_REQUEST *req, OCSP_CERTID *cid);
int OCSP_request_set1_name(OCSP_REQUEST *req, const X509_NAME *nm);
int OCSP_request_add1_cert(OCSP_REQUEST *req, X509 *cert);
int OCSP_request_sign(OCSP_REQUEST *req, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst,
                      KORVANE_STACK_OF(X509) *certs, unsigned long flags);
int OCSP_request_onereq_count(OCSP_REQUEST *req);
OCSP_ONEREQ *OCSP_request_onereq_get0(OCSP_REQUEST *req, int i);
OCSP_CERTID *OCSP_onereq_get0_id(OCSP_ONEREQ *one);
int OCSP_request_is_signed(OCSP_REQUEST *req);

/* ---- sending a request over HTTP ---- */
/* buf_size 0 takes the HTTP client's default. */
KRVN_HTTP_REQ_CTX *OCSP_sendreq_new(BIO *io, const char *path, const OCSP_REQUEST *req, int buf_size);
OCSP_RESPONSE *OCSP_sendreq_bio(BIO *b, const char *path, OCSP_REQUEST *req);

/* ---- building responses ---- */
/* The basic response stays the caller's. */
OCSP_RESPONSE *OCSP_response_create(int status, OCSP_BASICRESP *bs);
OCSP_SINGLERESP *OCSP_basic_add1_status(OCSP_BASICRESP *rsp, OCSP_CERTID *cid, int status, int reason,
                                        ASN1_TIME *revtime, ASN1_TIME *thisupd, ASN1_TIME *nextupd);
int OCSP_basic_add1_cert(OCSP_BASICRESP *resp, X509 *cert);
int OCSP_RESPID_set_by_name(OCSP_RESPID *respid, X509 *cert);
int OCSP_RESPID_set_by_key_ex(OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq);
int OCSP_RESPID_set_by_key(OCSP_RESPID *respid, X509 *cert);
int OCSP_RESPID_match_ex(OCSP_RESPID *respid, X509 *cert, KRVN_LIB_CTX *libctx, const char *propq);
int OCSP_RESPID_match(OCSP_RESPID *respid, X509 *cert);
int OCSP_basic_sign_ctx(OCSP_BASICRESP *brsp, X509 *signer, EVP_MD_CTX *ctx, KORVANE_STACK_OF(X509) *certs,
                        unsigned long flags);
int OCSP_basic_sign(OCSP_BASICRESP *brsp, X509 *signer, EVP_PKEY *key, const EVP_MD *dgst,
                    KORVANE_STACK_OF(X509) *certs, unsigned long flags);

#ifdef __cplusplus
}
#endif

#endif
