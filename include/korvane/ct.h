/* Certificate transparency: signed certificate timestamps, their TLS
 * encodings (one timestamp, a list, the DER OCTET STRING that carries a
 * list in certificate and status-response extensions) and timestamps built
 * from base64 fields; the trusted logs and their store, filled from a log
 * list file; verification against the store, and the text forms. */
#ifndef KORVANE_CT_H
#define KORVANE_CT_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/bio.h"
#include "korvane/cterr.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sct_st SCT;
typedef struct ctlog_st CTLOG;
typedef struct ct_policy_eval_ctx_st CT_POLICY_EVAL_CTX;
KRVN_DEFINE_STACK_OF(SCT)
KRVN_DEFINE_STACK_OF(CTLOG)

typedef enum {
  CT_LOG_ENTRY_TYPE_NOT_SET = -1,
  CT_LOG_ENTRY_TYPE_X509 = 0,
  CT_LOG_ENTRY_TYPE_PRECERT = 1
} ct_log_entry_type_t;

typedef enum { SCT_VERSION_NOT_SET = -1, SCT_VERSION_V1 = 0 } sct_version_t;

typedef enum {
  SCT_SOURCE_UNKNOWN = 0,
  SCT_SOURCE_TLS_EXTENSION = 1,
  SCT_SOURCE_X509V3_EXTENSION = 2,
  SCT_SOURCE_OCSP_STAPLED_RESPONSE = 3
} sct_source_t;

typedef enum {
  SCT_VALIDATION_STATUS_NOT_SET = 0,
  SCT_VALIDATION_STATUS_UNKNOWN_LOG = 1,
  SCT_VALIDATION_STATUS_VALID = 2,
  SCT_VALIDATION_STATUS_INVALID = 3,
  SCT_VALIDATION_STATUS_UNVERIFIED = 4,
  SCT_VALIDATION_STATUS_UNKNOWN_VERSION = 5
} sct_validation_status_t;

/* ---- the timestamp and its fields; every setter clears the validation
 * status ---- */

SCT *SCT_new(void);
void SCT_free(SCT *sct);
void SCT_LIST_free(KORVANE_STACK_OF(SCT) * a);

int SCT_set_version(SCT *sct, sct_version_t version);
sct_version_t SCT_get_version(const SCT *sct);
int SCT_set_log_entry_type(SCT *sct, ct_log_entry_type_t entry_type);
ct_log_entry_type_t SCT_get_log_entry_type(const SCT *sct);

/* The set0 forms take the buffer; the set1 forms copy it (null or length 0
 * clears the field). */
int SCT_set0_log_id(SCT *sct, unsigned char *log_id, size_t log_id_len);
int SCT_set1_log_id(SCT *sct, const unsigned char *log_id, size_t log_id_len);
size_t SCT_get0_log_id(const SCT *sct, unsigned char **log_id);

void SCT_set_timestamp(SCT *sct, uint64_t timestamp);
uint64_t SCT_get_timestamp(const SCT *sct);

/* 668 (sha256WithRSAEncryption) or 794 (ecdsa-with-SHA256). */
int SCT_set_signature_nid(SCT *sct, int nid);
int SCT_get_signature_nid(const SCT *sct);

void SCT_set0_extensions(SCT *sct, unsigned char *ext, size_t ext_len);
int SCT_set1_extensions(SCT *sct, const unsigned char *ext, size_t ext_len);
size_t SCT_get0_extensions(const SCT *sct, unsigned char **ext);

void SCT_set0_signature(SCT *sct, unsigned char *sig, size_t sig_len);
int SCT_set1_signature(SCT *sct, const unsigned char *sig, size_t sig_len);
size_t SCT_get0_signature(const SCT *sct, unsigned char **sig);

/* Sources 1 and 3 also make the entry an X.509 one, source 2 a
 * precertificate. */
int SCT_set_source(SCT *sct, sct_source_t source);
sct_source_t SCT_get_source(const SCT *sct);

sct_validation_status_t SCT_get_validation_status(const SCT *sct);

/* ---- TLS encodings ----
 * The i2o_ and i2d_ writers return the length with a null out pointer;
 * write and advance when *out is a buffer; allocate the exact buffer and
 * return it through *out (not advanced) when *out is null. -1 on failure. */

SCT *o2i_SCT(SCT **psct, const unsigned char **in, size_t len);
int i2o_SCT(const SCT *sct, unsigned char **out);
KORVANE_STACK_OF(SCT) * o2i_SCT_LIST(KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, size_t len);
int i2o_SCT_LIST(const KORVANE_STACK_OF(SCT) * a, unsigned char **pp);
KORVANE_STACK_OF(SCT) * d2i_SCT_LIST(KORVANE_STACK_OF(SCT) * *a, const unsigned char **pp, long len);
int i2d_SCT_LIST(const KORVANE_STACK_OF(SCT) * a, unsigned char **pp);

/* A complete v1 timestamp from base64 log ID, extensions and signature (the
 * signature in its TLS form: hash, signature algorithm, length, bytes). */
SCT *SCT_new_from_base64(unsigned char version, const char *logid_base64, ct_log_entry_type_t entry_type,
                         uint64_t timestamp, const char *extensions_base64, const char *signature_base64);

/* ---- logs and the store of trusted logs ---- */

/* The log takes the key only on success. */
CTLOG *CTLOG_new_ex(EVP_PKEY *public_key, const char *name, KRVN_LIB_CTX *libctx, const char *propq);
CTLOG *CTLOG_new(EVP_PKEY *public_key, const char *name);
/* From the base64 DER SubjectPublicKeyInfo of the log's key. */
int CTLOG_new_from_base64_ex(CTLOG **ct_log, const char *pkey_base64, const char *name, KRVN_LIB_CTX *libctx,
                             const char *propq);
int CTLOG_new_from_base64(CTLOG **ct_log, const char *pkey_base64, const char *name);
void CTLOG_free(CTLOG *log);
const char *CTLOG_get0_name(const CTLOG *log);
void CTLOG_get0_log_id(const CTLOG *log, const uint8_t **log_id, size_t *log_id_len);
EVP_PKEY *CTLOG_get0_public_key(const CTLOG *log);

CTLOG_STORE *CTLOG_STORE_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
CTLOG_STORE *CTLOG_STORE_new(void);
void CTLOG_STORE_free(CTLOG_STORE *store);
/* The first log, in load order, whose ID begins with the given bytes. */
const CTLOG *CTLOG_STORE_get0_log_by_id(const CTLOG_STORE *store, const uint8_t *log_id, size_t log_id_len);
/* 1 when every log the file lists was loaded; the good ones are kept
 * either way. The default file is $CTLOG_FILE, else
 * "Quorix:ct_log_list.cnf". */
int CTLOG_STORE_load_file(CTLOG_STORE *store, const char *file);
int CTLOG_STORE_load_default_file(CTLOG_STORE *store);

/* ---- text ---- */

const char *SCT_validation_status_string(const SCT *sct);
/* The log's name is shown when the store (may be null) knows the log. */
void SCT_print(const SCT *sct, BIO *out, int indent, const CTLOG_STORE *log_store);
/* The separator goes between two timestamps, not after the last. */
void SCT_LIST_print(const KORVANE_STACK_OF(SCT) * sct_list, BIO *out, int indent, const char *separator,
                    const CTLOG_STORE *log_store);

/* ---- verification ---- */

/* The evaluation time starts as now plus five minutes, the clock drift
 * tolerated between a log and this machine. The clock is the calling
 * task's, so the task must be registered; when it cannot be read no
 * context is made (null, with the clock's error). */
CT_POLICY_EVAL_CTX *CT_POLICY_EVAL_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
CT_POLICY_EVAL_CTX *CT_POLICY_EVAL_CTX_new(void);
void CT_POLICY_EVAL_CTX_free(CT_POLICY_EVAL_CTX *ctx);
int CT_POLICY_EVAL_CTX_set1_cert(CT_POLICY_EVAL_CTX *ctx, X509 *cert);
int CT_POLICY_EVAL_CTX_set1_issuer(CT_POLICY_EVAL_CTX *ctx, X509 *issuer);
/* The store stays the caller's and must outlive the context's use. */
void CT_POLICY_EVAL_CTX_set_shared_CTLOG_STORE(CT_POLICY_EVAL_CTX *ctx, CTLOG_STORE *log_store);
void CT_POLICY_EVAL_CTX_set_time(CT_POLICY_EVAL_CTX *ctx, uint64_t time_in_ms);
X509 *CT_POLICY_EVAL_CTX_get0_cert(const CT_POLICY_EVAL_CTX *ctx);
X509 *CT_POLICY_EVAL_CTX_get0_issuer(const CT_POLICY_EVAL_CTX *ctx);
const CTLOG_STORE *CT_POLICY_EVAL_CTX_get0_log_store(const CT_POLICY_EVAL_CTX *ctx);
uint64_t CT_POLICY_EVAL_CTX_get_time(const CT_POLICY_EVAL_CTX *ctx);

/* 1 valid; 0 not valid or not verifiable (the timestamp's status says
 * which); -1 on an internal failure. */
int SCT_validate(SCT *sct, const CT_POLICY_EVAL_CTX *ctx);
/* 1 when every timestamp is valid (and for none); the first -1 ends it. */
int SCT_LIST_validate(const KORVANE_STACK_OF(SCT) * scts, CT_POLICY_EVAL_CTX *ctx);

#ifdef __cplusplus
}
#endif

#endif
