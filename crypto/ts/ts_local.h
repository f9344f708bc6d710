// The time-stamp records in memory, for the module's own files and its
// tests: a request, its imprint, the token information with its accuracy,
// the status and the response with its cached token information.
#ifndef QUORIX_CRYPTO_TS_TS_LOCAL_H
#define QUORIX_CRYPTO_TS_TS_LOCAL_H

#include <cstdint>

#include "include/internal/err.h"
#include "include/korvane/err.h"
#include "include/korvane/ts.h"

struct TS_msg_imprint_st {
  X509_ALGOR *hash_algo;
  ASN1_OCTET_STRING *hashed_msg;
};

// The booleans are integers: 0 is false and left out of the encoding.
struct TS_req_st {
  ASN1_INTEGER *version;
  TS_MSG_IMPRINT *msg_imprint;
  ASN1_OBJECT *policy_id;
  ASN1_INTEGER *nonce;
  int cert_req;
  KORVANE_STACK_OF(X509_EXTENSION) *extensions;
};

struct TS_accuracy_st {
  ASN1_INTEGER *seconds;
  ASN1_INTEGER *millis;
  ASN1_INTEGER *micros;
};

struct TS_tst_info_st {
  ASN1_INTEGER *version;
  ASN1_OBJECT *policy_id;
  TS_MSG_IMPRINT *msg_imprint;
  ASN1_INTEGER *serial;
  ASN1_GENERALIZEDTIME *time;
  TS_ACCURACY *accuracy;
  int ordering;
  ASN1_INTEGER *nonce;
  GENERAL_NAME *tsa;
  KORVANE_STACK_OF(X509_EXTENSION) *extensions;
};

struct TS_status_info_st {
  ASN1_INTEGER *status;
  KORVANE_STACK_OF(ASN1_UTF8STRING) *text;
  ASN1_BIT_STRING *failure_info;
};

// tst_info is never encoded: the decoder fills it from the token, and the
// response owns it.
struct TS_resp_st {
  TS_STATUS_INFO *status_info;
  PKCS7 *token;
  TS_TST_INFO *tst_info;
};

// The authority: its signer, what it accepts, what it adds to a token, its
// callbacks, and the three records of the request being answered.
struct TS_resp_ctx {
  X509 *signer_cert;
  EVP_PKEY *signer_key;
  const EVP_MD *signer_md;
  const EVP_MD *ess_cert_id_digest;
  KORVANE_STACK_OF(X509) *certs;
  KORVANE_STACK_OF(ASN1_OBJECT) *policies;
  ASN1_OBJECT *default_policy;
  KORVANE_STACK_OF(EVP_MD) *mds;
  ASN1_INTEGER *seconds;
  ASN1_INTEGER *millis;
  ASN1_INTEGER *micros;
  unsigned clock_precision_digits;
  unsigned flags;
  TS_serial_cb serial_cb;
  void *serial_cb_data;
  TS_time_cb time_cb;
  void *time_cb_data;
  TS_extension_cb extension_cb;
  void *extension_cb_data;
  TS_REQ *request;
  TS_RESP *response;
  TS_TST_INFO *tst_info;
  KRVN_LIB_CTX *libctx;
  char *propq;
};

// A client's verification: the checks to run and what they compare with.
// The context owns every member.
struct TS_verify_ctx {
  unsigned flags;
  X509_STORE *store;
  KORVANE_STACK_OF(X509) *certs;
  ASN1_OBJECT *policy;
  X509_ALGOR *md_alg;
  unsigned char *imprint;
  unsigned imprint_len;
  BIO *data;
  ASN1_INTEGER *nonce;
  GENERAL_NAME *tsa_name;
};

namespace krvn::ts {

// The setters' copy rule: the very object already held is kept as it is;
// anything else is copied first, so a failed copy leaves the old value, and
// the failure is raised against func, the public setter.
template <typename T, typename Dup, typename Free>
int set_copy(T **slot, const T *value, Dup dup, Free release, int reason, const char *func) {
  if (*slot == value) return 1;
  T *copy = dup(value);
  if (copy == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_TS, reason);
    return 0;
  }
  release(*slot);
  *slot = copy;
  return 1;
}

// An absent INTEGER, or one never given a value, reads as 0.
inline long integer_value(const ASN1_INTEGER *a) {
  return a == nullptr || ASN1_STRING_length(a) == 0 ? 0 : ASN1_INTEGER_get(a);
}

// The reason of a failed copy of a time-stamp type of our own.
constexpr int kTsLib = ERR_LIB_TS | ERR_RFLAG_COMMON;

// The default time callback's work on a clock reading in nanoseconds: the
// seconds must fit a long (32 bits on some targets, so past January 2038
// they do not) or the time counts as unavailable.
int time_from_clock(TS_RESP_CTX *ctx, uint64_t now_ns, long *sec, long *usec);

}  // namespace krvn::ts

// The ten extension operations of a record type with an `extensions` list.
#define KRVN_TS_EXT_FUNCS(X)                                                                                 \
  extern "C" KORVANE_STACK_OF(X509_EXTENSION) * X##_get_exts(X *a) { return a->extensions; }                 \
  extern "C" void X##_ext_free(X *a) {                                                                       \
    if (a == nullptr) return;                                                                                \
    sk_X509_EXTENSION_pop_free(a->extensions, X509_EXTENSION_free);                                          \
    a->extensions = nullptr;                                                                                 \
  }                                                                                                          \
  extern "C" int X##_get_ext_count(X *a) { return X509v3_count_exts(a->extensions); }                        \
  extern "C" int X##_get_ext_by_NID(X *a, int nid, int lastpos) {                                            \
    return X509v3_find_ext_by_nid(a->extensions, nid, lastpos);                                              \
  }                                                                                                          \
  extern "C" int X##_get_ext_by_OBJ(X *a, const ASN1_OBJECT *obj, int lastpos) {                             \
    return X509v3_find_ext_by_object(a->extensions, obj, lastpos);                                           \
  }                                                                                                          \
  extern "C" int X##_get_ext_by_critical(X *a, int crit, int lastpos) {                                      \
    return X509v3_find_ext_by_critical(a->extensions, crit, lastpos);                                        \
  }                                                                                                          \
  extern "C" X509_EXTENSION *X##_get_ext(X *a, int loc) { return X509v3_ext_at(a->extensions, loc); }        \
  extern "C" X509_EXTENSION *X##_delete_ext(X *a, int loc) { return X509v3_remove_ext_at(a->extensions, loc); } \
  extern "C" int X##_add_ext(X *a, X509_EXTENSION *ex, int loc) {                                            \
    return X509v3_add_ext(&a->extensions, ex, loc) != nullptr ? 1 : 0;                                       \
  }                                                                                                          \
  extern "C" void *X##_get_ext_d2i(X *a, int nid, int *crit, int *idx) {                                     \
    return X509V3_get_ext_decoded(a->extensions, nid, crit, idx);                                            \
  }

#endif
