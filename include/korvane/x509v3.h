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
#include "korvane/x509_vfy.h"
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
int X509V3_EXT_CRL_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509_CRL *crl);
int X509V3_EXT_REQ_add_nconf(CONF *conf, X509V3_CTX *ctx, const char *section, X509_REQ *req);
int X509V3_EXT_CRL_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                            X509_CRL *crl);
int X509V3_EXT_REQ_add_conf(KORVANE_LHASH_OF(CONF_VALUE) *conf, X509V3_CTX *ctx, const char *section,
                            X509_REQ *req);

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

#define KRVN_DECLARE_V3_ITEM_FUNCS(type)                                  \
  const ASN1_ITEM *type##_it(void);                                       \
  type *type##_new(void);                                                 \
  void type##_free(type *a);                                              \
  type *d2i_##type(type **a, const unsigned char **in, long len);         \
  int i2d_##type(const type *a, unsigned char **out);

/* ---- general names ---- */

#define GEN_OTHERNAME 0
#define GEN_EMAIL 1
#define GEN_DNS 2
#define GEN_X400 3
#define GEN_DIRNAME 4
#define GEN_EDIPARTY 5
#define GEN_URI 6
#define GEN_IPADD 7
#define GEN_RID 8

typedef struct otherName_st {
  ASN1_OBJECT *type_id;
  ASN1_TYPE *value;
} OTHERNAME;

typedef struct EDIPartyName_st {
  ASN1_STRING *nameAssigner;
  ASN1_STRING *partyName;
} EDIPARTYNAME;

typedef struct GENERAL_NAME_st {
  int type;
  union {
    char *ptr;
    OTHERNAME *otherName;
    ASN1_IA5STRING *rfc822Name;
    ASN1_IA5STRING *dNSName;
    ASN1_STRING *x400Address;
    X509_NAME *directoryName;
    EDIPARTYNAME *ediPartyName;
    ASN1_IA5STRING *uniformResourceIdentifier;
    ASN1_OCTET_STRING *iPAddress;
    ASN1_OBJECT *registeredID;
    /* short forms of the same */
    ASN1_OCTET_STRING *ip;
    X509_NAME *dirn;
    ASN1_IA5STRING *ia5;
    ASN1_OBJECT *rid;
    ASN1_TYPE *other;
  } d;
} GENERAL_NAME;

KRVN_DEFINE_STACK_OF(GENERAL_NAME)
typedef KORVANE_STACK_OF(GENERAL_NAME) GENERAL_NAMES;
KRVN_DEFINE_STACK_OF(GENERAL_NAMES)

KRVN_DECLARE_V3_ITEM_FUNCS(GENERAL_NAME)
KRVN_DECLARE_V3_ITEM_FUNCS(GENERAL_NAMES)
KRVN_DECLARE_V3_ITEM_FUNCS(OTHERNAME)
KRVN_DECLARE_V3_ITEM_FUNCS(EDIPARTYNAME)
GENERAL_NAME *GENERAL_NAME_dup(const GENERAL_NAME *a);

void GENERAL_NAME_set0_value(GENERAL_NAME *a, int type, void *value);
void *GENERAL_NAME_get0_value(const GENERAL_NAME *a, int *ptype);
int GENERAL_NAME_set0_othername(GENERAL_NAME *gen, ASN1_OBJECT *oid, ASN1_TYPE *value);
int GENERAL_NAME_get0_otherName(const GENERAL_NAME *gen, ASN1_OBJECT **poid, ASN1_TYPE **pvalue);
int GENERAL_NAME_set1_X509_NAME(GENERAL_NAME **tgt, const X509_NAME *src);
int OTHERNAME_cmp(OTHERNAME *a, OTHERNAME *b);
int GENERAL_NAME_cmp(GENERAL_NAME *a, GENERAL_NAME *b);

int GENERAL_NAME_print_text(BIO *out, const GENERAL_NAME *gen);
int GENERAL_NAMES_print(BIO *out, const GENERAL_NAMES *gens, int indent);

/* ---- access descriptions ---- */

typedef struct ACCESS_DESCRIPTION_st {
  ASN1_OBJECT *method;
  GENERAL_NAME *location;
} ACCESS_DESCRIPTION;

KRVN_DEFINE_STACK_OF(ACCESS_DESCRIPTION)
typedef KORVANE_STACK_OF(ACCESS_DESCRIPTION) AUTHORITY_INFO_ACCESS;

KRVN_DECLARE_V3_ITEM_FUNCS(ACCESS_DESCRIPTION)
KRVN_DECLARE_V3_ITEM_FUNCS(AUTHORITY_INFO_ACCESS)
int i2a_ACCESS_DESCRIPTION(BIO *bp, const ACCESS_DESCRIPTION *a);

/* ---- constraints and usages ---- */

typedef struct BASIC_CONSTRAINTS_st {
  int ca;
  ASN1_INTEGER *pathlen;
} BASIC_CONSTRAINTS;

typedef struct KRVN_BASIC_ATTR_CONSTRAINTS_st {
  int authority;
  ASN1_INTEGER *pathlen;
} KRVN_BASIC_ATTR_CONSTRAINTS;

typedef KORVANE_STACK_OF(ASN1_OBJECT) EXTENDED_KEY_USAGE;

KRVN_DECLARE_V3_ITEM_FUNCS(BASIC_CONSTRAINTS)
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_BASIC_ATTR_CONSTRAINTS)
KRVN_DECLARE_V3_ITEM_FUNCS(EXTENDED_KEY_USAGE)

/* ---- key identifiers ---- */

typedef struct AUTHORITY_KEYID_st {
  ASN1_OCTET_STRING *keyid;
  GENERAL_NAMES *issuer;
  ASN1_INTEGER *serial;
} AUTHORITY_KEYID;

KRVN_DECLARE_V3_ITEM_FUNCS(AUTHORITY_KEYID)

/* ---- small records ---- */

typedef struct PKEY_USAGE_PERIOD_st {
  ASN1_GENERALIZEDTIME *notBefore;
  ASN1_GENERALIZEDTIME *notAfter;
} PKEY_USAGE_PERIOD;

typedef struct SXNET_ID_st {
  ASN1_INTEGER *zone;
  ASN1_OCTET_STRING *user;
} SXNETID;

KRVN_DEFINE_STACK_OF(SXNETID)

typedef struct SXNET_st {
  ASN1_INTEGER *version;
  KORVANE_STACK_OF(SXNETID) *ids;
} SXNET;

typedef struct ISSUER_SIGN_TOOL_st {
  ASN1_UTF8STRING *signTool;
  ASN1_UTF8STRING *cATool;
  ASN1_UTF8STRING *signToolCert;
  ASN1_UTF8STRING *cAToolCert;
} ISSUER_SIGN_TOOL;

KRVN_DEFINE_STACK_OF(ASN1_INTEGER)
typedef KORVANE_STACK_OF(ASN1_INTEGER) TLS_FEATURE;

KRVN_DECLARE_V3_ITEM_FUNCS(PKEY_USAGE_PERIOD)
KRVN_DECLARE_V3_ITEM_FUNCS(SXNETID)
KRVN_DECLARE_V3_ITEM_FUNCS(SXNET)
KRVN_DECLARE_V3_ITEM_FUNCS(ISSUER_SIGN_TOOL)
TLS_FEATURE *TLS_FEATURE_new(void);
void TLS_FEATURE_free(TLS_FEATURE *a);

int SXNET_add_id_asc(SXNET **psx, const char *zone, const char *user, int userlen);
int SXNET_add_id_ulong(SXNET **psx, unsigned long lzone, const char *user, int userlen);
int SXNET_add_id_INTEGER(SXNET **psx, ASN1_INTEGER *zone, const char *user, int userlen);
ASN1_OCTET_STRING *SXNET_get_id_asc(SXNET *sx, const char *zone);
ASN1_OCTET_STRING *SXNET_get_id_ulong(SXNET *sx, unsigned long lzone);
ASN1_OCTET_STRING *SXNET_get_id_INTEGER(SXNET *sx, ASN1_INTEGER *zone);

/* ---- policies ---- */

typedef struct NOTICEREF_st {
  ASN1_STRING *organization;
  KORVANE_STACK_OF(ASN1_INTEGER) *noticenos;
} NOTICEREF;

typedef struct USERNOTICE_st {
  NOTICEREF *noticeref;
  ASN1_STRING *exptext;
} USERNOTICE;

/* The value's type follows pqualid: CPS pointer, user notice or any. */
typedef struct POLICYQUALINFO_st {
  ASN1_OBJECT *pqualid;
  union {
    ASN1_IA5STRING *cpsuri;
    USERNOTICE *usernotice;
    ASN1_TYPE *other;
  } d;
} POLICYQUALINFO;

KRVN_DEFINE_STACK_OF(POLICYQUALINFO)

typedef struct POLICYINFO_st {
  ASN1_OBJECT *policyid;
  KORVANE_STACK_OF(POLICYQUALINFO) *qualifiers;
} POLICYINFO;

KRVN_DEFINE_STACK_OF(POLICYINFO)
typedef KORVANE_STACK_OF(POLICYINFO) CERTIFICATEPOLICIES;
KRVN_DEFINE_STACK_OF(USERNOTICE)
typedef KORVANE_STACK_OF(USERNOTICE) KRVN_USER_NOTICE_SYNTAX;

typedef struct POLICY_MAPPING_st {
  ASN1_OBJECT *issuerDomainPolicy;
  ASN1_OBJECT *subjectDomainPolicy;
} POLICY_MAPPING;

KRVN_DEFINE_STACK_OF(POLICY_MAPPING)
typedef KORVANE_STACK_OF(POLICY_MAPPING) POLICY_MAPPINGS;

typedef struct POLICY_CONSTRAINTS_st {
  ASN1_INTEGER *requireExplicitPolicy;
  ASN1_INTEGER *inhibitPolicyMapping;
} POLICY_CONSTRAINTS;

KRVN_DECLARE_V3_ITEM_FUNCS(CERTIFICATEPOLICIES)
KRVN_DECLARE_V3_ITEM_FUNCS(POLICYINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(POLICYQUALINFO)
KRVN_DECLARE_V3_ITEM_FUNCS(USERNOTICE)
KRVN_DECLARE_V3_ITEM_FUNCS(NOTICEREF)
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_USER_NOTICE_SYNTAX)
const ASN1_ITEM *POLICY_CONSTRAINTS_it(void);
POLICY_CONSTRAINTS *POLICY_CONSTRAINTS_new(void);
void POLICY_CONSTRAINTS_free(POLICY_CONSTRAINTS *a);
const ASN1_ITEM *POLICY_MAPPING_it(void);
const ASN1_ITEM *POLICY_MAPPINGS_it(void);
POLICY_MAPPING *POLICY_MAPPING_new(void);
void POLICY_MAPPING_free(POLICY_MAPPING *a);

/* One node of a verification policy tree: its policy, whether that came
 * from a critical extension, and its qualifiers. */
typedef struct X509_POLICY_NODE_st X509_POLICY_NODE;
void X509_POLICY_NODE_print(BIO *out, X509_POLICY_NODE *node, int indent);
KRVN_DEFINE_STACK_OF(X509_POLICY_NODE)

/* The policy tree a verification builds over a chain: one level per
 * certificate below the trust anchor, the authority-constrained policy
 * set and the part of it the caller asked for. */
typedef struct X509_POLICY_LEVEL_st X509_POLICY_LEVEL;
int X509_policy_check(X509_POLICY_TREE **ptree, int *pexplicit_policy, KORVANE_STACK_OF(X509) *certs,
                      KORVANE_STACK_OF(ASN1_OBJECT) *policy_oids, unsigned int flags);
void X509_policy_tree_free(X509_POLICY_TREE *tree);
int X509_policy_tree_level_count(const X509_POLICY_TREE *tree);
X509_POLICY_LEVEL *X509_policy_tree_get0_level(const X509_POLICY_TREE *tree, int i);
KORVANE_STACK_OF(X509_POLICY_NODE) *X509_policy_tree_get0_policies(const X509_POLICY_TREE *tree);
KORVANE_STACK_OF(X509_POLICY_NODE) *X509_policy_tree_get0_user_policies(const X509_POLICY_TREE *tree);
int X509_policy_level_node_count(X509_POLICY_LEVEL *level);
X509_POLICY_NODE *X509_policy_level_get0_node(const X509_POLICY_LEVEL *level, int i);
const ASN1_OBJECT *X509_policy_node_get0_policy(const X509_POLICY_NODE *node);
KORVANE_STACK_OF(POLICYQUALINFO) *X509_policy_node_get0_qualifiers(const X509_POLICY_NODE *node);
const X509_POLICY_NODE *X509_policy_node_get0_parent(const X509_POLICY_NODE *node);

/* ---- proxy certificate information ---- */

typedef struct PROXY_POLICY_st {
  ASN1_OBJECT *policyLanguage;
  ASN1_OCTET_STRING *policy;
} PROXY_POLICY;

typedef struct PROXY_CERT_INFO_EXTENSION_st {
  ASN1_INTEGER *pcPathLengthConstraint;
  PROXY_POLICY *proxyPolicy;
} PROXY_CERT_INFO_EXTENSION;

KRVN_DECLARE_V3_ITEM_FUNCS(PROXY_POLICY)
KRVN_DECLARE_V3_ITEM_FUNCS(PROXY_CERT_INFO_EXTENSION)

/* ---- IP addresses as text ---- */

ASN1_OCTET_STRING *a2i_IPADDRESS(const char *ipasc);
ASN1_OCTET_STRING *a2i_IPADDRESS_NC(const char *ipasc);

/* ---- name constraints ---- */

typedef struct GENERAL_SUBTREE_st {
  GENERAL_NAME *base;
  ASN1_INTEGER *minimum;
  ASN1_INTEGER *maximum;
} GENERAL_SUBTREE;

KRVN_DEFINE_STACK_OF(GENERAL_SUBTREE)

typedef struct NAME_CONSTRAINTS_st {
  KORVANE_STACK_OF(GENERAL_SUBTREE) *permittedSubtrees;
  KORVANE_STACK_OF(GENERAL_SUBTREE) *excludedSubtrees;
} NAME_CONSTRAINTS;

const ASN1_ITEM *GENERAL_SUBTREE_it(void);
GENERAL_SUBTREE *GENERAL_SUBTREE_new(void);
void GENERAL_SUBTREE_free(GENERAL_SUBTREE *a);
const ASN1_ITEM *NAME_CONSTRAINTS_it(void);
NAME_CONSTRAINTS *NAME_CONSTRAINTS_new(void);
void NAME_CONSTRAINTS_free(NAME_CONSTRAINTS *a);

void *v2i_NAME_CONSTRAINTS(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                           KORVANE_STACK_OF(CONF_VALUE) *nval);
int i2r_NAME_CONSTRAINTS(const X509V3_EXT_METHOD *method, void *value, BIO *bp, int ind);

/* Verification codes: 0 when every name fits. The subject's alternative
 * names are read from the extension cache, which the caller fills. */
int NAME_CONSTRAINTS_check(X509 *x, NAME_CONSTRAINTS *nc);
/* The common names that look like DNS names, checked as DNS names. */
int NAME_CONSTRAINTS_check_CN(X509 *x, NAME_CONSTRAINTS *nc);

/* ---- the extension cache ---- */

#define EXFLAG_BCONS 0x1
#define EXFLAG_KUSAGE 0x2
#define EXFLAG_XKUSAGE 0x4
#define EXFLAG_NSCERT 0x8
#define EXFLAG_CA 0x10
#define EXFLAG_SI 0x20
#define EXFLAG_V1 0x40
#define EXFLAG_INVALID 0x80
#define EXFLAG_SET 0x100
#define EXFLAG_CRITICAL 0x200
#define EXFLAG_PROXY 0x400
#define EXFLAG_INVALID_POLICY 0x800
#define EXFLAG_FRESHEST 0x1000
#define EXFLAG_SS 0x2000
#define EXFLAG_BCONS_CRITICAL 0x10000
#define EXFLAG_AKID_CRITICAL 0x20000
#define EXFLAG_SKID_CRITICAL 0x40000
#define EXFLAG_SAN_CRITICAL 0x80000
#define EXFLAG_NO_FINGERPRINT 0x100000

#define KU_DIGITAL_SIGNATURE 0x0080
#define KU_NON_REPUDIATION 0x0040
#define KU_KEY_ENCIPHERMENT 0x0020
#define KU_DATA_ENCIPHERMENT 0x0010
#define KU_KEY_AGREEMENT 0x0008
#define KU_KEY_CERT_SIGN 0x0004
#define KU_CRL_SIGN 0x0002
#define KU_ENCIPHER_ONLY 0x0001
#define KU_DECIPHER_ONLY 0x8000

#define NS_SSL_CLIENT 0x80
#define NS_SSL_SERVER 0x40
#define NS_SMIME 0x20
#define NS_OBJSIGN 0x10
#define NS_SSL_CA 0x04
#define NS_SMIME_CA 0x02
#define NS_OBJSIGN_CA 0x01
#define NS_ANY_CA (NS_SSL_CA | NS_SMIME_CA | NS_OBJSIGN_CA)

#define XKU_SSL_SERVER 0x1
#define XKU_SSL_CLIENT 0x2
#define XKU_SMIME 0x4
#define XKU_CODE_SIGN 0x8
#define XKU_SGC 0x10
#define XKU_OCSP_SIGN 0x20
#define XKU_TIMESTAMP 0x40
#define XKU_DVCS 0x80
#define XKU_ANYEKU 0x100

int X509_check_ca(X509 *x);
int X509_supported_extension(X509_EXTENSION *ex);
/* X509_V_OK or the verification code of the mismatch. */
int X509_check_akid(const X509 *issuer, const AUTHORITY_KEYID *akid);
int X509_check_issuer_of(X509 *issuer, X509 *subject);
int X509_set_proxy_flag(X509 *x);
void X509_set_proxy_pathlen(X509 *x, long l);
long X509_get_proxy_pathlen(X509 *x);
uint32_t X509_cached_extension_flags(X509 *x);
uint32_t X509_key_usage_bits(X509 *x);
uint32_t X509_get_extended_key_usage(X509 *x);
const ASN1_OCTET_STRING *X509_get0_subject_key_id(X509 *x);
const ASN1_OCTET_STRING *X509_get0_authority_key_id(X509 *x);
const GENERAL_NAMES *X509_get0_authority_issuer(X509 *x);
const ASN1_INTEGER *X509_get0_authority_serial(X509 *x);
long X509_get_pathlen(X509 *x);

/* ---- purposes ---- */

typedef struct x509_purpose_st {
  int purpose;
  int trust;
  int flags;
  int (*check_purpose)(const struct x509_purpose_st *purpose, const X509 *x, int require_ca);
  char *name;
  char *sname;
  void *usr_data;
} X509_PURPOSE;

KRVN_DEFINE_STACK_OF(X509_PURPOSE)

#define X509_PURPOSE_DYNAMIC 0x1
#define X509_PURPOSE_DYNAMIC_NAME 0x2

#define X509_PURPOSE_SSL_CLIENT 1
#define X509_PURPOSE_SSL_SERVER 2
#define X509_PURPOSE_NS_SSL_SERVER 3
#define X509_PURPOSE_SMIME_SIGN 4
#define X509_PURPOSE_SMIME_ENCRYPT 5
#define X509_PURPOSE_CRL_SIGN 6
#define X509_PURPOSE_ANY 7
#define X509_PURPOSE_OCSP_HELPER 8
#define X509_PURPOSE_TIMESTAMP_SIGN 9
#define X509_PURPOSE_CODE_SIGN 10
#define X509_PURPOSE_MIN 1
#define X509_PURPOSE_MAX 10

/* -1 when the cache cannot be filled or the id is unknown; id -1 only
 * fills the cache. */
int X509_check_purpose_by_id(X509 *x, int id, int require_ca);
int X509_PURPOSE_get_count(void);
X509_PURPOSE *X509_PURPOSE_get0(int idx);
int X509_PURPOSE_get_by_sname(const char *sname);
int X509_PURPOSE_get_by_id(int id);
int X509_PURPOSE_add(int id, int trust, int flags,
                     int (*ck)(const X509_PURPOSE *, const X509 *, int),
                     const char *name, const char *sname, void *arg);
void X509_PURPOSE_cleanup(void);
char *X509_PURPOSE_get0_name(const X509_PURPOSE *xp);
char *X509_PURPOSE_get0_sname(const X509_PURPOSE *xp);
int X509_PURPOSE_get_trust(const X509_PURPOSE *xp);
int X509_PURPOSE_get_id(const X509_PURPOSE *xp);
int X509_PURPOSE_set(int *p, int purpose);

/* ---- host, e-mail and IP address matching ---- */

#define X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT 0x1
#define X509_CHECK_FLAG_NO_WILDCARDS 0x2
#define X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS 0x4
#define X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS 0x8
#define X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS 0x10
#define X509_CHECK_FLAG_NEVER_CHECK_SUBJECT 0x20

/* 1 match, 0 none, -1 internal failure, -2 malformed input. */
int X509_check_host(X509 *x, const char *chk, size_t chklen, unsigned int flags, char **peername);
int X509_check_email(X509 *x, const char *chk, size_t chklen, unsigned int flags);
int X509_check_ip(X509 *x, const unsigned char *chk, size_t chklen, unsigned int flags);
int X509_check_ip_asc(X509 *x, const char *ipasc, unsigned int flags);

KORVANE_STACK_OF(KORVANE_STRING) *X509_get1_email(X509 *x);
KORVANE_STACK_OF(KORVANE_STRING) *X509_get1_ocsp(X509 *x);
KORVANE_STACK_OF(KORVANE_STRING) *X509_REQ_get1_email(X509_REQ *x);
void X509_email_free(KORVANE_STACK_OF(KORVANE_STRING) *sk);

/* ---- text forms of the standard extensions ---- */

GENERAL_NAME *a2i_GENERAL_NAME(GENERAL_NAME *out, const X509V3_EXT_METHOD *method,
                               X509V3_CTX *ctx, int gen_type, const char *value, int is_nc);
GENERAL_NAME *v2i_GENERAL_NAME(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                               CONF_VALUE *cnf);
GENERAL_NAME *v2i_GENERAL_NAME_ex(GENERAL_NAME *out, const X509V3_EXT_METHOD *method,
                                  X509V3_CTX *ctx, CONF_VALUE *cnf, int is_nc);
GENERAL_NAMES *v2i_GENERAL_NAMES(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                 KORVANE_STACK_OF(CONF_VALUE) *nval);
KORVANE_STACK_OF(CONF_VALUE) *i2v_GENERAL_NAME(const X509V3_EXT_METHOD *method,
                                               const GENERAL_NAME *gen,
                                               KORVANE_STACK_OF(CONF_VALUE) *ret);
KORVANE_STACK_OF(CONF_VALUE) *i2v_GENERAL_NAMES(const X509V3_EXT_METHOD *method,
                                                const GENERAL_NAMES *gen,
                                                KORVANE_STACK_OF(CONF_VALUE) *extlist);
/* Pairs named [prefix.]type, "+type" joining the previous entry's RDN. */
int X509V3_NAME_from_section(X509_NAME *nm, const KORVANE_STACK_OF(CONF_VALUE) *dn_sk,
                             unsigned long chtype);

ASN1_BIT_STRING *v2i_ASN1_BIT_STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                     KORVANE_STACK_OF(CONF_VALUE) *nval);

char *i2s_ASN1_IA5STRING(const X509V3_EXT_METHOD *method, const ASN1_IA5STRING *ia5);
ASN1_IA5STRING *s2i_ASN1_IA5STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                   const char *str);
char *i2s_ASN1_UTF8STRING(const X509V3_EXT_METHOD *method, const ASN1_UTF8STRING *utf8);
ASN1_UTF8STRING *s2i_ASN1_UTF8STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                     const char *str);
/* Upper-case hexadecimal pairs separated by colons. */
char *i2s_ASN1_OCTET_STRING(const X509V3_EXT_METHOD *method, const ASN1_OCTET_STRING *oct);
ASN1_OCTET_STRING *s2i_ASN1_OCTET_STRING(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                         const char *str);

KORVANE_STACK_OF(CONF_VALUE) *i2v_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD *method,
                                                        const AUTHORITY_INFO_ACCESS *ainfo,
                                                        KORVANE_STACK_OF(CONF_VALUE) *ret);
AUTHORITY_INFO_ACCESS *v2i_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD *method,
                                                 X509V3_CTX *ctx,
                                                 KORVANE_STACK_OF(CONF_VALUE) *nval);
KORVANE_STACK_OF(CONF_VALUE) *i2v_AUTHORITY_KEYID(const X509V3_EXT_METHOD *method,
                                                  const AUTHORITY_KEYID *akeyid,
                                                  KORVANE_STACK_OF(CONF_VALUE) *extlist);
/* keyid[:always], issuer[:always] or none; reads the context's issuer. */
AUTHORITY_KEYID *v2i_AUTHORITY_KEYID(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                     KORVANE_STACK_OF(CONF_VALUE) *values);
int i2r_issuer_sign_tool(const X509V3_EXT_METHOD *method, const ISSUER_SIGN_TOOL *ist, BIO *out,
                         int indent);
ISSUER_SIGN_TOOL *v2i_issuer_sign_tool(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                       KORVANE_STACK_OF(CONF_VALUE) *nval);
ASN1_INTEGER *s2i_asn1_int(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *value);
int i2r_ISSUED_ON_BEHALF_OF(const X509V3_EXT_METHOD *method, const GENERAL_NAME *gen, BIO *out,
                            int indent);

/* ---- IP address delegation ---- */

#define IANA_AFI_IPV4 1
#define IANA_AFI_IPV6 2

#define IPAddressOrRange_addressPrefix 0
#define IPAddressOrRange_addressRange 1

typedef struct IPAddressRange_st {
  ASN1_BIT_STRING *min, *max;
} IPAddressRange;

typedef struct IPAddressOrRange_st {
  int32_t type;
  union {
    ASN1_BIT_STRING *addressPrefix;
    IPAddressRange *addressRange;
  } u;
} IPAddressOrRange;

KRVN_DEFINE_STACK_OF(IPAddressOrRange)
typedef KORVANE_STACK_OF(IPAddressOrRange) IPAddressOrRanges;

#define IPAddressChoice_inherit 0
#define IPAddressChoice_addressesOrRanges 1

typedef struct IPAddressChoice_st {
  int32_t type;
  union {
    ASN1_NULL *inherit;
    IPAddressOrRanges *addressesOrRanges;
  } u;
} IPAddressChoice;

typedef struct IPAddressFamily_st {
  ASN1_OCTET_STRING *addressFamily;
  IPAddressChoice *ipAddressChoice;
} IPAddressFamily;

KRVN_DEFINE_STACK_OF(IPAddressFamily)
typedef KORVANE_STACK_OF(IPAddressFamily) IPAddrBlocks;

KRVN_DECLARE_V3_ITEM_FUNCS(IPAddressRange)
KRVN_DECLARE_V3_ITEM_FUNCS(IPAddressOrRange)
KRVN_DECLARE_V3_ITEM_FUNCS(IPAddressChoice)
KRVN_DECLARE_V3_ITEM_FUNCS(IPAddressFamily)

unsigned int X509v3_addr_get_afi(const IPAddressFamily *f);
int X509v3_addr_inherits(IPAddrBlocks *addr);
int X509v3_addr_add_inherit(IPAddrBlocks *addr, const unsigned afi, const unsigned *safi);
int X509v3_addr_add_prefix(IPAddrBlocks *addr, const unsigned afi, const unsigned *safi,
                           unsigned char *a, const int prefixlen);
int X509v3_addr_add_range(IPAddrBlocks *addr, const unsigned afi, const unsigned *safi,
                          unsigned char *min, unsigned char *max);
/* The full first and last address of an entry into buffers of at least
 * length bytes: the address length (4 or 16), or 0. */
int X509v3_addr_get_range(IPAddressOrRange *aor, const unsigned afi, unsigned char *min,
                          unsigned char *max, const int length);
int X509v3_addr_is_canonical(IPAddrBlocks *addr);
int X509v3_addr_canonize(IPAddrBlocks *addr);
int X509v3_addr_subset(IPAddrBlocks *a, IPAddrBlocks *b);
/* Checks blocks against the resources of every certificate of chain,
 * leaf first: 1 when each lies within its issuer's. */
int X509v3_addr_validate_resource_set(KORVANE_STACK_OF(X509) *chain, IPAddrBlocks *ext,
                                      int allow_inheritance);
/* The same over a verification context's chain, each finding reported
 * through the context's callback. */
struct x509_store_ctx_st;
int X509v3_addr_validate_path(struct x509_store_ctx_st *ctx);

/* ---- autonomous system identifier delegation ---- */

#define ASIdOrRange_id 0
#define ASIdOrRange_range 1

typedef struct ASRange_st {
  ASN1_INTEGER *min, *max;
} ASRange;

typedef struct ASIdOrRange_st {
  int32_t type;
  union {
    ASN1_INTEGER *id;
    ASRange *range;
  } u;
} ASIdOrRange;

KRVN_DEFINE_STACK_OF(ASIdOrRange)
typedef KORVANE_STACK_OF(ASIdOrRange) ASIdOrRanges;

#define ASIdentifierChoice_inherit 0
#define ASIdentifierChoice_asIdsOrRanges 1

typedef struct ASIdentifierChoice_st {
  int32_t type;
  union {
    ASN1_NULL *inherit;
    ASIdOrRanges *asIdsOrRanges;
  } u;
} ASIdentifierChoice;

typedef struct ASIdentifiers_st {
  ASIdentifierChoice *asnum, *rdi;
} ASIdentifiers;

/* Which choice the operations act on. */
#define V3_ASID_ASNUM 0
#define V3_ASID_RDI 1

KRVN_DECLARE_V3_ITEM_FUNCS(ASRange)
KRVN_DECLARE_V3_ITEM_FUNCS(ASIdOrRange)
KRVN_DECLARE_V3_ITEM_FUNCS(ASIdentifierChoice)
KRVN_DECLARE_V3_ITEM_FUNCS(ASIdentifiers)

int X509v3_asid_add_inherit(ASIdentifiers *asid, int which);
/* Takes min and max (null for a single identifier) on success. */
int X509v3_asid_add_id_or_range(ASIdentifiers *asid, int which, ASN1_INTEGER *min,
                                ASN1_INTEGER *max);
int X509v3_asid_inherits(ASIdentifiers *asid);
int X509v3_asid_is_canonical(ASIdentifiers *asid);
int X509v3_asid_canonize(ASIdentifiers *asid);
int X509v3_asid_subset(ASIdentifiers *a, ASIdentifiers *b);
int X509v3_asid_validate_resource_set(KORVANE_STACK_OF(X509) *chain, ASIdentifiers *ext,
                                      int allow_inheritance);
int X509v3_asid_validate_path(struct x509_store_ctx_st *ctx);

/* ---- distribution points ---- */

#define KRVN_DPN_FULLNAME 0
#define KRVN_DPN_RELATIVENAME 1

typedef struct DIST_POINT_NAME_st {
  int type; /* KRVN_DPN_FULLNAME or KRVN_DPN_RELATIVENAME */
  union {
    GENERAL_NAMES *fullname;
    KORVANE_STACK_OF(X509_NAME_ENTRY) *relativename;
  } name;
  /* Not encoded: the full name a relative name stands for, once completed
   * against the issuer by DIST_POINT_set_dpname. */
  X509_NAME *dpname;
} DIST_POINT_NAME;

typedef struct DIST_POINT_st {
  DIST_POINT_NAME *distpoint;
  ASN1_BIT_STRING *reasons;
  GENERAL_NAMES *CRLissuer;
  int dp_reasons; /* not encoded: the reason bits the extension cache fills */
} DIST_POINT;

KRVN_DEFINE_STACK_OF(DIST_POINT)
typedef KORVANE_STACK_OF(DIST_POINT) CRL_DIST_POINTS;

typedef struct ISSUING_DIST_POINT_st {
  DIST_POINT_NAME *distpoint;
  int onlyuser;
  int onlyCA;
  ASN1_BIT_STRING *onlysomereasons;
  int indirectCRL;
  int onlyattr;
} ISSUING_DIST_POINT;

KRVN_DECLARE_V3_ITEM_FUNCS(DIST_POINT_NAME)
KRVN_DECLARE_V3_ITEM_FUNCS(DIST_POINT)
KRVN_DECLARE_V3_ITEM_FUNCS(CRL_DIST_POINTS)
KRVN_DECLARE_V3_ITEM_FUNCS(ISSUING_DIST_POINT)
DIST_POINT_NAME *DIST_POINT_NAME_dup(const DIST_POINT_NAME *dpn);
/* Completes a relative name against iname into dpn->dpname; a full name or
 * none is left alone. 1, or 0 on failure (dpname then null). */
int DIST_POINT_set_dpname(DIST_POINT_NAME *dpn, const X509_NAME *iname);

/* The long name of the value from the method's table (user data), else its
 * number. */
char *i2s_ASN1_ENUMERATED_TABLE(const X509V3_EXT_METHOD *method, const ASN1_ENUMERATED *e);

/* ---- attribute-certificate extensions ---- */

/* Records of attribute certificates (korvane/x509_acert.h), which targets
 * name. */
typedef struct KRVN_ISSUER_SERIAL_st KRVN_ISSUER_SERIAL;
typedef struct KRVN_OBJECT_DIGEST_INFO_st KRVN_OBJECT_DIGEST_INFO;

typedef struct KRVN_TARGET_CERT_st {
  KRVN_ISSUER_SERIAL *targetCertificate;
  GENERAL_NAME *targetName;
  KRVN_OBJECT_DIGEST_INFO *certDigestInfo;
} KRVN_TARGET_CERT;

#define KRVN_TGT_TARGET_NAME 0
#define KRVN_TGT_TARGET_GROUP 1
#define KRVN_TGT_TARGET_CERT 2

typedef struct KRVN_TARGET_st {
  int type;
  union {
    GENERAL_NAME *targetName;
    GENERAL_NAME *targetGroup;
    KRVN_TARGET_CERT *targetCert;
  } choice;
} KRVN_TARGET;

KRVN_DEFINE_STACK_OF(KRVN_TARGET)
typedef KORVANE_STACK_OF(KRVN_TARGET) KRVN_TARGETS;
KRVN_DEFINE_STACK_OF(KRVN_TARGETS)
typedef KORVANE_STACK_OF(KRVN_TARGETS) KRVN_TARGETING_INFORMATION;
typedef KORVANE_STACK_OF(X509_ATTRIBUTE) KRVN_ATTRIBUTES_SYNTAX;

KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_TARGET)
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_TARGETS)
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_TARGETING_INFORMATION)
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_ATTRIBUTES_SYNTAX)

/* ---- admission syntax ---- */

typedef struct NamingAuthority_st NAMING_AUTHORITY;
typedef struct ProfessionInfo_st PROFESSION_INFO;
typedef struct Admissions_st ADMISSIONS;
typedef struct AdmissionSyntax_st ADMISSION_SYNTAX;
KRVN_DEFINE_STACK_OF(PROFESSION_INFO)
typedef KORVANE_STACK_OF(PROFESSION_INFO) PROFESSION_INFOS;
KRVN_DEFINE_STACK_OF(ADMISSIONS)
KRVN_DEFINE_STACK_OF(ASN1_STRING)

KRVN_DECLARE_V3_ITEM_FUNCS(NAMING_AUTHORITY)
KRVN_DECLARE_V3_ITEM_FUNCS(PROFESSION_INFO)
KRVN_DECLARE_V3_ITEM_FUNCS(ADMISSIONS)
KRVN_DECLARE_V3_ITEM_FUNCS(ADMISSION_SYNTAX)

const ASN1_OBJECT *NAMING_AUTHORITY_get0_authorityId(const NAMING_AUTHORITY *n);
const ASN1_IA5STRING *NAMING_AUTHORITY_get0_authorityURL(const NAMING_AUTHORITY *n);
const ASN1_STRING *NAMING_AUTHORITY_get0_authorityText(const NAMING_AUTHORITY *n);
void NAMING_AUTHORITY_set0_authorityId(NAMING_AUTHORITY *n, ASN1_OBJECT *namingAuthorityId);
void NAMING_AUTHORITY_set0_authorityURL(NAMING_AUTHORITY *n, ASN1_IA5STRING *namingAuthorityUrl);
void NAMING_AUTHORITY_set0_authorityText(NAMING_AUTHORITY *n, ASN1_STRING *namingAuthorityText);
const GENERAL_NAME *ADMISSION_SYNTAX_get0_admissionAuthority(const ADMISSION_SYNTAX *as);
void ADMISSION_SYNTAX_set0_admissionAuthority(ADMISSION_SYNTAX *as, GENERAL_NAME *aa);
const KORVANE_STACK_OF(ADMISSIONS) *ADMISSION_SYNTAX_get0_contentsOfAdmissions(const ADMISSION_SYNTAX *as);
void ADMISSION_SYNTAX_set0_contentsOfAdmissions(ADMISSION_SYNTAX *as, KORVANE_STACK_OF(ADMISSIONS) *a);
const GENERAL_NAME *ADMISSIONS_get0_admissionAuthority(const ADMISSIONS *a);
void ADMISSIONS_set0_admissionAuthority(ADMISSIONS *a, GENERAL_NAME *aa);
const NAMING_AUTHORITY *ADMISSIONS_get0_namingAuthority(const ADMISSIONS *a);
void ADMISSIONS_set0_namingAuthority(ADMISSIONS *a, NAMING_AUTHORITY *na);
const PROFESSION_INFOS *ADMISSIONS_get0_professionInfos(const ADMISSIONS *a);
void ADMISSIONS_set0_professionInfos(ADMISSIONS *a, PROFESSION_INFOS *pi);
const ASN1_OCTET_STRING *PROFESSION_INFO_get0_addProfessionInfo(const PROFESSION_INFO *pi);
void PROFESSION_INFO_set0_addProfessionInfo(PROFESSION_INFO *pi, ASN1_OCTET_STRING *aos);
const NAMING_AUTHORITY *PROFESSION_INFO_get0_namingAuthority(const PROFESSION_INFO *pi);
void PROFESSION_INFO_set0_namingAuthority(PROFESSION_INFO *pi, NAMING_AUTHORITY *na);
const KORVANE_STACK_OF(ASN1_STRING) *PROFESSION_INFO_get0_professionItems(const PROFESSION_INFO *pi);
void PROFESSION_INFO_set0_professionItems(PROFESSION_INFO *pi, KORVANE_STACK_OF(ASN1_STRING) *as);
const KORVANE_STACK_OF(ASN1_OBJECT) *PROFESSION_INFO_get0_professionOIDs(const PROFESSION_INFO *pi);
void PROFESSION_INFO_set0_professionOIDs(PROFESSION_INFO *pi, KORVANE_STACK_OF(ASN1_OBJECT) *po);
const ASN1_PRINTABLESTRING *PROFESSION_INFO_get0_registrationNumber(const PROFESSION_INFO *pi);
void PROFESSION_INFO_set0_registrationNumber(PROFESSION_INFO *pi, ASN1_PRINTABLESTRING *rn);
int i2r_ADMISSION_SYNTAX(const X509V3_EXT_METHOD *method, const ADMISSION_SYNTAX *admission, BIO *out,
                         int indent);


/* ---- the IETF attribute syntax of attribute certificates ---- */

/* The kinds of value; every value of one syntax has the same kind. */
#define KRVN_IETF_ATTR_OCTETS 0
#define KRVN_IETF_ATTR_OID 1
#define KRVN_IETF_ATTR_STRING 2

typedef struct KRVN_IETF_ATTR_SYNTAX_VALUE_st KRVN_IETF_ATTR_SYNTAX_VALUE;
typedef struct KRVN_IETF_ATTR_SYNTAX_st KRVN_IETF_ATTR_SYNTAX;
KRVN_DEFINE_STACK_OF(KRVN_IETF_ATTR_SYNTAX_VALUE)

const ASN1_ITEM *KRVN_IETF_ATTR_SYNTAX_VALUE_it(void);
KRVN_IETF_ATTR_SYNTAX_VALUE *KRVN_IETF_ATTR_SYNTAX_VALUE_new(void);
void KRVN_IETF_ATTR_SYNTAX_VALUE_free(KRVN_IETF_ATTR_SYNTAX_VALUE *a);
/* Decoding refuses values of mixed kinds. */
KRVN_DECLARE_V3_ITEM_FUNCS(KRVN_IETF_ATTR_SYNTAX)

const GENERAL_NAMES *KRVN_IETF_ATTR_SYNTAX_get0_policyAuthority(const KRVN_IETF_ATTR_SYNTAX *a);
void KRVN_IETF_ATTR_SYNTAX_set0_policyAuthority(KRVN_IETF_ATTR_SYNTAX *a, GENERAL_NAMES *names);
int KRVN_IETF_ATTR_SYNTAX_get_value_num(const KRVN_IETF_ATTR_SYNTAX *a);
/* The value at ind (borrowed), its kind in *type when type is given. */
void *KRVN_IETF_ATTR_SYNTAX_get0_value(const KRVN_IETF_ATTR_SYNTAX *a, int ind, int *type);
/* Takes data on success only. */
int KRVN_IETF_ATTR_SYNTAX_add1_value(KRVN_IETF_ATTR_SYNTAX *a, int type, void *data);
int KRVN_IETF_ATTR_SYNTAX_print(BIO *bp, KRVN_IETF_ATTR_SYNTAX *a, int indent);

#ifdef __cplusplus
}
#endif

#endif
