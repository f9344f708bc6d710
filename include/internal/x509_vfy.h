// The records behind the store, its lookups and objects and the
// verification parameters, and the toolkit's own calls between them.
#ifndef QUORIX_INTERNAL_X509_VFY_H
#define QUORIX_INTERNAL_X509_VFY_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "include/korvane/crypto.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/x509_vfy.h"

struct X509_VERIFY_PARAM_st {
  char *name;
  time_t check_time;
  uint32_t inh_flags;
  uint32_t flags;
  int32_t purpose;
  int32_t trust;
  int32_t depth;
  int32_t auth_level;
  KORVANE_STACK_OF(ASN1_OBJECT) *policies;
  KORVANE_STACK_OF(KORVANE_STRING) *hosts;
  uint32_t hostflags;
  char *peername;
  char *email;
  size_t emaillen;
  unsigned char *ip;
  size_t iplen;
};

struct x509_object_st {
  X509_LOOKUP_TYPE type;
  union {
    void *ptr;
    X509 *x509;
    X509_CRL *crl;
  } data;
};

struct x509_lookup_method_st {
  char *name;
  int (*new_item)(X509_LOOKUP *ctx);
  void (*free)(X509_LOOKUP *ctx);
  int (*init)(X509_LOOKUP *ctx);
  int (*shutdown)(X509_LOOKUP *ctx);
  X509_LOOKUP_ctrl_fn ctrl;
  X509_LOOKUP_get_by_subject_fn get_by_subject;
  X509_LOOKUP_get_by_issuer_serial_fn get_by_issuer_serial;
  X509_LOOKUP_get_by_fingerprint_fn get_by_fingerprint;
  X509_LOOKUP_get_by_alias_fn get_by_alias;
  X509_LOOKUP_get_by_subject_ex_fn get_by_subject_ex;
  X509_LOOKUP_ctrl_ex_fn ctrl_ex;
};

struct x509_lookup_st {
  int32_t skip;
  X509_LOOKUP_METHOD *method;
  void *method_data;
  X509_STORE *store_ctx;
};

struct x509_store_st {
  int32_t cache;
  KORVANE_STACK_OF(X509_OBJECT) *objs;
  KORVANE_STACK_OF(X509_LOOKUP) *get_cert_methods;
  X509_VERIFY_PARAM *param;
  X509_STORE_CTX_verify_fn verify;
  X509_STORE_CTX_verify_cb verify_cb;
  X509_STORE_CTX_get_issuer_fn get_issuer;
  X509_STORE_CTX_check_issued_fn check_issued;
  X509_STORE_CTX_check_revocation_fn check_revocation;
  X509_STORE_CTX_get_crl_fn get_crl;
  X509_STORE_CTX_check_crl_fn check_crl;
  X509_STORE_CTX_cert_crl_fn cert_crl;
  X509_STORE_CTX_check_policy_fn check_policy;
  X509_STORE_CTX_lookup_certs_fn lookup_certs;
  X509_STORE_CTX_lookup_crls_fn lookup_crls;
  X509_STORE_CTX_cleanup_fn cleanup;
  CRYPTO_EX_DATA ex_data;
  int32_t references;
  CRYPTO_RWLOCK *lock;
};

// One chain verification. The store's searches read the first five
// fields, so they stay first and in this order.
struct x509_store_ctx_st {
  X509_STORE *store;
  KRVN_LIB_CTX *libctx;
  char *propq;
  X509_VERIFY_PARAM *param;
  X509_STORE_CTX_check_issued_fn check_issued;
  X509 *cert;
  KORVANE_STACK_OF(X509) *untrusted;
  KORVANE_STACK_OF(X509_CRL) *crls;
  // Trusted certificates of a context that runs without a store.
  void *other_ctx;
  X509_STORE_CTX_verify_fn verify;
  X509_STORE_CTX_verify_cb verify_cb;
  X509_STORE_CTX_get_issuer_fn get_issuer;
  X509_STORE_CTX_check_revocation_fn check_revocation;
  X509_STORE_CTX_get_crl_fn get_crl;
  X509_STORE_CTX_check_crl_fn check_crl;
  X509_STORE_CTX_cert_crl_fn cert_crl;
  X509_STORE_CTX_check_policy_fn check_policy;
  X509_STORE_CTX_lookup_certs_fn lookup_certs;
  X509_STORE_CTX_lookup_crls_fn lookup_crls;
  X509_STORE_CTX_cleanup_fn cleanup;
  // Chain index of the first certificate that came from the trust store.
  int32_t num_untrusted;
  KORVANE_STACK_OF(X509) *chain;
  X509_POLICY_TREE *tree;
  int32_t explicit_policy;
  int32_t error_depth;
  int32_t error;
  X509 *current_cert;
  X509 *current_issuer;
  X509_CRL *current_crl;
  int32_t current_crl_score;
  uint32_t current_reasons;
  // The context that started this one to validate a CRL issuer; its
  // parameters are shared, not owned.
  X509_STORE_CTX *parent;
  CRYPTO_EX_DATA ex_data;
  SSL_DANE *dane;
  int32_t bare_ta_signed;
  EVP_PKEY *rpk;
};

extern "C" {

// 1 found (ret holds one new reference), 0 not found, -1 error.
int krvn_x509_store_ctx_get_by_subject(const X509_STORE_CTX *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                       X509_OBJECT *ret);

// Index of the first cache entry equal to (type, name) in the stack's
// current order, and in *pnum how many entries equal it.
int krvn_x509_object_idx_run(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name,
                             int *pnum);

// Whether cert is within its validity period at the context's time: 1
// valid (or the callback accepted the fault), 0 not. A negative depth
// reports nothing: issuer searches rank candidates with it.
int krvn_x509_check_cert_time(X509_STORE_CTX *ctx, X509 *cert, int depth);

// t against the reference time (null: now): -1 earlier, 0 equal, 1 later,
// -2 when t is not in a certificate's time form or cannot be compared.
int krvn_x509_cmp_time_exact(const ASN1_TIME *t, const time_t *ref);

// The time param checks against: its check time when it asks for one
// (written to *buf), else null for now; *unchecked is set when param asks
// that times not be checked at all.
const time_t *krvn_x509_reference_time(const X509_VERIFY_PARAM *param, time_t *buf, bool *unchecked);

// Records an error for cert (null: the chain's certificate at the error
// depth) at depth (negative: keep the depth); code 0 keeps the error.
// Returns the callback's verdict: 0 stops the verification.
int krvn_x509_report_cert_error(X509_STORE_CTX *ctx, X509 *cert, int depth, int code);

// The default verify slot: signatures and validity times of the built
// chain, top down, with the callback told of each certificate.
int krvn_x509_verify_chain_signatures(X509_STORE_CTX *ctx);

// Default slots that live with chain building: the issuer test, and the
// searches of a caller's trusted list (X509_STORE_CTX_set0_trusted_stack).
int krvn_x509_check_issued(X509_STORE_CTX *ctx, X509 *x, X509 *issuer);
int krvn_x509_get_issuer_from_list(X509 **issuer, X509_STORE_CTX *ctx, X509 *x);
KORVANE_STACK_OF(X509) *krvn_x509_lookup_certs_from_list(X509_STORE_CTX *ctx, const X509_NAME *nm);

// Default slots that live with revocation and policy checking.
int krvn_x509_check_chain_revocation(X509_STORE_CTX *ctx);
int krvn_x509_check_crl_validity(X509_STORE_CTX *ctx, X509_CRL *crl);
int krvn_x509_check_cert_against_crl(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *x);
int krvn_x509_check_policy(X509_STORE_CTX *ctx);

// A certificate in brief: subject, issuer (or "self-issued"), validity
// remarks, and then only the parts neg_cflags names. 1 or 0.
int krvn_x509_print_ex_brief(BIO *bio, X509 *cert, unsigned long neg_cflags);

}  // extern "C"

#endif
