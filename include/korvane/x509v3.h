/* Certificate extensions: the method record that ties an extension's NID
 * to its value type and text forms, the registry of those records, the
 * context that text-to-value conversions receive, the name/value lists of
 * the text forms, building extensions from configuration text and printing
 * them. */
#ifndef KORVANE_X509V3_H
#define KORVANE_X509V3_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/bio.h"
#include "korvane/conf.h"
#include "korvane/lhash.h"
#include "korvane/stack.h"
#include "korvane/types.h"
#include "korvane/x509.h"
#include "korvane/x509v3err.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the method record ---- */

struct v3_ext_method;
typedef struct v3_ext_method X509V3_EXT_METHOD;

typedef void *(*X509V3_EXT_NEW)(void);
typedef void (*X509V3_EXT_FREE)(void *value);
/* (null, &p, length): p is advanced past what was read. */
typedef void *(*X509V3_EXT_D2I)(void *reuse, const unsigned char **in, long length);
/* (value, null) gives the length; (value, &p) writes and advances p. */
typedef int (*X509V3_EXT_I2D)(const void *value, unsigned char **out);
typedef char *(*X509V3_EXT_I2S)(const X509V3_EXT_METHOD *method, void *value);
typedef void *(*X509V3_EXT_S2I)(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                const char *str);
/* Appends to list when it is non-null, else starts a new list. */
typedef KORVANE_STACK_OF(CONF_VALUE) *(*X509V3_EXT_I2V)(const X509V3_EXT_METHOD *method,
                                                        void *value,
                                                        KORVANE_STACK_OF(CONF_VALUE) *list);
typedef void *(*X509V3_EXT_V2I)(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                KORVANE_STACK_OF(CONF_VALUE) *values);
typedef int (*X509V3_EXT_I2R)(const X509V3_EXT_METHOD *method, void *value, BIO *out,
                              int indent);
typedef void *(*X509V3_EXT_R2I)(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                const char *str);

/* A method either names the value's item or brings its own codec
 * (new_value, free_value, d2i, i2d); any text form may be null. */
struct v3_ext_method {
  int nid;
  int flags;
  ASN1_ITEM_EXP *item;
  X509V3_EXT_NEW new_value;
  X509V3_EXT_FREE free_value;
  X509V3_EXT_D2I d2i;
  X509V3_EXT_I2D i2d;
  X509V3_EXT_I2S i2s;
  X509V3_EXT_S2I s2i;
  X509V3_EXT_I2V i2v;
  X509V3_EXT_V2I v2i;
  X509V3_EXT_I2R i2r;
  X509V3_EXT_R2I r2i;
  void *user_data;
};

/* Method flags: an alias copy the registry owns; a value list printed one
 * pair per line. */
#define X509V3_EXT_DYNAMIC 0x1
#define X509V3_EXT_MULTILINE 0x4

/* ---- the extension context ---- */

/* Where a conversion reads further configuration sections; every operation
 * gets the context's db first. The free operations may be null. */
typedef struct v3_conf_method_st {
  char *(*get_string)(void *db, const char *section, const char *name);
  KORVANE_STACK_OF(CONF_VALUE) *(*get_section)(void *db, const char *section);
  void (*free_string)(void *db, char *string);
  void (*free_section)(void *db, KORVANE_STACK_OF(CONF_VALUE) *section);
} X509V3_CONF_METHOD;

/* Borrowed pointers only; usually on the caller's stack. */
struct v3_ext_ctx {
  int flags;
  X509 *issuer_cert;
  X509 *subject_cert;
  X509_REQ *subject_req;
  X509_CRL *crl;
  const X509V3_CONF_METHOD *db_meth;
  void *db;
  EVP_PKEY *issuer_pkey;
};

/* Context flags: built for a test, without real certificates; when adding
 * to a list, first remove every extension with the same OID. */
#define X509V3_CTX_TEST 0x1
#define X509V3_CTX_REPLACE 0x2

/* ---- the registry ---- */

const X509V3_EXT_METHOD *X509V3_EXT_get_nid(int nid);
const X509V3_EXT_METHOD *X509V3_EXT_get(const X509_EXTENSION *ext);
/* Keeps the pointer: the record must outlive its registration. */
int X509V3_EXT_add(X509V3_EXT_METHOD *ext);
/* Up to the record whose nid is -1. */
int X509V3_EXT_add_list(X509V3_EXT_METHOD *extlist);
int X509V3_EXT_add_alias(int nid_to, int nid_from);
void X509V3_EXT_cleanup(void);
int X509V3_add_standard_extensions(void);

void *X509V3_EXT_d2i(const X509_EXTENSION *ext);
/* crit and idx may be null. crit: 1 or 0 when found, -1 when absent, -2
 * when the NID occurs twice and no idx was given. */
void *X509V3_get_ext_decoded(const X509_EXTENSIONS *exts, int nid, int *crit, int *idx);
X509_EXTENSION *X509V3_EXT_i2d(int nid, int crit, void *ext_struc);

/* Operations of X509V3_add1_i2d (the low four bits), and the bit that
 * keeps the "exists" and "not found" errors off the queue. */
#define X509V3_ADD_OP_MASK 0xfUL
#define X509V3_ADD_DEFAULT 0UL
#define X509V3_ADD_APPEND 1UL
#define X509V3_ADD_REPLACE 2UL
#define X509V3_ADD_REPLACE_EXISTING 3UL
#define X509V3_ADD_KEEP_EXISTING 4UL
#define X509V3_ADD_DELETE 5UL
#define X509V3_ADD_SILENT 0x10UL

/* 1 done, 0 refused, -1 when the list could not be changed. The value is
 * never taken: the list holds an encoded copy. */
int X509V3_add1_i2d(X509_EXTENSIONS **x, int nid, void *value, int crit, unsigned long flags);

/* ---- name/value lists ---- */

void X509V3_conf_free(CONF_VALUE *val);
int X509V3_add_value(const char *name, const char *value, KORVANE_STACK_OF(CONF_VALUE) **extlist);
int X509V3_add_value_uchar(const char *name, const unsigned char *value,
                           KORVANE_STACK_OF(CONF_VALUE) **extlist);
int X509V3_add_value_bool(const char *name, int asn1_bool, KORVANE_STACK_OF(CONF_VALUE) **extlist);
int X509V3_add_value_bool_nf(const char *name, int asn1_bool,
                             KORVANE_STACK_OF(CONF_VALUE) **extlist);
int X509V3_add_value_int(const char *name, const ASN1_INTEGER *aint,
                         KORVANE_STACK_OF(CONF_VALUE) **extlist);
/* True is stored as 255. */
int X509V3_get_value_bool(const CONF_VALUE *value, int *asn1_bool);
int X509V3_get_value_int(const CONF_VALUE *value, ASN1_INTEGER **aint);

/* Decimal below 128 bits, "0x"/"-0x" and hexadecimal from there on. */
char *i2s_ASN1_INTEGER(const X509V3_EXT_METHOD *meth, const ASN1_INTEGER *aint);
char *i2s_ASN1_ENUMERATED(const X509V3_EXT_METHOD *meth, const ASN1_ENUMERATED *aint);
/* Optional "-", then "0x"/"0X" hexadecimal or decimal; no white space. */
ASN1_INTEGER *s2i_ASN1_INTEGER(const X509V3_EXT_METHOD *meth, const char *value);

/* "name:value, name, ..." up to the first line break. */
KORVANE_STACK_OF(CONF_VALUE) *X509V3_parse_list(const char *line);

/* ---- the context and its configuration source ---- */

void X509V3_set_ctx(X509V3_CTX *ctx, X509 *issuer, X509 *subject, X509_REQ *req, X509_CRL *crl,
                    int flags);
void X509V3_set_nconf(X509V3_CTX *ctx, CONF *conf);
void X509V3_set_conf_lhash(X509V3_CTX *ctx, KORVANE_LHASH_OF(CONF_VALUE) *lhash);
int X509V3_set_issuer_pkey(X509V3_CTX *ctx, EVP_PKEY *pkey);

char *X509V3_get_string(X509V3_CTX *ctx, const char *section, const char *name);
KORVANE_STACK_OF(CONF_VALUE) *X509V3_get_section(X509V3_CTX *ctx, const char *section);
void X509V3_string_free(X509V3_CTX *ctx, char *str);
void X509V3_section_free(X509V3_CTX *ctx, KORVANE_STACK_OF(CONF_VALUE) *section);

/* ---- extensions from configuration text ---- */

/* value: optional "critical,", then "DER:" hex, "ASN1:" generator text, or
 * the extension's own text form ("@section" for list forms). */
X509_EXTENSION *X509V3_EXT_nconf(CONF *conf, X509V3_CTX *ctx, const char *name,
                                 const char *value);
X509_EXTENSION *X509V3_EXT_nconf_nid(CONF *conf, X509V3_CTX *ctx, int ext_nid,
                                     const char *value);
X509_EXTENSION *X509V3_EXT_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx,
                                const char *name, const char *value);
X509_EXTENSION *X509V3_EXT_conf_nid(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx,
                                    int ext_nid, const char *value);

/* Every line of a section; sk may be null (built and discarded). */
int X509V3_EXT_add_nconf_sk(CONF *conf, X509V3_CTX *ctx, const char *section,
                            X509_EXTENSIONS **sk);
int X509V3_EXT_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509 *cert);
int X509V3_EXT_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                        X509 *cert);

/* ---- printing ---- */

/* What to show for a value without method or that fails to decode. */
#define X509V3_EXT_UNKNOWN_MASK (0xfUL << 16)
#define X509V3_EXT_DEFAULT 0UL
#define X509V3_EXT_ERROR_UNKNOWN (1UL << 16)
#define X509V3_EXT_PARSE_UNKNOWN (2UL << 16)
#define X509V3_EXT_DUMP_UNKNOWN (3UL << 16)
/* The list printer shows the two key identifiers only. */
#define X509V3_EXT_PRINT_KEYIDS_ONLY 0x2000UL

void X509V3_EXT_print_value_list(BIO *out, const KORVANE_STACK_OF(CONF_VALUE) *val, int indent,
                                 int ml);
int X509V3_EXT_print_one(BIO *out, const X509_EXTENSION *ext, unsigned long flag, int indent);
int X509V3_print_extension_list(BIO *out, const char *title,
                                const KORVANE_STACK_OF(X509_EXTENSION) *exts,
                                unsigned long flag, int indent);

#ifdef __cplusplus
}
#endif

#endif
