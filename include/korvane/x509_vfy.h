/* The certificate store with its object cache and lookups, verification
 * parameters and their named sets, the trust table and the texts of
 * verification error codes. */
#ifndef KORVANE_X509_VFY_H
#define KORVANE_X509_VFY_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "korvane/asn1.h"
#include "korvane/crypto.h"
#include "korvane/ex_data.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

/* These seven names are opaque: their structs have no body in this header, so a caller can hold
   pointers to them and must go through the functions below to create, read, change or release one.
   That leaves their layout free to change without touching callers. The usual path is a store
   filled with objects through lookups, a context initialised from that store and a target, a call
   to X509_verify_cert, then the context's error and chain getters. */
typedef struct x509_store_st X509_STORE;
typedef struct x509_store_ctx_st X509_STORE_CTX;
typedef struct x509_object_st X509_OBJECT;
typedef struct x509_lookup_st X509_LOOKUP;
typedef struct x509_lookup_method_st X509_LOOKUP_METHOD;
typedef struct X509_VERIFY_PARAM_st X509_VERIFY_PARAM;
typedef struct X509_POLICY_TREE_st X509_POLICY_TREE;
/* The TLS library's DANE state; the verification context only carries it. */
typedef struct ssl_dane_st SSL_DANE;
/* Generates the typed stack that X509_STORE_get0_objects and the X509_OBJECT_retrieve functions
   work on; it must follow the typedef, since it names the element type. */
KRVN_DEFINE_STACK_OF(X509_OBJECT)
KRVN_DEFINE_STACK_OF(X509_LOOKUP)
KRVN_DEFINE_STACK_OF(X509_VERIFY_PARAM)

/* ---- trust ---- */

typedef struct x509_trust_st X509_TRUST;
/* A row of the trust table. Unlike the store types its layout is public, so adding or moving a
   field changes what compiled callers see. */
struct x509_trust_st {
  /* The trust id, such as X509_TRUST_EMAIL (4). It is a different number from the row's index in
     the table. */
  int trust;
  /* A bit set of the X509_TRUST_DYNAMIC to X509_TRUST_OK_ANY_EKU values, which are single bits and
     so can be or-ed together. */
  int flags;
  /* Gets its own row as the first argument, so one function can serve several rows and read arg1
     and arg2 from the row to tell them apart. Compare a trust result with X509_TRUST_TRUSTED (1):
     X509_TRUST_REJECTED (2) and X509_TRUST_UNTRUSTED (3) are nonzero too, so a plain truth test
     would take a refusal for trust. */
  int (*check_trust)(X509_TRUST *row, X509 *cert, int flags);
  char *name;
  /* Data for check_trust, which has no user-data parameter of its own and reaches this through the
     row. */
  int arg1;
  void *arg2;
};
KRVN_DEFINE_STACK_OF(X509_TRUST)

#define X509_TRUST_DEFAULT 0
#define X509_TRUST_COMPAT 1
#define X509_TRUST_SSL_CLIENT 2
#define X509_TRUST_SSL_SERVER 3
#define X509_TRUST_EMAIL 4
#define X509_TRUST_OBJECT_SIGN 5
#define X509_TRUST_OCSP_SIGN 6
#define X509_TRUST_OCSP_REQUEST 7
#define X509_TRUST_TSA 8
#define X509_TRUST_MIN 1
#define X509_TRUST_MAX 8

#define X509_TRUST_DYNAMIC 0x1
#define X509_TRUST_DYNAMIC_NAME 0x2
#define X509_TRUST_NO_SS_COMPAT 0x4
#define X509_TRUST_DO_SS_COMPAT 0x8
#define X509_TRUST_OK_ANY_EKU 0x10

#define X509_TRUST_TRUSTED 1
#define X509_TRUST_REJECTED 2
#define X509_TRUST_UNTRUSTED 3

int X509_check_trust(X509 *x, int id, int flags);
/* The table functions take no table handle, so the rows are shared by the whole process. Count and
   X509_TRUST_get0 deal in indexes, while the ids start at X509_TRUST_MIN (1). */
int X509_TRUST_get_count(void);
X509_TRUST *X509_TRUST_get0(int idx);
/* Turns an id into an index for X509_TRUST_get0. Passing the id straight to X509_TRUST_get0 would
   select by position and could give a different row. */
int X509_TRUST_get_by_id(int id);
/* The trust value is written through t; the int returned is the status of the call, not the value. */
int X509_TRUST_set(int *t, int trust);
/* Reads from the inside out: a function that takes a checker and returns a checker of the same
   type. This checker receives the trust id first, where a row's check_trust receives the row, so
   the two kinds are not interchangeable. */
int (*X509_TRUST_set_default(int (*trust)(int, X509 *, int)))(int, X509 *, int);
/* The parameters follow the order of the X509_TRUST fields from id to arg2, except that flags, ck
   and name sit between them just as in the struct; keep both in step when one changes. */
int X509_TRUST_add(int id, int flags, int (*ck)(X509_TRUST *, X509 *, int), const char *name, int arg1, void *arg2);
/* Rows obtained from X509_TRUST_get0 are borrowed from the table, so don't hold on to them across
   this call. */
void X509_TRUST_cleanup(void);
int X509_TRUST_get_flags(const X509_TRUST *xp);
char *X509_TRUST_get0_name(const X509_TRUST *xp);
int X509_TRUST_get_trust(const X509_TRUST *xp);

/* ---- verification error codes ----
 * X509_V_OK, 1, 17, the codes of the issuer, name-constraint and Suite B
 * checks and the Suite B flags are in korvane/x509.h, where those checks
 * are declared. */

#define X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT 2
/* The codes are grouped by subject, not sorted: 5, 8, 11 and 12 sit in the CRL group further down,
   and others are in korvane/x509.h. Search both headers before giving a number to a new code. */
#define X509_V_ERR_UNABLE_TO_GET_CRL 3
#define X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY 6
#define X509_V_ERR_CERT_SIGNATURE_FAILURE 7
/* 9 and 10 mean that the date was readable and the check time lies outside it; 13 and 14 mean that
   the date field itself could not be used. */
#define X509_V_ERR_CERT_NOT_YET_VALID 9
#define X509_V_ERR_CERT_HAS_EXPIRED 10
#define X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD 13
#define X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD 14
/* 18 is a target that is itself self-signed, at depth 0; 19, in the group below, is a self-signed
   certificate further up the chain. */
#define X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT 18
#define X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY 20
#define X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE 21
#define X509_V_ERR_CERT_UNTRUSTED 27
#define X509_V_ERR_CERT_REJECTED 28
/* 62, 63 and 64 answer the names set with X509_VERIFY_PARAM_set1_host,
   X509_VERIFY_PARAM_set1_email and X509_VERIFY_PARAM_set1_ip, so they concern who the certificate
   is for and not how its chain was built. */
#define X509_V_ERR_HOSTNAME_MISMATCH 62
#define X509_V_ERR_EMAIL_MISMATCH 63
#define X509_V_ERR_IP_ADDRESS_MISMATCH 64
/* The highest number in this header, though it is not the last one listed: the list ends with 94,
   and a code numbered by adding one to that would collide with this. */
#define X509_V_ERR_RPK_UNTRUSTED 95
/* Revocation checking with CRLs. */
#define X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE 5
#define X509_V_ERR_CRL_SIGNATURE_FAILURE 8
/* 11 and 12 do for a CRL what 9 and 10 do for a certificate, and 15 and 16 match 13 and 14 in the
   same way. */
#define X509_V_ERR_CRL_NOT_YET_VALID 11
#define X509_V_ERR_CRL_HAS_EXPIRED 12
#define X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD 15
#define X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD 16
/* A finding about the certificate: a CRL lists it. Codes such as 3, 8 and 12 instead say that the
   CRL needed to decide was missing or unusable, so revocation remains unknown. */
#define X509_V_ERR_CERT_REVOKED 23
#define X509_V_ERR_KEYUSAGE_NO_CRL_SIGN 35
#define X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION 36
#define X509_V_ERR_INVALID_EXTENSION 41
#define X509_V_ERR_DIFFERENT_CRL_SCOPE 44
#define X509_V_ERR_CRL_PATH_VALIDATION_ERROR 54
#define X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN 19
/* 22 relates to the depth limit of the verification parameters, 25 to the path length that a CA
   certificate states in its own basic constraints. */
#define X509_V_ERR_CERT_CHAIN_TOO_LONG 22
#define X509_V_ERR_PATH_LENGTH_EXCEEDED 25
#define X509_V_ERR_INVALID_PURPOSE 26
#define X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER 33
#define X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION 34
#define X509_V_ERR_INVALID_NON_CA 37
#define X509_V_ERR_PROXY_PATH_LENGTH_EXCEEDED 38
/* Goes with X509_V_FLAG_ALLOW_PROXY_CERTS: proxy certificates are refused unless that flag is set. */
#define X509_V_ERR_PROXY_CERTIFICATES_NOT_ALLOWED 40
#define X509_V_ERR_INVALID_POLICY_EXTENSION 42
#define X509_V_ERR_NO_EXPLICIT_POLICY 43
#define X509_V_ERR_PROXY_SUBJECT_NAME_VIOLATION 72
#define X509_V_ERR_DANE_NO_MATCH 65
/* 66, 67 and 68 report keys or digests too weak for the level set with
   X509_VERIFY_PARAM_set_auth_level, so the same chain can pass at a lower level. */
#define X509_V_ERR_EE_KEY_TOO_SMALL 66
#define X509_V_ERR_CA_KEY_TOO_SMALL 67
#define X509_V_ERR_CA_MD_TOO_WEAK 68
/* 69 and 70 speak of the call or the lookup going wrong, not of a fault found in the certificate. */
#define X509_V_ERR_INVALID_CALL 69
#define X509_V_ERR_STORE_LOOKUP 70
#define X509_V_ERR_NO_VALID_SCTS 71
#define X509_V_ERR_SIGNATURE_ALGORITHM_INCONSISTENCY 78
/* From here to 94 the codes concern how a single certificate is put together, such as fields and
   extensions that are absent, empty, wrongly marked critical or at odds with each other, rather
   than its dates or its issuer. */
#define X509_V_ERR_INVALID_CA 79
#define X509_V_ERR_PATHLEN_INVALID_FOR_NON_CA 80
#define X509_V_ERR_PATHLEN_WITHOUT_KU_KEY_CERT_SIGN 81
#define X509_V_ERR_KU_KEY_CERT_SIGN_INVALID_FOR_NON_CA 82
#define X509_V_ERR_ISSUER_NAME_EMPTY 83
#define X509_V_ERR_SUBJECT_NAME_EMPTY 84
#define X509_V_ERR_MISSING_AUTHORITY_KEY_IDENTIFIER 85
#define X509_V_ERR_MISSING_SUBJECT_KEY_IDENTIFIER 86
#define X509_V_ERR_EMPTY_SUBJECT_ALT_NAME 87
#define X509_V_ERR_EMPTY_SUBJECT_SAN_NOT_CRITICAL 88
#define X509_V_ERR_CA_BCONS_NOT_CRITICAL 89
#define X509_V_ERR_AUTHORITY_KEY_IDENTIFIER_CRITICAL 90
#define X509_V_ERR_SUBJECT_KEY_IDENTIFIER_CRITICAL 91
#define X509_V_ERR_CA_CERT_MISSING_KEY_USAGE 92
#define X509_V_ERR_EXTENSIONS_REQUIRE_VERSION_3 93
#define X509_V_ERR_EC_KEY_EXPLICIT_PARAMS 94

/* Takes a code as returned by X509_STORE_CTX_error_code. The text is const and is not the caller's
   to free. */
const char *X509_verify_error_text(int code);

/* ---- verification parameters ---- */

#define X509_V_FLAG_CB_ISSUER_CHECK 0x0
/* Makes verification use the time stored in the parameters instead of the clock. The flag defined
   just above is 0, so or-ing it in changes nothing and testing for it with & gives false. */
#define X509_V_FLAG_USE_CHECK_TIME 0x2
#define X509_V_FLAG_CRL_CHECK 0x4
/* A bit of its own beside X509_V_FLAG_CRL_CHECK, not a value that includes it: asking for both
   gives 0x4 | 0x8 = 0xC. */
#define X509_V_FLAG_CRL_CHECK_ALL 0x8
/* Lets unhandled critical extensions pass, which otherwise lead to
   X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION. X.509 requires a critical extension that is not
   understood to cause rejection, so setting this gives up that rule. */
#define X509_V_FLAG_IGNORE_CRITICAL 0x10
#define X509_V_FLAG_X509_STRICT 0x20
#define X509_V_FLAG_ALLOW_PROXY_CERTS 0x40
#define X509_V_FLAG_POLICY_CHECK 0x80
#define X509_V_FLAG_EXPLICIT_POLICY 0x100
#define X509_V_FLAG_INHIBIT_ANY 0x200
#define X509_V_FLAG_INHIBIT_MAP 0x400
/* Although its name speaks of policy, this bit is outside X509_V_FLAG_POLICY_MASK. */
#define X509_V_FLAG_NOTIFY_POLICY 0x800
#define X509_V_FLAG_EXTENDED_CRL_SUPPORT 0x1000
#define X509_V_FLAG_USE_DELTAS 0x2000
#define X509_V_FLAG_CHECK_SS_SIGNATURE 0x4000
#define X509_V_FLAG_TRUSTED_FIRST 0x8000
/* The values jump from 0x8000 to 0x80000. The Suite B flags are defined in korvane/x509.h, so look
   there before using a bit from the gap. */
#define X509_V_FLAG_PARTIAL_CHAIN 0x80000
#define X509_V_FLAG_NO_ALT_CHAINS 0x100000
#define X509_V_FLAG_NO_CHECK_TIME 0x200000
/* Works out to 0x80 | 0x100 | 0x200 | 0x400 = 0x780, so one & tells whether any of the four policy
   flags is set. */
#define X509_V_FLAG_POLICY_MASK \
  (X509_V_FLAG_POLICY_CHECK | X509_V_FLAG_EXPLICIT_POLICY | X509_V_FLAG_INHIBIT_ANY | X509_V_FLAG_INHIBIT_MAP)

/* These steer how one parameter set is merged into another and belong in
   X509_VERIFY_PARAM_set_inh_flags. They reuse numbers of the X509_V_FLAG family: 0x4 is
   X509_VP_FLAG_RESET_FLAGS here and X509_V_FLAG_CRL_CHECK there. Both are plain integers, so the
   compiler does not notice a mix-up. */
#define X509_VP_FLAG_DEFAULT 0x1
#define X509_VP_FLAG_OVERWRITE 0x2
#define X509_VP_FLAG_RESET_FLAGS 0x4
#define X509_VP_FLAG_LOCKED 0x8
#define X509_VP_FLAG_ONCE 0x10

X509_VERIFY_PARAM *X509_VERIFY_PARAM_new(void);
void X509_VERIFY_PARAM_free(X509_VERIFY_PARAM *param);
/* Merges from into to, under the inheritance flags; from is const and is left as it was. */
int X509_VERIFY_PARAM_inherit(X509_VERIFY_PARAM *to, const X509_VERIFY_PARAM *from);
int X509_VERIFY_PARAM_set1(X509_VERIFY_PARAM *to, const X509_VERIFY_PARAM *from);
/* The name is the key by which X509_VERIFY_PARAM_lookup finds a set once it is in the table. */
int X509_VERIFY_PARAM_set1_name(X509_VERIFY_PARAM *param, const char *name);
const char *X509_VERIFY_PARAM_get0_name(const X509_VERIFY_PARAM *param);
/* Takes X509_V_FLAG bits. Removing bits is a separate call, X509_VERIFY_PARAM_clear_flags, which
   takes a mask of the bits to drop. */
int X509_VERIFY_PARAM_set_flags(X509_VERIFY_PARAM *param, unsigned long flags);
int X509_VERIFY_PARAM_clear_flags(X509_VERIFY_PARAM *param, unsigned long flags);
unsigned long X509_VERIFY_PARAM_get_flags(const X509_VERIFY_PARAM *param);
/* Takes X509_VP_FLAG bits, not the X509_V_FLAG bits of X509_VERIFY_PARAM_set_flags. */
int X509_VERIFY_PARAM_set_inh_flags(X509_VERIFY_PARAM *param, uint32_t flags);
uint32_t X509_VERIFY_PARAM_get_inh_flags(const X509_VERIFY_PARAM *param);
int X509_VERIFY_PARAM_set_purpose(X509_VERIFY_PARAM *param, int purpose);
int X509_VERIFY_PARAM_set_trust(X509_VERIFY_PARAM *param, int trust);
/* Returns nothing, unlike the purpose and trust setters, so there is no status to test;
   X509_VERIFY_PARAM_get_depth reads the value back. */
void X509_VERIFY_PARAM_set_depth(X509_VERIFY_PARAM *param, int depth);
int X509_VERIFY_PARAM_get_depth(const X509_VERIFY_PARAM *param);
void X509_VERIFY_PARAM_set_auth_level(X509_VERIFY_PARAM *param, int auth_level);
int X509_VERIFY_PARAM_get_auth_level(const X509_VERIFY_PARAM *param);
void X509_VERIFY_PARAM_set_time(X509_VERIFY_PARAM *param, time_t t);
time_t X509_VERIFY_PARAM_get_time(const X509_VERIFY_PARAM *param);
/* add0 hands policy over to param, so the caller must not free it after success;
   X509_VERIFY_PARAM_set1_policies copies, and its caller keeps the stack. */
int X509_VERIFY_PARAM_add0_policy(X509_VERIFY_PARAM *param, ASN1_OBJECT *policy);
int X509_VERIFY_PARAM_set1_policies(X509_VERIFY_PARAM *param, KORVANE_STACK_OF(ASN1_OBJECT) *policies);
/* Replaces the expected host names with this one, whereas X509_VERIFY_PARAM_add1_host puts a
   further name beside those present. To accept two names, set the first and add the second. */
int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM *param, const char *name, size_t namelen);
int X509_VERIFY_PARAM_add1_host(X509_VERIFY_PARAM *param, const char *name, size_t namelen);
/* Host matching has its own flag word, separate from the verification flags and the inheritance
   flags. */
void X509_VERIFY_PARAM_set_hostflags(X509_VERIFY_PARAM *param, unsigned int flags);
unsigned int X509_VERIFY_PARAM_get_hostflags(const X509_VERIFY_PARAM *param);
char *X509_VERIFY_PARAM_get0_host(X509_VERIFY_PARAM *param, int idx);
/* The name in the certificate that matched, as opposed to the names asked for, which
   X509_VERIFY_PARAM_get0_host returns. It is borrowed from param. */
char *X509_VERIFY_PARAM_get0_peername(const X509_VERIFY_PARAM *param);
/* Neither argument is const because the name changes owner: from gives it up and to holds it
   afterwards, so it is released once. */
void X509_VERIFY_PARAM_move_peername(X509_VERIFY_PARAM *to, X509_VERIFY_PARAM *from);
char *X509_VERIFY_PARAM_get0_email(X509_VERIFY_PARAM *param);
int X509_VERIFY_PARAM_set1_email(X509_VERIFY_PARAM *param, const char *email, size_t emaillen);
/* Takes the address in binary, 4 bytes for IPv4 or 16 for IPv6. Use X509_VERIFY_PARAM_set1_ip_asc
   for the written form. */
int X509_VERIFY_PARAM_set1_ip(X509_VERIFY_PARAM *param, const unsigned char *ip, size_t iplen);
int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM *param, const char *ipasc);
/* A new text; the caller frees it. */
char *X509_VERIFY_PARAM_get1_ip_asc(X509_VERIFY_PARAM *param);

/* Puts param into the process-wide table of named sets, which takes it over, so the caller must
   not free it after success. Give it a name first, as lookup goes by name. */
int X509_VERIFY_PARAM_add0_table(X509_VERIFY_PARAM *param);
int X509_VERIFY_PARAM_get_count(void);
/* id is a position below X509_VERIFY_PARAM_get_count. The set is const and borrowed: copy it into
   one of your own before changing anything. */
const X509_VERIFY_PARAM *X509_VERIFY_PARAM_get0(int id);
const X509_VERIFY_PARAM *X509_VERIFY_PARAM_lookup(const char *name);
void X509_VERIFY_PARAM_table_cleanup(void);

/* ---- objects, lookups and the store ---- */

typedef enum { X509_LU_NONE = 0, X509_LU_X509, X509_LU_CRL } X509_LOOKUP_TYPE;

/* Values for the cmd argument of X509_LOOKUP_ctrl. */
#define X509_L_FILE_LOAD 1
#define X509_L_ADD_DIR 2
#define X509_L_ADD_STORE 3
#define X509_L_LOAD_STORE 4

/* Values for the type of a file. 1, 2 and 3 are also command values above, so swapping cmd and
   argl in a direct X509_LOOKUP_ctrl call still compiles. */
#define X509_FILETYPE_PEM 1
#define X509_FILETYPE_ASN1 2
#define X509_FILETYPE_DEFAULT 3

/* Shorthand for a control call: the name travels in argc, the file type is cast to long for argl,
   and ret is NULL because no text is wanted back. The lookup must use a method that understands
   the command. */
#define X509_LOOKUP_load_file(x, name, type) X509_LOOKUP_ctrl((x), X509_L_FILE_LOAD, (name), (long)(type), NULL)
#define X509_LOOKUP_add_dir(x, name, type) X509_LOOKUP_ctrl((x), X509_L_ADD_DIR, (name), (long)(type), NULL)
/* A store name has no file type, so argl is 0. Call X509_LOOKUP_ctrl_ex directly when a library
   context or property query has to be passed, since these macros have no place for them. */
#define X509_LOOKUP_add_store(x, name) X509_LOOKUP_ctrl((x), X509_L_ADD_STORE, (name), 0, NULL)
#define X509_LOOKUP_load_store(x, name) X509_LOOKUP_ctrl((x), X509_L_LOAD_STORE, (name), 0, NULL)

/* What argc and argl mean depends on cmd. Methods built with X509_LOOKUP_meth_new use this form,
   the one X509_LOOKUP_meth_set_ctrl accepts. */
typedef int (*X509_LOOKUP_ctrl_fn)(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret);
typedef int (*X509_LOOKUP_ctrl_ex_fn)(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret,
                                      KRVN_LIB_CTX *libctx, const char *propq);
/* The caller supplies ret and the method fills it; the int tells whether ret holds a result. */
typedef int (*X509_LOOKUP_get_by_subject_fn)(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                             X509_OBJECT *ret);
typedef int (*X509_LOOKUP_get_by_subject_ex_fn)(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                                X509_OBJECT *ret, KRVN_LIB_CTX *libctx, const char *propq);
/* Issuer name and serial together identify one certificate, where a subject name may be shared by
   several. */
typedef int (*X509_LOOKUP_get_by_issuer_serial_fn)(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                                   const ASN1_INTEGER *serial, X509_OBJECT *ret);
typedef int (*X509_LOOKUP_get_by_fingerprint_fn)(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type,
                                                 const unsigned char *bytes, int len, X509_OBJECT *ret);
typedef int (*X509_LOOKUP_get_by_alias_fn)(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const char *str, int len,
                                           X509_OBJECT *ret);

X509_OBJECT *X509_OBJECT_new(void);
void X509_OBJECT_free(X509_OBJECT *a);
/* Adds a reference to what the object holds, needed when the certificate or CRL is to outlive it. */
int X509_OBJECT_up_ref_count(X509_OBJECT *a);
X509_LOOKUP_TYPE X509_OBJECT_get_type(const X509_OBJECT *a);
/* Borrowed from the object. An object holds either a certificate or a CRL, so ask
   X509_OBJECT_get_type which getter applies. */
X509 *X509_OBJECT_get0_X509(const X509_OBJECT *a);
X509_CRL *X509_OBJECT_get0_X509_CRL(const X509_OBJECT *a);
/* set1 leaves the caller's own reference in place, so the caller still frees obj. */
int X509_OBJECT_set1_X509(X509_OBJECT *a, X509 *obj);
int X509_OBJECT_set1_X509_CRL(X509_OBJECT *a, X509_CRL *obj);
/* Gives a position in h, which goes stale once the stack is changed or sorted. The stack is not
   const, so treat this as a call that may alter it and guard a shared stack accordingly. */
int X509_OBJECT_idx_by_subject(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type, const X509_NAME *name);
X509_OBJECT *X509_OBJECT_retrieve_by_subject(KORVANE_STACK_OF(X509_OBJECT) *h, X509_LOOKUP_TYPE type,
                                             const X509_NAME *name);
/* Compares with a whole object instead of a name, which is what separates two entries with the
   same subject. */
X509_OBJECT *X509_OBJECT_retrieve_match(KORVANE_STACK_OF(X509_OBJECT) *h, X509_OBJECT *x);

/* ok is 0 when a problem was found, and the context then holds its code, depth and certificate.
   The return value decides: nonzero carries on despite the problem, 0 stops, so a callback that
   merely observes should return ok unchanged. */
typedef int (*X509_STORE_CTX_verify_cb)(int ok, X509_STORE_CTX *ctx);
typedef int (*X509_STORE_CTX_verify_fn)(X509_STORE_CTX *ctx);
typedef int (*X509_STORE_CTX_get_issuer_fn)(X509 **issuer, X509_STORE_CTX *ctx, X509 *x);
/* The certificate comes first and its supposed issuer second; both have the same type, so a swap
   compiles. */
typedef int (*X509_STORE_CTX_check_issued_fn)(X509_STORE_CTX *ctx, X509 *x, X509 *issuer);
typedef int (*X509_STORE_CTX_check_revocation_fn)(X509_STORE_CTX *ctx);
typedef int (*X509_STORE_CTX_get_crl_fn)(X509_STORE_CTX *ctx, X509_CRL **crl, X509 *x);
typedef int (*X509_STORE_CTX_check_crl_fn)(X509_STORE_CTX *ctx, X509_CRL *crl);
typedef int (*X509_STORE_CTX_cert_crl_fn)(X509_STORE_CTX *ctx, X509_CRL *crl, X509 *x);
typedef int (*X509_STORE_CTX_check_policy_fn)(X509_STORE_CTX *ctx);
typedef KORVANE_STACK_OF(X509) *(*X509_STORE_CTX_lookup_certs_fn)(X509_STORE_CTX *ctx, const X509_NAME *nm);
/* Takes a const context, unlike the certificate lookup above, and a hook must match that exactly. */
typedef KORVANE_STACK_OF(X509_CRL) *(*X509_STORE_CTX_lookup_crls_fn)(const X509_STORE_CTX *ctx,
                                                                     const X509_NAME *nm);
typedef int (*X509_STORE_CTX_cleanup_fn)(X509_STORE_CTX *ctx);

X509_STORE *X509_STORE_new(void);
void X509_STORE_free(X509_STORE *xs);
/* Adds an owner; each successful call needs its own X509_STORE_free. */
int X509_STORE_up_ref(X509_STORE *xs);
/* Pairs with X509_STORE_unlock. Hold it while walking the stack from X509_STORE_get0_objects if
   other threads use the store. */
int X509_STORE_lock(X509_STORE *xs);
int X509_STORE_unlock(X509_STORE *xs);
KORVANE_STACK_OF(X509_OBJECT) *X509_STORE_get0_objects(const X509_STORE *xs);
/* Gives the caller a stack to keep and free, so it can be read without the lock, whereas
   X509_STORE_get0_objects exposes the store's own. */
KORVANE_STACK_OF(X509_OBJECT) *X509_STORE_get1_objects(X509_STORE *xs);
KORVANE_STACK_OF(X509) *X509_STORE_get1_all_certs(X509_STORE *xs);
int X509_STORE_set_flags(X509_STORE *xs, unsigned long flags);
int X509_STORE_set_purpose(X509_STORE *xs, int purpose);
int X509_STORE_set_trust(X509_STORE *xs, int trust);
int X509_STORE_set_depth(X509_STORE *xs, int depth);
int X509_STORE_set1_param(X509_STORE *xs, const X509_VERIFY_PARAM *pm);
/* The store's own parameters, not a copy: changes made through this pointer affect the store. */
X509_VERIFY_PARAM *X509_STORE_get0_param(const X509_STORE *xs);
int X509_STORE_set_ex_data(X509_STORE *xs, int idx, void *data);
void *X509_STORE_get_ex_data(const X509_STORE *xs, int idx);

/* Twelve hooks can be set on a store. A context has getters for them but setters just for the
   verify callback, verify and get_crl, so place the other nine here, before the context is
   initialised from the store. */
void X509_STORE_set_verify(X509_STORE *xs, X509_STORE_CTX_verify_fn verify);
X509_STORE_CTX_verify_fn X509_STORE_get_verify(const X509_STORE *xs);
void X509_STORE_set_verify_cb(X509_STORE *xs, X509_STORE_CTX_verify_cb verify_cb);
X509_STORE_CTX_verify_cb X509_STORE_get_verify_cb(const X509_STORE *xs);
void X509_STORE_set_get_issuer(X509_STORE *xs, X509_STORE_CTX_get_issuer_fn get_issuer);
/* The doubled get is intended: the first reads, the second is part of the hook's name, get_issuer. */
X509_STORE_CTX_get_issuer_fn X509_STORE_get_get_issuer(const X509_STORE *xs);
void X509_STORE_set_check_issued(X509_STORE *xs, X509_STORE_CTX_check_issued_fn check_issued);
X509_STORE_CTX_check_issued_fn X509_STORE_get_check_issued(const X509_STORE *xs);
void X509_STORE_set_check_revocation(X509_STORE *xs, X509_STORE_CTX_check_revocation_fn check_revocation);
X509_STORE_CTX_check_revocation_fn X509_STORE_get_check_revocation(const X509_STORE *xs);
void X509_STORE_set_get_crl(X509_STORE *xs, X509_STORE_CTX_get_crl_fn get_crl);
X509_STORE_CTX_get_crl_fn X509_STORE_get_get_crl(const X509_STORE *xs);
void X509_STORE_set_check_crl(X509_STORE *xs, X509_STORE_CTX_check_crl_fn check_crl);
X509_STORE_CTX_check_crl_fn X509_STORE_get_check_crl(const X509_STORE *xs);
void X509_STORE_set_cert_crl(X509_STORE *xs, X509_STORE_CTX_cert_crl_fn cert_crl);
X509_STORE_CTX_cert_crl_fn X509_STORE_get_cert_crl(const X509_STORE *xs);
void X509_STORE_set_check_policy(X509_STORE *xs, X509_STORE_CTX_check_policy_fn check_policy);
X509_STORE_CTX_check_policy_fn X509_STORE_get_check_policy(const X509_STORE *xs);
void X509_STORE_set_lookup_certs(X509_STORE *xs, X509_STORE_CTX_lookup_certs_fn lookup_certs);
X509_STORE_CTX_lookup_certs_fn X509_STORE_get_lookup_certs(const X509_STORE *xs);
void X509_STORE_set_lookup_crls(X509_STORE *xs, X509_STORE_CTX_lookup_crls_fn lookup_crls);
X509_STORE_CTX_lookup_crls_fn X509_STORE_get_lookup_crls(const X509_STORE *xs);
void X509_STORE_set_cleanup(X509_STORE *xs, X509_STORE_CTX_cleanup_fn cleanup);
X509_STORE_CTX_cleanup_fn X509_STORE_get_cleanup(const X509_STORE *xs);

int X509_STORE_add_cert(X509_STORE *xs, X509 *x);
int X509_STORE_add_crl(X509_STORE *xs, X509_CRL *x);
/* The lookup returned belongs to the store. Pass it to X509_LOOKUP_load_file or
   X509_LOOKUP_add_dir, and don't free it. */
X509_LOOKUP *X509_STORE_add_lookup(X509_STORE *xs, X509_LOOKUP_METHOD *m);

X509_STORE *X509_STORE_CTX_get0_store(const X509_STORE_CTX *ctx);
/* Fills an object that the caller provides, while X509_STORE_CTX_get_obj_by_subject returns one
   for the caller to free. */
int X509_STORE_CTX_get_by_subject(const X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                  X509_OBJECT *ret);
X509_OBJECT *X509_STORE_CTX_get_obj_by_subject(X509_STORE_CTX *vs, X509_LOOKUP_TYPE type, const X509_NAME *name);
/* Has the shape of X509_STORE_CTX_get_issuer_fn, so a custom hook can fall back on it. The issuer
   comes with a reference that the caller releases. X509_STORE_CTX_get1_certs and
   X509_STORE_CTX_get1_crls fit their lookup hook types in the same way. */
int X509_STORE_CTX_get1_issuer(X509 **issuer, X509_STORE_CTX *ctx, X509 *x);
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get1_certs(X509_STORE_CTX *ctx, const X509_NAME *nm);
KORVANE_STACK_OF(X509_CRL) *X509_STORE_CTX_get1_crls(const X509_STORE_CTX *ctx, const X509_NAME *nm);

X509_LOOKUP *X509_LOOKUP_new(X509_LOOKUP_METHOD *method);
void X509_LOOKUP_free(X509_LOOKUP *ctx);
int X509_LOOKUP_init(X509_LOOKUP *ctx);
int X509_LOOKUP_shutdown(X509_LOOKUP *ctx);
int X509_LOOKUP_ctrl(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret);
int X509_LOOKUP_ctrl_ex(X509_LOOKUP *ctx, int cmd, const char *argc, long argl, char **ret, KRVN_LIB_CTX *libctx,
                        const char *propq);
int X509_LOOKUP_by_subject(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret);
int X509_LOOKUP_by_subject_ex(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret,
                              KRVN_LIB_CTX *libctx, const char *propq);
int X509_LOOKUP_by_issuer_serial(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const X509_NAME *name,
                                 const ASN1_INTEGER *serial, X509_OBJECT *ret);
int X509_LOOKUP_by_fingerprint(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const unsigned char *bytes, int len,
                               X509_OBJECT *ret);
int X509_LOOKUP_by_alias(X509_LOOKUP *ctx, X509_LOOKUP_TYPE type, const char *str, int len, X509_OBJECT *ret);
/* Private state of the method for this one lookup. A method that allocates it in new_item should
   release it in its free hook. */
int X509_LOOKUP_set_method_data(X509_LOOKUP *ctx, void *data);
void *X509_LOOKUP_get_method_data(const X509_LOOKUP *ctx);
/* Lets a method reach the store, so that it can add what it has loaded. */
X509_STORE *X509_LOOKUP_get_store(const X509_LOOKUP *ctx);

/* Fill in the hooks before making lookups from the method, and keep it alive for as long as a
   lookup uses it. */
X509_LOOKUP_METHOD *X509_LOOKUP_meth_new(const char *name);
void X509_LOOKUP_meth_free(X509_LOOKUP_METHOD *method);
int X509_LOOKUP_meth_set_new_item(X509_LOOKUP_METHOD *method, int (*new_item)(X509_LOOKUP *ctx));
/* A function that returns a function pointer: the inner parentheses take the method, and the last
   ones describe the hook. */
int (*X509_LOOKUP_meth_get_new_item(const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx);
int X509_LOOKUP_meth_set_free(X509_LOOKUP_METHOD *method, void (*free_fn)(X509_LOOKUP *ctx));
void (*X509_LOOKUP_meth_get_free(const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx);
int X509_LOOKUP_meth_set_init(X509_LOOKUP_METHOD *method, int (*init)(X509_LOOKUP *ctx));
int (*X509_LOOKUP_meth_get_init(const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx);
int X509_LOOKUP_meth_set_shutdown(X509_LOOKUP_METHOD *method, int (*shutdown)(X509_LOOKUP *ctx));
int (*X509_LOOKUP_meth_get_shutdown(const X509_LOOKUP_METHOD *method))(X509_LOOKUP *ctx);
int X509_LOOKUP_meth_set_ctrl(X509_LOOKUP_METHOD *method, X509_LOOKUP_ctrl_fn ctrl_fn);
X509_LOOKUP_ctrl_fn X509_LOOKUP_meth_get_ctrl(const X509_LOOKUP_METHOD *method);
int X509_LOOKUP_meth_set_get_by_subject(X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_subject_fn fn);
X509_LOOKUP_get_by_subject_fn X509_LOOKUP_meth_get_get_by_subject(const X509_LOOKUP_METHOD *method);
int X509_LOOKUP_meth_set_get_by_issuer_serial(X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_issuer_serial_fn fn);
X509_LOOKUP_get_by_issuer_serial_fn X509_LOOKUP_meth_get_get_by_issuer_serial(const X509_LOOKUP_METHOD *method);
int X509_LOOKUP_meth_set_get_by_fingerprint(X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_fingerprint_fn fn);
X509_LOOKUP_get_by_fingerprint_fn X509_LOOKUP_meth_get_get_by_fingerprint(const X509_LOOKUP_METHOD *method);
int X509_LOOKUP_meth_set_get_by_alias(X509_LOOKUP_METHOD *method, X509_LOOKUP_get_by_alias_fn fn);
X509_LOOKUP_get_by_alias_fn X509_LOOKUP_meth_get_get_by_alias(const X509_LOOKUP_METHOD *method);

/* ---- the verification context ---- */

X509_STORE_CTX *X509_STORE_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq);
X509_STORE_CTX *X509_STORE_CTX_new(void);
void X509_STORE_CTX_free(X509_STORE_CTX *ctx);
/* Clears what one verification left but keeps the context itself, which can then be initialised
   again; X509_STORE_CTX_free ends it. */
void X509_STORE_CTX_cleanup(X509_STORE_CTX *ctx);
/* Call this before the setters below, as initialising afterwards would discard their values. The
   context borrows target and untrusted, so they must outlive its use. Certificates in untrusted
   help build a chain but confer no trust. */
int X509_STORE_CTX_init(X509_STORE_CTX *ctx, X509_STORE *store, X509 *target, KORVANE_STACK_OF(X509) *untrusted);
/* Verifies a bare public key in place of a certificate, so there is no target certificate to read
   back. */
int X509_STORE_CTX_init_rpk(X509_STORE_CTX *ctx, X509_STORE *store, EVP_PKEY *rpk);

/* Supplies the trusted certificates directly instead of searching the store. The stack is
   borrowed, so keep it until verification is over. */
void X509_STORE_CTX_set0_trusted_stack(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk);
/* The context takes param over; the caller must not free it afterwards. */
void X509_STORE_CTX_set0_param(X509_STORE_CTX *ctx, X509_VERIFY_PARAM *param);
/* name selects a parameter set as X509_VERIFY_PARAM_lookup would, and its values are merged into
   the context's own. */
int X509_STORE_CTX_set_default(X509_STORE_CTX *ctx, const char *name);
int X509_STORE_CTX_purpose_inherit(X509_STORE_CTX *ctx, int def_purpose, int purpose, int trust);
int X509_STORE_CTX_use_purpose(X509_STORE_CTX *ctx, int purpose);
int X509_STORE_CTX_set_trust(X509_STORE_CTX *ctx, int trust);
void X509_STORE_CTX_set_depth(X509_STORE_CTX *ctx, int depth);
void X509_STORE_CTX_set_flags(X509_STORE_CTX *ctx, unsigned long flags);
void X509_STORE_CTX_set_time(X509_STORE_CTX *ctx, unsigned long flags, time_t t);

int X509_STORE_CTX_error_code(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_error_code(X509_STORE_CTX *ctx, int code);
/* Depth 0 is the target, 1 its issuer, and so on up the chain. */
int X509_STORE_CTX_get_error_depth(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_error_depth(X509_STORE_CTX *ctx, int depth);
X509 *X509_STORE_CTX_get_current_cert(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_current_cert(X509_STORE_CTX *ctx, X509 *x);
X509 *X509_STORE_CTX_get0_current_issuer(const X509_STORE_CTX *ctx);
X509_CRL *X509_STORE_CTX_get0_current_crl(const X509_STORE_CTX *ctx);
/* Set when this context was made to validate a CRL issuer's path on behalf of another
   verification. */
X509_STORE_CTX *X509_STORE_CTX_get0_parent_ctx(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_current_reasons(X509_STORE_CTX *ctx, unsigned int current_reasons);
X509 *X509_STORE_CTX_get0_cert(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_cert(X509_STORE_CTX *ctx, X509 *x);
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get0_untrusted(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set0_untrusted(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk);
void X509_STORE_CTX_set0_crl_list(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509_CRL) *sk);
EVP_PKEY *X509_STORE_CTX_get0_rpk(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set0_rpk(X509_STORE_CTX *ctx, EVP_PKEY *rpk);
void X509_STORE_CTX_set0_dane(X509_STORE_CTX *ctx, SSL_DANE *dane);
X509_VERIFY_PARAM *X509_STORE_CTX_get0_verify_param(const X509_STORE_CTX *ctx);
/* Borrowed and gone with the context; X509_STORE_CTX_get1_built_chain gives a chain that the
   caller frees and can keep. */
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get0_built_chain(const X509_STORE_CTX *ctx);
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get1_built_chain(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set0_verified_chain(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk);
X509_POLICY_TREE *X509_STORE_CTX_get0_policy_tree(const X509_STORE_CTX *ctx);
int X509_STORE_CTX_get_explicit_policy(const X509_STORE_CTX *ctx);
int X509_STORE_CTX_get_num_untrusted(const X509_STORE_CTX *ctx);

void X509_STORE_CTX_set_verify_callback(X509_STORE_CTX *ctx, X509_STORE_CTX_verify_cb verify_cb);
X509_STORE_CTX_verify_cb X509_STORE_CTX_get_verify_callback(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_verify(X509_STORE_CTX *ctx, X509_STORE_CTX_verify_fn verify);
X509_STORE_CTX_verify_fn X509_STORE_CTX_get_verify(const X509_STORE_CTX *ctx);
void X509_STORE_CTX_set_get_crl(X509_STORE_CTX *ctx, X509_STORE_CTX_get_crl_fn get_crl);
X509_STORE_CTX_get_issuer_fn X509_STORE_CTX_get_get_issuer(const X509_STORE_CTX *ctx);
X509_STORE_CTX_check_issued_fn X509_STORE_CTX_get_check_issued(const X509_STORE_CTX *ctx);
X509_STORE_CTX_check_revocation_fn X509_STORE_CTX_get_check_revocation(const X509_STORE_CTX *ctx);
X509_STORE_CTX_get_crl_fn X509_STORE_CTX_get_get_crl(const X509_STORE_CTX *ctx);
X509_STORE_CTX_check_crl_fn X509_STORE_CTX_get_check_crl(const X509_STORE_CTX *ctx);
X509_STORE_CTX_cert_crl_fn X509_STORE_CTX_get_cert_crl(const X509_STORE_CTX *ctx);
X509_STORE_CTX_check_policy_fn X509_STORE_CTX_get_check_policy(const X509_STORE_CTX *ctx);
X509_STORE_CTX_lookup_certs_fn X509_STORE_CTX_get_lookup_certs(const X509_STORE_CTX *ctx);
X509_STORE_CTX_lookup_crls_fn X509_STORE_CTX_get_lookup_crls(const X509_STORE_CTX *ctx);
X509_STORE_CTX_cleanup_fn X509_STORE_CTX_get_cleanup(const X509_STORE_CTX *ctx);

/* Extra data of verification contexts (class 5). */
#define X509_STORE_CTX_get_ex_new_index(l, p, newf, dupf, freef) \
  CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509_STORE_CTX, (l), (p), (newf), (dupf), (freef))
/* idx comes from X509_STORE_CTX_get_ex_new_index; numbers obtained for another class of object
   don't apply here. */
int X509_STORE_CTX_set_ex_data(X509_STORE_CTX *ctx, int idx, void *data);
void *X509_STORE_CTX_get_ex_data(const X509_STORE_CTX *ctx, int idx);

/* ---- validity times ---- */

int X509_cmp_time(const ASN1_TIME *s, time_t *t);
int X509_cmp_current_time(const ASN1_TIME *s);
/* Tests both ends in one call, with the time and time flags taken from vpm, so a fixed check time
   is honoured here. */
int X509_cmp_timeframe(const X509_VERIFY_PARAM *vpm, const ASN1_TIME *start, const ASN1_TIME *end);
ASN1_TIME *X509_time_adj(ASN1_TIME *s, long adj, time_t *t);
/* Days and seconds are separate so that long offsets fit: where long has 32 bits, seconds alone
   reach 2147483647, or about 24855 days. */
ASN1_TIME *X509_time_adj_ex(ASN1_TIME *s, int offset_day, long offset_sec, time_t *t);
ASN1_TIME *X509_set_time_now_plus(ASN1_TIME *s, long adj);

/* For keys that can omit their parameters, such as DSA, and take them from a certificate higher in
   the chain. */
int X509_get_pubkey_parameters(EVP_PKEY *pkey, KORVANE_STACK_OF(X509) *chain);

/* ---- chain building and verification ---- */

int X509_verify_cert(X509_STORE_CTX *ctx);
/* A verification callback that turns a refusal into one error record
 * holding the whole report: the code, the certificate, and for missing
 * issuers and trust the untrusted and trusted certificates. */
int X509_STORE_CTX_print_verify_cb(int ok, X509_STORE_CTX *ctx);
int X509_STORE_CTX_verify(X509_STORE_CTX *ctx);
/* With verify_signature 0 the answer rests on names and key identifiers; nonzero also checks the
   signature with the certificate's own key, which costs more. */
int X509_self_signed(X509 *cert, int verify_signature);
/* with_self_signed decides whether a self-signed certificate at the end stays in the result. The
   caller frees the returned stack. */
KORVANE_STACK_OF(X509) *X509_build_chain(X509 *target, KORVANE_STACK_OF(X509) *certs, X509_STORE *store,
                                         int with_self_signed, KRVN_LIB_CTX *libctx, const char *propq);

/* ---- the built-in lookup methods, loading and default locations ---- */

X509_LOOKUP_METHOD *X509_LOOKUP_hash_dir(void);
/* The method must fit the command: this one for X509_LOOKUP_load_file, the directory method for
   X509_LOOKUP_add_dir, the store method for the two store commands. */
X509_LOOKUP_METHOD *X509_LOOKUP_file(void);
X509_LOOKUP_METHOD *X509_LOOKUP_store(void);

/* Adds what it reads to the store of ctx, so the lookup must already belong to one. type is an
   X509_FILETYPE value. */
int X509_load_cert_file(X509_LOOKUP *ctx, const char *file, int type);
int X509_load_cert_file_ex(X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx, const char *propq);
int X509_load_crl_file(X509_LOOKUP *ctx, const char *file, int type);
int X509_load_cert_crl_file(X509_LOOKUP *ctx, const char *file, int type);
int X509_load_cert_crl_file_ex(X509_LOOKUP *ctx, const char *file, int type, KRVN_LIB_CTX *libctx,
                               const char *propq);

int X509_STORE_load_file(X509_STORE *xs, const char *file);
int X509_STORE_load_file_ex(X509_STORE *xs, const char *file, KRVN_LIB_CTX *libctx, const char *propq);
int X509_STORE_load_path(X509_STORE *xs, const char *path);
int X509_STORE_load_store(X509_STORE *xs, const char *uri);
int X509_STORE_load_store_ex(X509_STORE *xs, const char *uri, KRVN_LIB_CTX *libctx, const char *propq);
/* Combines a file and a directory of certificates in one call, as X509_STORE_load_file and
   X509_STORE_load_path do singly. */
int X509_STORE_load_locations(X509_STORE *xs, const char *file, const char *dir);
int X509_STORE_load_locations_ex(X509_STORE *xs, const char *file, const char *dir, KRVN_LIB_CTX *libctx,
                                 const char *propq);
int X509_STORE_set_default_paths(X509_STORE *xs);
int X509_STORE_set_default_paths_ex(X509_STORE *xs, KRVN_LIB_CTX *libctx, const char *propq);

const char *X509_get_default_cert_area(void);
const char *X509_get_default_cert_dir(void);
const char *X509_get_default_cert_file(void);
/* Returns the name of the environment variable, not its value; pass the result to getenv to obtain
   the directory. The file variant below works alike. */
const char *X509_get_default_cert_dir_env(void);
const char *X509_get_default_cert_file_env(void);
const char *X509_get_default_private_dir(void);

#ifdef __cplusplus
}
#endif

#endif
