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

// What the store's searches read of a verification context. The context
// proper grows around these fields; they stay first and in this order.
struct x509_store_ctx_st {
  X509_STORE *store;
  KRVN_LIB_CTX *libctx;
  char *propq;
  X509_VERIFY_PARAM *param;
  X509_STORE_CTX_check_issued_fn check_issued;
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
// yes; 0 not yet valid, expired or unreadable. Reports nothing.
int krvn_x509_check_cert_time(X509_STORE_CTX *ctx, X509 *cert, int depth);

// The purpose table's answer for an id: its index, or -1 when the table
// does not know it.
int krvn_x509_purpose_index(int id);

// IP address text to bytes (4 or 16; 0 when the text is no address) and
// bytes to a new text (null on failure).
int krvn_x509_ip_from_text(unsigned char out[16], const char *text);
char *krvn_x509_ip_to_text(const unsigned char *ip, size_t len);

}  // extern "C"

#endif
