/* Algorithm identifiers and the small record types used around
 * certificates and keys: digest-info containers, signed public keys and
 * challenges, validity periods and certificate sequences; distinguished
 * names. */
#ifndef KORVANE_X509_H
#define KORVANE_X509_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/asn1t.h"
#include "korvane/stack.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Types whose own modules define them. */
typedef struct x509_st X509;
typedef struct X509_pubkey_st X509_PUBKEY;
KRVN_DEFINE_STACK_OF(X509)

/* ---- distinguished names ----
 *
 * A name is a flat list of entries in name order; entries with the same
 * RDN number form one multi-valued RDN. A decoded name re-encodes its own
 * bytes until it is changed. */

typedef struct X509_name_entry_st X509_NAME_ENTRY;
typedef struct X509_name_st X509_NAME;
KRVN_DEFINE_STACK_OF(X509_NAME_ENTRY)
KRVN_DEFINE_STACK_OF(X509_NAME)

const ASN1_ITEM *X509_NAME_ENTRY_it(void);
X509_NAME_ENTRY *X509_NAME_ENTRY_new(void);
void X509_NAME_ENTRY_free(X509_NAME_ENTRY *a);
X509_NAME_ENTRY *d2i_X509_NAME_ENTRY(X509_NAME_ENTRY **a, const unsigned char **in, long len);
int i2d_X509_NAME_ENTRY(const X509_NAME_ENTRY *a, unsigned char **out);
X509_NAME_ENTRY *X509_NAME_ENTRY_dup(const X509_NAME_ENTRY *a);

const ASN1_ITEM *X509_NAME_it(void);
X509_NAME *X509_NAME_new(void);
void X509_NAME_free(X509_NAME *a);
/* At most 1 MiB of the input is read as one name. */
X509_NAME *d2i_X509_NAME(X509_NAME **a, const unsigned char **in, long len);
int i2d_X509_NAME(const X509_NAME *a, unsigned char **out);
X509_NAME *X509_NAME_dup(const X509_NAME *a);

/* Borrowed pointers to the name's DER after bringing it up to date; either
 * out-pointer may be null. 1, or 0 when the name cannot be encoded. */
int X509_NAME_get0_der(const X509_NAME *nm, const unsigned char **pder, size_t *pderlen);
/* Replaces *xn by a copy of name; 1, or 0 with *xn unchanged. */
int X509_NAME_set_copy(X509_NAME **xn, const X509_NAME *name);

int X509_NAME_count_entries(const X509_NAME *name);
X509_NAME_ENTRY *X509_NAME_entry_at(const X509_NAME *name, int loc);
/* The index of the first matching entry after lastpos, -1 when there is
 * none; the NID form answers -2 for a NID without an object. */
int X509_NAME_find_entry_by_object(const X509_NAME *name, const ASN1_OBJECT *obj, int lastpos);
int X509_NAME_find_entry_by_nid(const X509_NAME *name, int nid, int lastpos);
/* The raw value bytes of the first matching entry, cut to len - 1 and
 * terminated: the count copied; with a null buf the value's length; -1
 * when there is no such entry. */
int X509_NAME_get_text_by_object(const X509_NAME *name, const ASN1_OBJECT *obj, char *buf,
                                 int len);
int X509_NAME_get_text_by_nid(const X509_NAME *name, int nid, char *buf, int len);

/* Inserts a copy of ne before loc (out of range: appends). set -1 joins the
 * RDN before loc, 0 starts a new RDN, a positive set joins the RDN at loc
 * (appending: a new RDN). */
int X509_NAME_add_entry(X509_NAME *name, const X509_NAME_ENTRY *ne, int loc, int set);
int X509_NAME_add_entry_by_OBJ(X509_NAME *name, const ASN1_OBJECT *obj, int type,
                               const unsigned char *bytes, int len, int loc, int set);
int X509_NAME_add_entry_by_NID(X509_NAME *name, int nid, int type, const unsigned char *bytes,
                               int len, int loc, int set);
int X509_NAME_add_entry_by_txt(X509_NAME *name, const char *field, int type,
                               const unsigned char *bytes, int len, int loc, int set);
/* The removed entry, now the caller's; null when loc is out of range. */
X509_NAME_ENTRY *X509_NAME_delete_entry(X509_NAME *name, int loc);

/* Fill *ne when it holds an entry, else make one (stored in *ne when ne
 * is given). type: a multi-byte input form (MBSTRING_*), a string type, -1
 * to keep the value's type or -2 to choose a printable type; len -1 for a
 * zero-terminated text. */
X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_OBJ(X509_NAME_ENTRY **ne, const ASN1_OBJECT *obj,
                                               int type, const unsigned char *bytes, int len);
X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_NID(X509_NAME_ENTRY **ne, int nid, int type,
                                               const unsigned char *bytes, int len);
X509_NAME_ENTRY *X509_NAME_ENTRY_create_by_txt(X509_NAME_ENTRY **ne, const char *field,
                                               int type, const unsigned char *bytes, int len);
int X509_NAME_ENTRY_set_object(X509_NAME_ENTRY *ne, const ASN1_OBJECT *obj);
int X509_NAME_ENTRY_set_data(X509_NAME_ENTRY *ne, int type, const unsigned char *bytes,
                             int len);
ASN1_OBJECT *X509_NAME_ENTRY_get0_object(const X509_NAME_ENTRY *ne);
ASN1_STRING *X509_NAME_ENTRY_get0_value(const X509_NAME_ENTRY *ne);
/* The number of the RDN the entry belongs to. */
int X509_NAME_ENTRY_set_number(const X509_NAME_ENTRY *ne);

/* The slash-separated form ("/C=DE/O=Acme/CN=a\\/b"), into buf (entries
 * that do not fit are left out whole) or, with a null buf, into a new
 * text the caller frees. Null on failure and for a caller's buffer of
 * size 0 or less. */
char *X509_NAME_oneline(const X509_NAME *a, char *buf, int size);
/* The one-line form with ", " between its entries; obase is ignored. */
int X509_NAME_print(BIO *bp, const X509_NAME *name, int obase);
/* flags XN_FLAG_COMPAT prints as X509_NAME_print (1 or 0); other flags
 * give the characters written, or -1. */
int X509_NAME_print_ex(BIO *out, const X509_NAME *nm, int indent, unsigned long flags);

/* ---- algorithm identifiers ---- */

typedef struct X509_algor_st {
  ASN1_OBJECT *algorithm;
  ASN1_TYPE *parameter;
} X509_ALGOR;

KRVN_DEFINE_STACK_OF(X509_ALGOR)
typedef KORVANE_STACK_OF(X509_ALGOR) X509_ALGORS;

const ASN1_ITEM *X509_ALGOR_it(void);
X509_ALGOR *X509_ALGOR_new(void);
void X509_ALGOR_free(X509_ALGOR *a);
X509_ALGOR *d2i_X509_ALGOR(X509_ALGOR **a, const unsigned char **in, long len);
int i2d_X509_ALGOR(const X509_ALGOR *a, unsigned char **out);
X509_ALGOR *X509_ALGOR_dup(const X509_ALGOR *a);
void X509_ALGOR_set_md(X509_ALGOR *alg, const EVP_MD *md);

const ASN1_ITEM *X509_ALGORS_it(void);
X509_ALGORS *d2i_X509_ALGORS(X509_ALGORS **a, const unsigned char **in, long len);
int i2d_X509_ALGORS(const X509_ALGORS *a, unsigned char **out);

/* ptype -1: no parameter; 0: the parameter is left as it is; any other
 * type: an ANY of that type holding pval. Takes ownership of aobj and
 * pval. */
int X509_ALGOR_set0(X509_ALGOR *alg, ASN1_OBJECT *aobj, int ptype, void *pval);
/* *pptype is -1 for an identifier without parameter. */
void X509_ALGOR_get0(const ASN1_OBJECT **paobj, int *pptype, const void **ppval,
                     const X509_ALGOR *alg);
int X509_ALGOR_cmp(const X509_ALGOR *a, const X509_ALGOR *b);
int X509_ALGOR_copy(X509_ALGOR *dest, const X509_ALGOR *src);

/* ---- public-key info (SubjectPublicKeyInfo) ----
 *
 * The record keeps the algorithm identifier and the key bits as they were
 * read, and the key decoded from them when some key method understood it.
 * A key no method understands still decodes: X509_PUBKEY_get0 then answers
 * NULL with "decode error". */

const ASN1_ITEM *X509_PUBKEY_it(void);
X509_PUBKEY *X509_PUBKEY_new(void);
X509_PUBKEY *X509_PUBKEY_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq);
void X509_PUBKEY_free(X509_PUBKEY *a);
X509_PUBKEY *d2i_X509_PUBKEY(X509_PUBKEY **a, const unsigned char **in, long len);
int i2d_X509_PUBKEY(const X509_PUBKEY *a, unsigned char **out);
/* A deep copy: the decoded key, the library context and property string too. */
X509_PUBKEY *X509_PUBKEY_dup(const X509_PUBKEY *a);

/* Replaces *slot by a record built from pkey, which it then holds with a
 * reference of its own; on failure *slot is left as it was. */
int X509_PUBKEY_set(X509_PUBKEY **slot, EVP_PKEY *pkey);
EVP_PKEY *X509_PUBKEY_get0(const X509_PUBKEY *key);
/* The decoded key with a new reference. */
EVP_PKEY *X509_PUBKEY_get(const X509_PUBKEY *key);
/* Takes aobj and pval as X509_ALGOR_set0 does; a non-null penc (taken
 * over) becomes the key bits with no unused bits. */
int X509_PUBKEY_set0_parts(X509_PUBKEY *pub, ASN1_OBJECT *aobj, int ptype, void *pval,
                           unsigned char *penc, int penclen);
void X509_PUBKEY_set0_key_bytes(X509_PUBKEY *pub, unsigned char *penc, int penclen);
/* Every out-pointer may be NULL; each given one is written. */
int X509_PUBKEY_get0_parts(ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, X509_ALGOR **pa,
                           const X509_PUBKEY *pub);
/* 1 equal, 0 different, -2 when it cannot be told (a key that was not
 * decoded). */
int X509_PUBKEY_equal(const X509_PUBKEY *a, const X509_PUBKEY *b);

/* A whole key as SubjectPublicKeyInfo: the DER length, -1 on failure, 0 for
 * a NULL key. */
int i2d_PublicKeyInfo(const EVP_PKEY *pkey, unsigned char **out);
EVP_PKEY *d2i_PublicKeyInfo_ex(EVP_PKEY **pkey, const unsigned char **in, long len, KRVN_LIB_CTX *libctx,
                               const char *propq);
EVP_PKEY *d2i_PublicKeyInfo(EVP_PKEY **pkey, const unsigned char **in, long len);

/* Typed keys as SubjectPublicKeyInfo. */
int i2d_RSA_PUBKEY(const RSA *a, unsigned char **out);
RSA *d2i_RSA_PUBKEY(RSA **a, const unsigned char **in, long len);
int i2d_DSA_PUBKEY(const DSA *a, unsigned char **out);
DSA *d2i_DSA_PUBKEY(DSA **a, const unsigned char **in, long len);
int i2d_EC_PUBKEY(const EC_KEY *a, unsigned char **out);
EC_KEY *d2i_EC_PUBKEY(EC_KEY **a, const unsigned char **in, long len);

/* ---- extensions ---- */

typedef struct X509_extension_st X509_EXTENSION;
KRVN_DEFINE_STACK_OF(X509_EXTENSION)
typedef KORVANE_STACK_OF(X509_EXTENSION) X509_EXTENSIONS;

const ASN1_ITEM *X509_EXTENSION_it(void);
X509_EXTENSION *X509_EXTENSION_new(void);
void X509_EXTENSION_free(X509_EXTENSION *a);
X509_EXTENSION *d2i_X509_EXTENSION(X509_EXTENSION **a, const unsigned char **in, long len);
int i2d_X509_EXTENSION(const X509_EXTENSION *a, unsigned char **out);
X509_EXTENSION *X509_EXTENSION_dup(const X509_EXTENSION *a);

const ASN1_ITEM *X509_EXTENSIONS_it(void);
X509_EXTENSIONS *d2i_X509_EXTENSIONS(X509_EXTENSIONS **a, const unsigned char **in, long len);
int i2d_X509_EXTENSIONS(const X509_EXTENSIONS *a, unsigned char **out);

int X509_EXTENSION_is_critical(const X509_EXTENSION *ex);
int X509_EXTENSION_set_critical(X509_EXTENSION *ex, int crit);
ASN1_OBJECT *X509_EXTENSION_get0_oid(const X509_EXTENSION *ex);
int X509_EXTENSION_set1_oid(X509_EXTENSION *ex, const ASN1_OBJECT *obj);
ASN1_OCTET_STRING *X509_EXTENSION_get0_value(const X509_EXTENSION *ex);
int X509_EXTENSION_set1_value(X509_EXTENSION *ex, const ASN1_OCTET_STRING *data);
/* Fills *ex when the caller gives one, else a new extension (stored in
 * *ex when ex is given). NULL on failure. */
X509_EXTENSION *X509_EXTENSION_create_by_OBJ(X509_EXTENSION **ex, const ASN1_OBJECT *obj, int crit,
                                             const ASN1_OCTET_STRING *data);
X509_EXTENSION *X509_EXTENSION_create_by_NID(X509_EXTENSION **ex, int nid, int crit,
                                             const ASN1_OCTET_STRING *data);

/* Lists of extensions; a NULL list reads as an empty one. The find calls
 * search after lastpos (from the start when it is negative) and answer -1
 * when nothing matches; by NID, -2 for a NID without object. */
int X509v3_count_exts(const X509_EXTENSIONS *x);
int X509v3_find_ext_by_object(const X509_EXTENSIONS *x, const ASN1_OBJECT *obj, int lastpos);
int X509v3_find_ext_by_nid(const X509_EXTENSIONS *x, int nid, int lastpos);
int X509v3_find_ext_by_critical(const X509_EXTENSIONS *x, int crit, int lastpos);
X509_EXTENSION *X509v3_ext_at(const X509_EXTENSIONS *x, int loc);
/* The caller owns what is removed. */
X509_EXTENSION *X509v3_remove_ext_at(X509_EXTENSIONS *x, int loc);
/* Inserts a copy of ex at loc (out of range: at the end), creating the
 * list when *x is NULL. The list, or NULL. */
X509_EXTENSIONS *X509v3_add_ext(X509_EXTENSIONS **x, X509_EXTENSION *ex, int loc);
/* Each extension of exts replaces every one of *target with its OID. */
X509_EXTENSIONS *X509v3_add_extensions(X509_EXTENSIONS **target, const X509_EXTENSIONS *exts);

/* ---- certificates ----
 *
 * A decoded certificate re-encodes the bytes of its body as they were
 * read until a setter changes a field (or the body is re-encoded on
 * purpose, as before signing), so its signature stays valid. */

typedef struct x509_cinf_st X509_CINF;
typedef struct x509_cert_aux_st X509_CERT_AUX;
KRVN_DEFINE_STACK_OF(ASN1_OBJECT)
/* Lists of texts in messages (free text, status strings, profiles). */
KRVN_DEFINE_STACK_OF(ASN1_UTF8STRING)

const ASN1_ITEM *X509_it(void);
X509 *X509_new(void);
X509 *X509_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq);
/* Drops one reference. */
void X509_free(X509 *a);
X509 *d2i_X509(X509 **a, const unsigned char **in, long len);
int i2d_X509(const X509 *a, unsigned char **out);
/* Keeps the library context and a copy of the property string. */
X509 *X509_dup(const X509 *a);

const ASN1_ITEM *X509_CINF_it(void);
X509_CINF *X509_CINF_new(void);
void X509_CINF_free(X509_CINF *a);
X509_CINF *d2i_X509_CINF(X509_CINF **a, const unsigned char **in, long len);
int i2d_X509_CINF(const X509_CINF *a, unsigned char **out);

const ASN1_ITEM *X509_CERT_AUX_it(void);
X509_CERT_AUX *X509_CERT_AUX_new(void);
void X509_CERT_AUX_free(X509_CERT_AUX *a);
X509_CERT_AUX *d2i_X509_CERT_AUX(X509_CERT_AUX **a, const unsigned char **in, long len);
int i2d_X509_CERT_AUX(const X509_CERT_AUX *a, unsigned char **out);

/* The certificate followed by its trust data, when it has any. */
X509 *d2i_X509_AUX(X509 **a, const unsigned char **in, long len);
int i2d_X509_AUX(const X509 *a, unsigned char **out);
/* The body encoded afresh from its fields. */
int i2d_re_X509_tbs(X509 *x, unsigned char **out);

int X509_set_ex_data(X509 *x, int idx, void *arg);
void *X509_get_ex_data(const X509 *x, int idx);

/* Either out-pointer may be NULL. */
void X509_get0_signature(const ASN1_BIT_STRING **psig, const X509_ALGOR **palg, const X509 *x);
int X509_get_signature_nid(const X509 *x);
/* Takes id; the identifier signature checks of SM2 keys use. */
void X509_set0_distinguishing_id(X509 *x, ASN1_OCTET_STRING *id);
ASN1_OCTET_STRING *X509_get0_distinguishing_id(X509 *x);

/* Trust data. len -1: a zero-terminated text. A NULL value removes the
 * field. */
int X509_alias_set1(X509 *x, const unsigned char *name, int len);
int X509_keyid_set1(X509 *x, const unsigned char *id, int len);
unsigned char *X509_alias_get0(X509 *x, int *len);
unsigned char *X509_keyid_get0(X509 *x, int *len);
/* A copy of obj joins the list; a NULL obj only makes sure the trust list
 * exists. */
int X509_add1_trust_object(X509 *x, const ASN1_OBJECT *obj);
int X509_add1_reject_object(X509 *x, const ASN1_OBJECT *obj);
void X509_trust_clear(X509 *x);
void X509_reject_clear(X509 *x);
KORVANE_STACK_OF(ASN1_OBJECT) *X509_get0_trust_objects(X509 *x);
KORVANE_STACK_OF(ASN1_OBJECT) *X509_get0_reject_objects(X509 *x);
int X509_has_aux(const X509 *x);

#define EVP_PK_RSA 0x0001
#define EVP_PK_DSA 0x0002
#define EVP_PK_DH 0x0004
#define EVP_PK_EC 0x0008
#define EVP_PKT_SIGN 0x0010
#define EVP_PKT_ENC 0x0020
#define EVP_PKT_EXCH 0x0040
#define EVP_PKS_RSA 0x0100
#define EVP_PKS_DSA 0x0200
#define EVP_PKS_EC 0x0400
/* The key's kinds (EVP_PK_*, EVP_PKT_*) and the signature's (EVP_PKS_*);
 * pkey NULL: the certificate's own key. */
int X509_certificate_type(const X509 *x, const EVP_PKEY *pkey);

/* 1 when the count after taking the reference is above 1. */
int X509_add_ref(X509 *x);

long X509_get_version(const X509 *x);
/* version is the encoded value: 0 for version 1, 2 for version 3. */
int X509_set_version(X509 *x, long version);
int X509_set_serial_number(X509 *x, ASN1_INTEGER *serial);
int X509_set_issuer_name(X509 *x, const X509_NAME *name);
int X509_set_subject_name(X509 *x, const X509_NAME *name);
const ASN1_TIME *X509_get0_notBefore(const X509 *x);
const ASN1_TIME *X509_get0_notAfter(const X509 *x);
ASN1_TIME *X509_getm_notBefore(const X509 *x);
ASN1_TIME *X509_getm_notAfter(const X509 *x);
/* A copy of tm replaces the time; a NULL tm fails. */
int X509_set1_notBefore(X509 *x, const ASN1_TIME *tm);
int X509_set1_notAfter(X509 *x, const ASN1_TIME *tm);
int X509_set_public_key(X509 *x, EVP_PKEY *pkey);
X509_PUBKEY *X509_get0_public_key_info(const X509 *x);
ASN1_BIT_STRING *X509_get0_pubkey_bits(const X509 *x);
const X509_EXTENSIONS *X509_get0_extensions(const X509 *x);
void X509_get0_uids(const X509 *x, const ASN1_BIT_STRING **piuid, const ASN1_BIT_STRING **psuid);
const X509_ALGOR *X509_get0_tbs_sigalg(const X509 *x);
int X509_get_signature_type(const X509 *x);

/* Signature information: which digest and key kind sign the certificate,
 * its security bits and whether TLS may use it. */
#define X509_SIG_INFO_VALID 0x1
#define X509_SIG_INFO_TC 0x2
int X509_get_signature_info(X509 *x, int *mdnid, int *pknid, int *secbits, uint32_t *flags);
int X509_SIG_INFO_get(const X509_SIG_INFO *siginf, int *mdnid, int *pknid, int *secbits,
                      uint32_t *flags);
void X509_sig_info_assign(X509_SIG_INFO *siginf, int mdnid, int pknid, int secbits, uint32_t flags);

/* The certificate body's extensions; every change marks the body for
 * encoding afresh. */
int X509_count_exts(const X509 *x);
int X509_find_ext_by_nid(const X509 *x, int nid, int lastpos);
int X509_find_ext_by_object(const X509 *x, const ASN1_OBJECT *obj, int lastpos);
int X509_find_ext_by_critical(const X509 *x, int crit, int lastpos);
X509_EXTENSION *X509_ext_at(const X509 *x, int loc);
/* The caller owns what is removed. */
X509_EXTENSION *X509_remove_ext_at(X509 *x, int loc);
/* Inserts a copy of ex. */
int X509_add_ext(X509 *x, X509_EXTENSION *ex, int loc);
void *X509_get_ext_decoded(const X509 *x, int nid, int *crit, int *idx);
int X509_add1_ext_i2d(X509 *x, int nid, void *value, int crit, unsigned long flags);

/* ---- certificate revocation lists ----
 *
 * A decoded list re-encodes the bytes of its body as they were read until
 * a setter or an extension change marks it; decoding derives the
 * fingerprint, the list number, the delta base and each entry's reason.
 * Look-ups go through the list's method, taken from the default when the
 * list was made. */

typedef struct X509_crl_info_st X509_CRL_INFO;
typedef struct x509_revoked_st X509_REVOKED;
typedef struct x509_crl_method_st X509_CRL_METHOD;
KRVN_DEFINE_STACK_OF(X509_REVOKED)
KRVN_DEFINE_STACK_OF(X509_CRL)

const ASN1_ITEM *X509_REVOKED_it(void);
X509_REVOKED *X509_REVOKED_new(void);
void X509_REVOKED_free(X509_REVOKED *a);
X509_REVOKED *d2i_X509_REVOKED(X509_REVOKED **a, const unsigned char **in, long len);
int i2d_X509_REVOKED(const X509_REVOKED *a, unsigned char **out);
X509_REVOKED *X509_REVOKED_dup(const X509_REVOKED *a);

const ASN1_ITEM *X509_CRL_INFO_it(void);
X509_CRL_INFO *X509_CRL_INFO_new(void);
void X509_CRL_INFO_free(X509_CRL_INFO *a);
X509_CRL_INFO *d2i_X509_CRL_INFO(X509_CRL_INFO **a, const unsigned char **in, long len);
int i2d_X509_CRL_INFO(const X509_CRL_INFO *a, unsigned char **out);

const ASN1_ITEM *X509_CRL_it(void);
X509_CRL *X509_CRL_new(void);
X509_CRL *X509_CRL_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq);
/* Drops one reference. */
void X509_CRL_free(X509_CRL *a);
X509_CRL *d2i_X509_CRL(X509_CRL **a, const unsigned char **in, long len);
int i2d_X509_CRL(const X509_CRL *a, unsigned char **out);
/* Keeps the library context and a copy of the property string. */
X509_CRL *X509_CRL_dup(const X509_CRL *a);
/* 1 when the count after taking the reference is above 1. */
int X509_CRL_add_ref(X509_CRL *crl);

/* The method's signature check: 1 valid, 0 invalid or not checked. */
int X509_CRL_verify(X509_CRL *crl, EVP_PKEY *pkey);
/* 0 not listed, 1 revoked, 2 listed as removed from the list; *ret (when
 * given) is the entry found, borrowed. */
int X509_CRL_get0_by_serial(X509_CRL *crl, X509_REVOKED **ret, const ASN1_INTEGER *serial);
int X509_CRL_get0_by_cert(X509_CRL *crl, X509_REVOKED **ret, X509 *x);
/* Takes rev; the entries are sorted again at the next look-up. */
int X509_CRL_add0_revoked(X509_CRL *crl, X509_REVOKED *rev);
int X509_CRL_sort(X509_CRL *crl);

int X509_CRL_set_version(X509_CRL *crl, long version);
int X509_CRL_set_issuer_name(X509_CRL *crl, const X509_NAME *name);
/* A copy of tm replaces the time; a NULL tm fails. */
int X509_CRL_set1_lastUpdate(X509_CRL *crl, const ASN1_TIME *tm);
int X509_CRL_set1_nextUpdate(X509_CRL *crl, const ASN1_TIME *tm);
/* 0 when the version is absent. */
long X509_CRL_get_version(const X509_CRL *crl);
const ASN1_TIME *X509_CRL_get0_lastUpdate(const X509_CRL *crl);
const ASN1_TIME *X509_CRL_get0_nextUpdate(const X509_CRL *crl);
ASN1_TIME *X509_CRL_get_lastUpdate(X509_CRL *crl);
ASN1_TIME *X509_CRL_get_nextUpdate(X509_CRL *crl);
X509_NAME *X509_CRL_get_issuer(const X509_CRL *crl);
const X509_EXTENSIONS *X509_CRL_get0_extensions(const X509_CRL *crl);
KORVANE_STACK_OF(X509_REVOKED) *X509_CRL_get_revoked(X509_CRL *crl);
/* Either out-pointer may be NULL. */
void X509_CRL_get0_signature(const X509_CRL *crl, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg);
int X509_CRL_get_signature_nid(const X509_CRL *crl);
/* The body encoded afresh from its fields. */
int i2d_re_X509_CRL_tbs(X509_CRL *crl, unsigned char **out);

const ASN1_INTEGER *X509_REVOKED_get0_serialNumber(const X509_REVOKED *rev);
int X509_REVOKED_set_serialNumber(X509_REVOKED *rev, ASN1_INTEGER *serial);
const ASN1_TIME *X509_REVOKED_get0_revocationDate(const X509_REVOKED *rev);
int X509_REVOKED_set_revocationDate(X509_REVOKED *rev, ASN1_TIME *tm);
const X509_EXTENSIONS *X509_REVOKED_get0_extensions(const X509_REVOKED *rev);

/* The body's extensions (a change marks the body for encoding afresh) and
 * an entry's. */
int X509_CRL_count_exts(const X509_CRL *crl);
int X509_CRL_find_ext_by_nid(const X509_CRL *crl, int nid, int lastpos);
int X509_CRL_find_ext_by_object(const X509_CRL *crl, const ASN1_OBJECT *obj, int lastpos);
int X509_CRL_find_ext_by_critical(const X509_CRL *crl, int crit, int lastpos);
X509_EXTENSION *X509_CRL_ext_at(const X509_CRL *crl, int loc);
/* The caller owns what is removed. */
X509_EXTENSION *X509_CRL_remove_ext_at(X509_CRL *crl, int loc);
/* Inserts a copy of ex. */
int X509_CRL_add_ext(X509_CRL *crl, X509_EXTENSION *ex, int loc);
int X509_REVOKED_count_exts(const X509_REVOKED *rev);
int X509_REVOKED_find_ext_by_nid(const X509_REVOKED *rev, int nid, int lastpos);
int X509_REVOKED_find_ext_by_object(const X509_REVOKED *rev, const ASN1_OBJECT *obj, int lastpos);
int X509_REVOKED_find_ext_by_critical(const X509_REVOKED *rev, int crit, int lastpos);
X509_EXTENSION *X509_REVOKED_ext_at(const X509_REVOKED *rev, int loc);
X509_EXTENSION *X509_REVOKED_remove_ext_at(X509_REVOKED *rev, int loc);
int X509_REVOKED_add_ext(X509_REVOKED *rev, X509_EXTENSION *ex, int loc);
void *X509_CRL_get_ext_decoded(const X509_CRL *crl, int nid, int *crit, int *idx);
int X509_CRL_add1_ext_i2d(X509_CRL *crl, int nid, void *value, int crit, unsigned long flags);
void *X509_REVOKED_get_ext_decoded(const X509_REVOKED *rev, int nid, int *crit, int *idx);
int X509_REVOKED_add1_ext_i2d(X509_REVOKED *rev, int nid, void *value, int crit, unsigned long flags);

/* Methods of the caller's own: an allocated record, released by
 * X509_CRL_METHOD_free. NULL as the default restores the built-in one. */
X509_CRL_METHOD *X509_CRL_METHOD_new(int (*crl_init)(X509_CRL *crl), int (*crl_free)(X509_CRL *crl),
                                     int (*crl_lookup)(X509_CRL *crl, X509_REVOKED **ret,
                                                       const ASN1_INTEGER *serial, const X509_NAME *issuer),
                                     int (*crl_verify)(X509_CRL *crl, EVP_PKEY *pk));
void X509_CRL_METHOD_free(X509_CRL_METHOD *m);
void X509_CRL_set_default_method(const X509_CRL_METHOD *m);
void X509_CRL_set_meth_data(X509_CRL *crl, void *data);
void *X509_CRL_get_meth_data(X509_CRL *crl);

/* Signing marks the body for encoding afresh; the signature length, 0 on
 * failure. */
int X509_CRL_sign(X509_CRL *crl, EVP_PKEY *pkey, const EVP_MD *md);
int X509_CRL_sign_ctx(X509_CRL *crl, EVP_MD_CTX *ctx);
/* A delta CRL holding what newer adds to base, signed with skey and md
 * when both are given; NULL when the two do not make a delta (the reason
 * is recorded). flags is not used. */
X509_CRL *X509_CRL_diff(X509_CRL *base, X509_CRL *newer, EVP_PKEY *skey, const EVP_MD *md, unsigned int flags);
/* SHA-1 of a decoded list is the fingerprint kept from decoding. */
int X509_CRL_digest(const X509_CRL *crl, const EVP_MD *md, unsigned char *out, unsigned int *len);
X509_CRL *d2i_X509_CRL_bio(BIO *bp, X509_CRL **crl);
int i2d_X509_CRL_bio(BIO *bp, const X509_CRL *crl);
/* By issuer name: -1, 0, 1, or -2 when a name cannot be encoded. */
int X509_CRL_cmp(const X509_CRL *a, const X509_CRL *b);
/* By fingerprint; -2 when either list has none. */
int X509_CRL_match(const X509_CRL *a, const X509_CRL *b);

/* ---- signing and verifying DER encodings ---- */

/* Sign the DER of data: the algorithm identifiers given are filled in and
 * the signature becomes the BIT STRING. The signature length, 0 on
 * failure. */
int ASN1_sign(i2d_of_void *i2d, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, char *data,
              EVP_PKEY *pkey, const EVP_MD *type);
int ASN1_item_sign(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                   const void *data, EVP_PKEY *pkey, const EVP_MD *md);
int ASN1_item_sign_ex(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                      const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, const EVP_MD *md,
                      KRVN_LIB_CTX *libctx, const char *propq);
/* ctx: a digest-sign context with its key. */
int ASN1_item_sign_ctx(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                       const void *data, EVP_MD_CTX *ctx);
/* 1 valid, 0 invalid or failed, -1 an error before any verification. */
int ASN1_verify(i2d_of_void *i2d, X509_ALGOR *a, ASN1_BIT_STRING *signature, char *data, EVP_PKEY *pkey);
int ASN1_item_verify(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                     const void *data, EVP_PKEY *pkey);
int ASN1_item_verify_ex(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                        const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx,
                        const char *propq);
/* ctx: a digest context whose key context holds the key. */
int ASN1_item_verify_ctx(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                         const void *data, EVP_MD_CTX *ctx);

/* ---- digest info / encrypted key container ---- */

typedef struct X509_sig_st {
  X509_ALGOR *algor;
  ASN1_OCTET_STRING *digest;
} X509_SIG;

const ASN1_ITEM *X509_SIG_it(void);
X509_SIG *X509_SIG_new(void);
void X509_SIG_free(X509_SIG *a);
X509_SIG *d2i_X509_SIG(X509_SIG **a, const unsigned char **in, long len);
int i2d_X509_SIG(const X509_SIG *a, unsigned char **out);
void X509_SIG_get0(const X509_SIG *sig, const X509_ALGOR **palg,
                   const ASN1_OCTET_STRING **pdigest);
void X509_SIG_getm(X509_SIG *sig, X509_ALGOR **palg, ASN1_OCTET_STRING **pdigest);

/* ---- signed public key and challenge ---- */

typedef struct Netscape_spkac_st {
  X509_PUBKEY *pubkey;
  ASN1_IA5STRING *challenge;
} NETSCAPE_SPKAC;

typedef struct Netscape_spki_st {
  NETSCAPE_SPKAC *spkac;
  X509_ALGOR sig_algor;
  ASN1_BIT_STRING *signature;
} NETSCAPE_SPKI;

const ASN1_ITEM *NETSCAPE_SPKAC_it(void);
NETSCAPE_SPKAC *NETSCAPE_SPKAC_new(void);
void NETSCAPE_SPKAC_free(NETSCAPE_SPKAC *a);
NETSCAPE_SPKAC *d2i_NETSCAPE_SPKAC(NETSCAPE_SPKAC **a, const unsigned char **in, long len);
int i2d_NETSCAPE_SPKAC(const NETSCAPE_SPKAC *a, unsigned char **out);

const ASN1_ITEM *NETSCAPE_SPKI_it(void);
NETSCAPE_SPKI *NETSCAPE_SPKI_new(void);
void NETSCAPE_SPKI_free(NETSCAPE_SPKI *a);
NETSCAPE_SPKI *d2i_NETSCAPE_SPKI(NETSCAPE_SPKI **a, const unsigned char **in, long len);
int i2d_NETSCAPE_SPKI(const NETSCAPE_SPKI *a, unsigned char **out);

/* ---- validity period ---- */

typedef struct X509_val_st {
  ASN1_TIME *notBefore;
  ASN1_TIME *notAfter;
} X509_VAL;

const ASN1_ITEM *X509_VAL_it(void);
X509_VAL *X509_VAL_new(void);
void X509_VAL_free(X509_VAL *a);
X509_VAL *d2i_X509_VAL(X509_VAL **a, const unsigned char **in, long len);
int i2d_X509_VAL(const X509_VAL *a, unsigned char **out);

/* ---- certificate sequence ---- */

typedef struct Netscape_certificate_sequence {
  ASN1_OBJECT *type;
  KORVANE_STACK_OF(X509) *certs;
} NETSCAPE_CERT_SEQUENCE;

const ASN1_ITEM *NETSCAPE_CERT_SEQUENCE_it(void);
NETSCAPE_CERT_SEQUENCE *NETSCAPE_CERT_SEQUENCE_new(void);
void NETSCAPE_CERT_SEQUENCE_free(NETSCAPE_CERT_SEQUENCE *a);
NETSCAPE_CERT_SEQUENCE *d2i_NETSCAPE_CERT_SEQUENCE(NETSCAPE_CERT_SEQUENCE **a,
                                                   const unsigned char **in, long len);
int i2d_NETSCAPE_CERT_SEQUENCE(const NETSCAPE_CERT_SEQUENCE *a, unsigned char **out);

/* ---- private key read from a PEM block ---- */

typedef struct private_key_st {
  int version;
  X509_ALGOR *enc_algor;
  ASN1_OCTET_STRING *enc_pkey;
  EVP_PKEY *dec_pkey;
  int key_length;
  unsigned char *key_data;
  int key_free; /* key_data is owned */
  EVP_CIPHER_INFO cipher;
} X509_PKEY;

X509_PKEY *X509_PKEY_new(void);
void X509_PKEY_free(X509_PKEY *a);

/* ---- what the PEM reader found together ---- */

typedef struct X509_info_st {
  X509 *x509;
  X509_CRL *crl;
  X509_PKEY *x_pkey;
  EVP_CIPHER_INFO enc_cipher;
  int enc_len;
  char *enc_data; /* owned: a key still encrypted */
  char *enc_name; /* owned: the block name enc_data was read under */
} X509_INFO;
KRVN_DEFINE_STACK_OF(X509_INFO)

/* Zero-filled. */
X509_INFO *X509_INFO_new(void);
/* Frees what the record holds. */
void X509_INFO_free(X509_INFO *x);

/* ---- password-based encryption parameters ---- */

typedef struct PBEPARAM_st {
  ASN1_OCTET_STRING *salt;
  ASN1_INTEGER *iter;
} PBEPARAM;

typedef struct PBE2PARAM_st {
  X509_ALGOR *keyfunc;
  X509_ALGOR *encryption;
} PBE2PARAM;

typedef struct PBKDF2PARAM_st {
  ASN1_TYPE *salt;
  ASN1_INTEGER *iter;
  ASN1_INTEGER *keylength;
  X509_ALGOR *prf;
} PBKDF2PARAM;

typedef struct PBMAC1PARAM_st {
  X509_ALGOR *keyDerivationFunc;
  X509_ALGOR *messageAuthScheme;
} PBMAC1PARAM;

typedef struct SCRYPT_PARAMS_st {
  ASN1_OCTET_STRING *salt;
  ASN1_INTEGER *costParameter;
  ASN1_INTEGER *blockSize;
  ASN1_INTEGER *parallelizationParameter;
  ASN1_INTEGER *keyLength;
} SCRYPT_PARAMS;

#define KRVN_DECLARE_PBE_PARAM_FUNCS(type)                                    \
  const ASN1_ITEM *type##_it(void);                                         \
  type *type##_new(void);                                                   \
  void type##_free(type *a);                                                \
  type *d2i_##type(type **a, const unsigned char **in, long len);           \
  int i2d_##type(const type *a, unsigned char **out);

KRVN_DECLARE_PBE_PARAM_FUNCS(PBEPARAM)
KRVN_DECLARE_PBE_PARAM_FUNCS(PBE2PARAM)
KRVN_DECLARE_PBE_PARAM_FUNCS(PBKDF2PARAM)
KRVN_DECLARE_PBE_PARAM_FUNCS(PBMAC1PARAM)
KRVN_DECLARE_PBE_PARAM_FUNCS(SCRYPT_PARAMS)

int PKCS5_pbe_set0_algor_ex(X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen,
                            KRVN_LIB_CTX *libctx);
int PKCS5_pbe_set0_algor(X509_ALGOR *algor, int alg, int iter, const unsigned char *salt, int saltlen);
X509_ALGOR *PKCS5_pbe_set_ex(int alg, int iter, const unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx);
X509_ALGOR *PKCS5_pbe_set(int alg, int iter, const unsigned char *salt, int saltlen);
X509_ALGOR *PKCS5_pbkdf2_set_ex(int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen,
                                KRVN_LIB_CTX *libctx);
X509_ALGOR *PKCS5_pbkdf2_set(int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen);
X509_ALGOR *PKCS5_pbe2_set_iv_ex(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen,
                                 unsigned char *aiv, int prf_nid, KRVN_LIB_CTX *libctx);
X509_ALGOR *PKCS5_pbe2_set_iv(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen,
                              unsigned char *aiv, int prf_nid);
X509_ALGOR *PKCS5_pbe2_set(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen);
X509_ALGOR *PKCS5_pbe2_set_scrypt(const EVP_CIPHER *cipher, const unsigned char *salt, int saltlen,
                                  unsigned char *aiv, uint64_t N, uint64_t r, uint64_t p);

/* ---- attributes ---- */

KRVN_DEFINE_STACK_OF(ASN1_TYPE)
KRVN_DEFINE_STACK_OF(X509_ATTRIBUTE)

const ASN1_ITEM *X509_ATTRIBUTE_it(void);
X509_ATTRIBUTE *X509_ATTRIBUTE_new(void);
void X509_ATTRIBUTE_free(X509_ATTRIBUTE *a);
X509_ATTRIBUTE *d2i_X509_ATTRIBUTE(X509_ATTRIBUTE **a, const unsigned char **in, long len);
int i2d_X509_ATTRIBUTE(const X509_ATTRIBUTE *a, unsigned char **out);
X509_ATTRIBUTE *X509_ATTRIBUTE_dup(const X509_ATTRIBUTE *a);
/* An attribute of nid holding one value of the given ASN.1 type (value is
 * taken over); null when nid has no object. */
X509_ATTRIBUTE *X509_ATTRIBUTE_create(int nid, int atrtype, void *value);
/* attrtype: an ASN.1 tag, 0 (no value: an empty set) or a character-set
 * code (MBSTRING_*), converted to the string type nid calls for. A len of
 * -1 with a tag: data is a ready value of that type, copied. */
X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_NID(X509_ATTRIBUTE **attr, int nid, int atrtype, const void *data,
                                             int len);
X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_OBJ(X509_ATTRIBUTE **attr, const ASN1_OBJECT *obj, int atrtype,
                                             const void *data, int len);
X509_ATTRIBUTE *X509_ATTRIBUTE_create_by_txt(X509_ATTRIBUTE **attr, const char *atrname, int type,
                                             const unsigned char *bytes, int len);
int X509_ATTRIBUTE_set1_object(X509_ATTRIBUTE *attr, const ASN1_OBJECT *obj);
int X509_ATTRIBUTE_set1_data(X509_ATTRIBUTE *attr, int attrtype, const void *data, int len);
/* The content of value idx when its type is atrtype (never BOOLEAN or
 * NULL); data is not read. */
void *X509_ATTRIBUTE_get0_data(X509_ATTRIBUTE *attr, int idx, int atrtype, void *data);
int X509_ATTRIBUTE_value_count(const X509_ATTRIBUTE *attr);
ASN1_OBJECT *X509_ATTRIBUTE_get0_object(X509_ATTRIBUTE *attr);
ASN1_TYPE *X509_ATTRIBUTE_get0_type(X509_ATTRIBUTE *attr, int idx);

/* ---- attribute lists ----
 *
 * The add forms refuse an attribute whose identifier the list already
 * holds ("duplicate attribute"); a null *x creates the list. */

int X509at_attr_count(const KORVANE_STACK_OF(X509_ATTRIBUTE) *x);
int X509at_find_attr_by_nid(const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int nid, int lastpos);
int X509at_find_attr_by_object(const KORVANE_STACK_OF(X509_ATTRIBUTE) *sk, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *X509at_get_attr(const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int loc);
X509_ATTRIBUTE *X509at_delete_attr(KORVANE_STACK_OF(X509_ATTRIBUTE) *x, int loc);
KORVANE_STACK_OF(X509_ATTRIBUTE) *X509at_add1_attr(KORVANE_STACK_OF(X509_ATTRIBUTE) **x, X509_ATTRIBUTE *attr);
KORVANE_STACK_OF(X509_ATTRIBUTE) *X509at_add1_attr_by_OBJ(KORVANE_STACK_OF(X509_ATTRIBUTE) **x,
                                                         const ASN1_OBJECT *obj, int type,
                                                         const unsigned char *bytes, int len);
KORVANE_STACK_OF(X509_ATTRIBUTE) *X509at_add1_attr_by_NID(KORVANE_STACK_OF(X509_ATTRIBUTE) **x, int nid,
                                                         int type, const unsigned char *bytes, int len);
KORVANE_STACK_OF(X509_ATTRIBUTE) *X509at_add1_attr_by_txt(KORVANE_STACK_OF(X509_ATTRIBUTE) **x,
                                                         const char *attrname, int type,
                                                         const unsigned char *bytes, int len);
/* The value of a single-valued attribute: lastpos -2 also refuses a
 * second attribute of obj, -3 also an attribute of several values. */
void *X509at_get0_data_by_OBJ(const KORVANE_STACK_OF(X509_ATTRIBUTE) *x, const ASN1_OBJECT *obj, int lastpos,
                              int type);

/* ---- certificate requests (PKCS#10) ----
 *
 * A request keeps the DER of its body as read until a setter changes it. */

typedef struct X509_req_info_st X509_REQ_INFO;
KRVN_DEFINE_STACK_OF(X509_REQ)

const ASN1_ITEM *X509_REQ_INFO_it(void);
X509_REQ_INFO *X509_REQ_INFO_new(void);
void X509_REQ_INFO_free(X509_REQ_INFO *a);
X509_REQ_INFO *d2i_X509_REQ_INFO(X509_REQ_INFO **a, const unsigned char **in, long len);
int i2d_X509_REQ_INFO(const X509_REQ_INFO *a, unsigned char **out);

const ASN1_ITEM *X509_REQ_it(void);
X509_REQ *X509_REQ_new(void);
void X509_REQ_free(X509_REQ *a);
X509_REQ *d2i_X509_REQ(X509_REQ **a, const unsigned char **in, long len);
int i2d_X509_REQ(const X509_REQ *a, unsigned char **out);
X509_REQ *X509_REQ_dup(const X509_REQ *a);
X509_REQ *X509_REQ_new_with_libctx(KRVN_LIB_CTX *libctx, const char *propq);

void X509_REQ_set0_distinguishing_id(X509_REQ *x, ASN1_OCTET_STRING *d_id);
ASN1_OCTET_STRING *X509_REQ_get0_distinguishing_id(X509_REQ *x);
/* Only version 0 (PKCS#10 version 1) is accepted. */
int X509_REQ_set_version(X509_REQ *x, long version);
long X509_REQ_get_version(const X509_REQ *req);
int X509_REQ_set_subject_name(X509_REQ *req, const X509_NAME *name);
X509_NAME *X509_REQ_get0_subject_name(const X509_REQ *req);
int X509_REQ_set_pubkey(X509_REQ *x, EVP_PKEY *pkey);
X509_PUBKEY *X509_REQ_get0_public_key_info(const X509_REQ *req);
/* The decoded key, without and with a reference. */
EVP_PKEY *X509_REQ_get0_public_key(const X509_REQ *req);
EVP_PKEY *X509_REQ_get0_pubkey(const X509_REQ *req);
int X509_REQ_check_private_key(const X509_REQ *req, EVP_PKEY *pkey);
EVP_PKEY *X509_REQ_get1_public_key(const X509_REQ *req);
void X509_REQ_get0_signature(const X509_REQ *req, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg);
void X509_REQ_set0_signature(X509_REQ *req, ASN1_BIT_STRING *psig);
int X509_REQ_set1_signature_algo(X509_REQ *req, X509_ALGOR *palg);
int X509_REQ_get_signature_nid(const X509_REQ *req);
int i2d_re_X509_REQ_tbs(X509_REQ *req, unsigned char **pp);

int X509_REQ_get_attr_count(const X509_REQ *req);
int X509_REQ_get_attr_by_NID(const X509_REQ *req, int nid, int lastpos);
int X509_REQ_get_attr_by_OBJ(const X509_REQ *req, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *X509_REQ_get_attr(const X509_REQ *req, int loc);
X509_ATTRIBUTE *X509_REQ_delete_attr(X509_REQ *req, int loc);
int X509_REQ_add1_attr(X509_REQ *req, X509_ATTRIBUTE *attr);
int X509_REQ_add1_attr_by_OBJ(X509_REQ *req, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                              int len);
int X509_REQ_add1_attr_by_NID(X509_REQ *req, int nid, int type, const unsigned char *bytes, int len);
int X509_REQ_add1_attr_by_txt(X509_REQ *req, const char *attrname, int type, const unsigned char *bytes,
                              int len);

/* The attribute kinds that carry requested extensions: a zero-terminated
 * array, kept by pointer (not copied). */
int *X509_REQ_get_extension_nids(void);
void X509_REQ_set_extension_nids(int *nids);
int X509_REQ_extension_nid(int nid);
/* The requested extensions, a new stack (empty when there are none); null
 * on failure. */
X509_EXTENSIONS *X509_REQ_extensions_decoded(const X509_REQ *req);
/* Merges exts into the request's attribute of nid: an extension already
 * there is replaced. */
int X509_REQ_add_extensions_nid(X509_REQ *req, const X509_EXTENSIONS *exts, int nid);
int X509_REQ_add_extensions(X509_REQ *req, const X509_EXTENSIONS *exts);

/* A self-issued certificate valid from now for days days, signed with
 * pkey (SHA-256, or no digest for keys that take none). */
X509 *X509_REQ_to_X509(X509_REQ *r, int days, EVP_PKEY *pkey);
/* A request for x's subject and key, signed with pkey and md when pkey is
 * given. */
X509_REQ *X509_to_X509_REQ(X509 *x, EVP_PKEY *pkey, const EVP_MD *md);

/* The signature length, or 0 on failure. */
int X509_REQ_sign(X509_REQ *x, EVP_PKEY *pkey, const EVP_MD *md);
int X509_REQ_sign_ctx(X509_REQ *x, EVP_MD_CTX *ctx);
/* 1 valid, 0 invalid, -1 an error before any check (a version other
 * than 1 among them). */
int X509_REQ_verify_ex(X509_REQ *a, EVP_PKEY *r, KRVN_LIB_CTX *libctx, const char *propq);
int X509_REQ_verify(X509_REQ *a, EVP_PKEY *r);
int X509_REQ_digest(const X509_REQ *data, const EVP_MD *type, unsigned char *md, unsigned int *len);
X509_REQ *d2i_X509_REQ_bio(BIO *bp, X509_REQ **req);
int i2d_X509_REQ_bio(BIO *bp, const X509_REQ *req);

/* ---- private-key information (PKCS#8 PrivateKeyInfo) ---- */

const ASN1_ITEM *PKCS8_PRIV_KEY_INFO_it(void);
PKCS8_PRIV_KEY_INFO *PKCS8_PRIV_KEY_INFO_new(void);
/* Overwrites the key bytes with zeros before releasing them. */
void PKCS8_PRIV_KEY_INFO_free(PKCS8_PRIV_KEY_INFO *a);
PKCS8_PRIV_KEY_INFO *d2i_PKCS8_PRIV_KEY_INFO(PKCS8_PRIV_KEY_INFO **a, const unsigned char **in, long len);
int i2d_PKCS8_PRIV_KEY_INFO(const PKCS8_PRIV_KEY_INFO *a, unsigned char **out);
/* version < 0 leaves the version as it is; penc (taken over) may be null. */
int PKCS8_pkey_set0(PKCS8_PRIV_KEY_INFO *priv, ASN1_OBJECT *aobj, int version, int ptype, void *pval,
                    unsigned char *penc, int penclen);
int PKCS8_pkey_get0(const ASN1_OBJECT **ppkalg, const unsigned char **pk, int *ppklen, const X509_ALGOR **pa,
                    const PKCS8_PRIV_KEY_INFO *p8);
const KORVANE_STACK_OF(X509_ATTRIBUTE) *PKCS8_pkey_get0_attrs(const PKCS8_PRIV_KEY_INFO *p8);
/* Attributes of the key; a kind the structure already holds is refused. */
int PKCS8_pkey_add1_attr(PKCS8_PRIV_KEY_INFO *p8, X509_ATTRIBUTE *attr);
int PKCS8_pkey_add1_attr_by_NID(PKCS8_PRIV_KEY_INFO *p8, int nid, int type, const unsigned char *bytes, int len);
int PKCS8_pkey_add1_attr_by_OBJ(PKCS8_PRIV_KEY_INFO *p8, const ASN1_OBJECT *obj, int type, const unsigned char *bytes,
                                int len);
/* A key from the structure: the provider decoders first, then the key
 * type's own method. */
EVP_PKEY *EVP_PKCS82PKEY_ex(const PKCS8_PRIV_KEY_INFO *p8, KRVN_LIB_CTX *libctx, const char *propq);
EVP_PKEY *EVP_PKCS82PKEY(const PKCS8_PRIV_KEY_INFO *p8);
PKCS8_PRIV_KEY_INFO *EVP_PKEY2PKCS8(const EVP_PKEY *pkey);

/* ---- comparing, hashing and collecting certificates ---- */

/* The body's fields as they stand: no copies, no references taken. */
X509_NAME *X509_get0_issuer_name(const X509 *x);
X509_NAME *X509_get0_subject_name(const X509 *x);
const ASN1_INTEGER *X509_get0_serial_number(const X509 *x);
ASN1_INTEGER *X509_get_serial_number(X509 *x);
/* The decoded key of the public-key info; NULL for a NULL certificate or a
 * key that does not decode. The get1 form takes a reference. */
EVP_PKEY *X509_get0_public_key(const X509 *x);
EVP_PKEY *X509_get1_public_key(const X509 *x);

/* -1, 0 or 1 as a sorts before, equal to or after b; -2 where an
 * encoding cannot be made, which is never "equal". */
int X509_NAME_compare(const X509_NAME *a, const X509_NAME *b);
int X509_issuer_name_cmp(const X509 *a, const X509 *b);
int X509_subject_name_cmp(const X509 *a, const X509 *b);
int X509_issuer_and_serial_cmp(const X509 *a, const X509 *b);
/* Whole certificates: by fingerprint, else by their encodings. */
int X509_compare_certs(const X509 *a, const X509 *b);

/* Name hashes, the names of hashed-directory files: the first four bytes
 * of the digest read little-endian; 0 on any failure. ok, when given, is
 * set to 1 on success and 0 otherwise. */
unsigned long X509_NAME_canonical_hash_ex(const X509_NAME *name, KRVN_LIB_CTX *libctx, const char *propq,
                                          int *ok);
#define X509_NAME_canonical_hash(name) X509_NAME_canonical_hash_ex((name), NULL, NULL, NULL)
unsigned long X509_issuer_name_hash(const X509 *x);
unsigned long X509_subject_name_hash(const X509 *x);
/* The older form: MD5 over the DER encoding, not the canonical one. */
unsigned long X509_NAME_hash_old(const X509_NAME *name);
unsigned long X509_issuer_name_hash_old(const X509 *x);
unsigned long X509_subject_name_hash_old(const X509 *x);
unsigned long X509_issuer_and_serial_hash(const X509 *x);

/* Flags of the certificate-list additions. */
#define X509_ADD_FLAG_DEFAULT 0
#define X509_ADD_FLAG_UP_REF 0x1
#define X509_ADD_FLAG_PREPEND 0x2
#define X509_ADD_FLAG_NO_DUP 0x4
#define X509_ADD_FLAG_NO_SS 0x8
int X509_add_cert(KORVANE_STACK_OF(X509) *sk, X509 *cert, int flags);
int X509_add_certs(KORVANE_STACK_OF(X509) *sk, KORVANE_STACK_OF(X509) *certs, int flags);
/* A copy of the list holding a reference on each certificate. */
KORVANE_STACK_OF(X509) *X509_chain_dup_with_refs(KORVANE_STACK_OF(X509) *chain);
/* Drops one reference on each certificate, then frees the list. */
void X509_stack_free_all(KORVANE_STACK_OF(X509) *sk);
X509 *X509_find_by_issuer_and_serial(KORVANE_STACK_OF(X509) *sk, const X509_NAME *name,
                                     const ASN1_INTEGER *serial);
X509 *X509_find_by_subject(KORVANE_STACK_OF(X509) *sk, const X509_NAME *name);

/* 1 when pkey is the private half of the certificate's key; else 0 with
 * the reason recorded. */
int X509_check_private_key(const X509 *cert, const EVP_PKEY *pkey);

/* Suite B (RFC 6460) levels among the verification flags, and the
 * verification codes of its checks. */
#define X509_V_FLAG_SUITEB_128_LOS_ONLY 0x10000
#define X509_V_FLAG_SUITEB_192_LOS 0x20000
#define X509_V_FLAG_SUITEB_128_LOS 0x30000
#define X509_V_OK 0
/* The verification codes of the issuer, key-usage and name tests. */
#define X509_V_ERR_UNSPECIFIED 1
#define X509_V_ERR_OUT_OF_MEM 17
#define X509_V_ERR_NO_ISSUER_PUBLIC_KEY 24
#define X509_V_ERR_SUBJECT_ISSUER_MISMATCH 29
#define X509_V_ERR_AKID_SKID_MISMATCH 30
#define X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH 31
#define X509_V_ERR_KEYUSAGE_NO_CERTSIGN 32
#define X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE 39
#define X509_V_ERR_PERMITTED_VIOLATION 47
#define X509_V_ERR_EXCLUDED_VIOLATION 48
#define X509_V_ERR_SUBTREE_MINMAX 49
#define X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE 51
#define X509_V_ERR_UNSUPPORTED_NAME_SYNTAX 53
#define X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM 76
#define X509_V_ERR_SIGNATURE_ALGORITHM_MISMATCH 77
#define X509_V_ERR_SUITE_B_INVALID_VERSION 56
#define X509_V_ERR_SUITE_B_INVALID_ALGORITHM 57
#define X509_V_ERR_SUITE_B_INVALID_CURVE 58
#define X509_V_ERR_SUITE_B_INVALID_SIGNATURE_ALGORITHM 59
#define X509_V_ERR_SUITE_B_LOS_NOT_ALLOWED 60
#define X509_V_ERR_SUITE_B_CANNOT_SIGN_P_384_WITH_P_256 61
/* A verification code; *perror_depth (when given) the position of the
 * certificate at fault. x NULL: the chain's first member is the leaf. */
int X509_chain_check_suiteb(int *perror_depth, X509 *x, KORVANE_STACK_OF(X509) *chain, unsigned long flags);
int X509_CRL_check_suiteb(X509_CRL *crl, EVP_PKEY *pk, unsigned long flags);

/* ---- signing, verifying, digesting and streaming objects ---- */

/* Signing marks the body for encoding afresh, so the signature covers the
 * fields as they are; a certificate with extensions becomes version 3. */
int X509_sign(X509 *x, EVP_PKEY *pkey, const EVP_MD *md);
int X509_sign_ctx(X509 *x, EVP_MD_CTX *ctx);
/* 0, with nothing recorded, when the outer and the body's signature
 * algorithms differ. */
int X509_verify(X509 *x, EVP_PKEY *pkey);
int NETSCAPE_SPKI_sign(NETSCAPE_SPKI *x, EVP_PKEY *pkey, const EVP_MD *md);
int NETSCAPE_SPKI_verify(NETSCAPE_SPKI *x, EVP_PKEY *pkey);

/* out must hold the digest; *len (when len is given) receives its length.
 * A SHA-1 request is answered from the certificate's cached fingerprint. */
int X509_fingerprint(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len);
int X509_NAME_digest(const X509_NAME *name, const EVP_MD *md, unsigned char *out, unsigned int *len);
/* Of the key bits alone, not their DER. */
int X509_pubkey_digest(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len);
/* The certificate's digest by the digest of its own signature algorithm
 * (SHA-256 for algorithms that name none, SHA-512 for Ed25519, SHAKE256
 * for Ed448, with *is_fallback set). *md_used, when given, is the
 * caller's to free. */
ASN1_OCTET_STRING *X509_digest_sig(const X509 *x, EVP_MD **md_used, int *is_fallback);

/* Fetch over HTTP: a certificate of at most 100 KiB, a CRL of at most
 * 32 MiB. */
X509 *X509_load_http(const char *url, BIO *bio, BIO *rbio, int timeout);
X509_CRL *X509_CRL_load_http(const char *url, BIO *bio, BIO *rbio, int timeout);

X509 *d2i_X509_bio(BIO *bp, X509 **x);
int i2d_X509_bio(BIO *bp, const X509 *x);
RSA *d2i_RSAPrivateKey_bio(BIO *bp, RSA **rsa);
int i2d_RSAPrivateKey_bio(BIO *bp, const RSA *rsa);
RSA *d2i_RSAPublicKey_bio(BIO *bp, RSA **rsa);
int i2d_RSAPublicKey_bio(BIO *bp, const RSA *rsa);
RSA *d2i_RSA_PUBKEY_bio(BIO *bp, RSA **rsa);
int i2d_RSA_PUBKEY_bio(BIO *bp, const RSA *rsa);
DSA *d2i_DSAPrivateKey_bio(BIO *bp, DSA **dsa);
int i2d_DSAPrivateKey_bio(BIO *bp, const DSA *dsa);
DSA *d2i_DSA_PUBKEY_bio(BIO *bp, DSA **dsa);
int i2d_DSA_PUBKEY_bio(BIO *bp, const DSA *dsa);
EC_KEY *d2i_EC_PUBKEY_bio(BIO *bp, EC_KEY **eckey);
int i2d_EC_PUBKEY_bio(BIO *bp, const EC_KEY *eckey);
EC_KEY *d2i_ECPrivateKey_bio(BIO *bp, EC_KEY **eckey);
int i2d_ECPrivateKey_bio(BIO *bp, const EC_KEY *eckey);
X509_SIG *d2i_PKCS8_bio(BIO *bp, X509_SIG **p8);
int i2d_PKCS8_bio(BIO *bp, const X509_SIG *p8);
PKCS8_PRIV_KEY_INFO *d2i_PKCS8_PRIV_KEY_INFO_bio(BIO *bp, PKCS8_PRIV_KEY_INFO **p8inf);
int i2d_PKCS8_PRIV_KEY_INFO_bio(BIO *bp, const PKCS8_PRIV_KEY_INFO *p8inf);
int i2d_PKCS8PrivateKeyInfo_bio(BIO *bp, const EVP_PKEY *key);
X509_PUBKEY *d2i_X509_PUBKEY_bio(BIO *bp, X509_PUBKEY **xpk);
int i2d_X509_PUBKEY_bio(BIO *bp, const X509_PUBKEY *xpk);
EVP_PKEY *d2i_PrivateKey_ex_bio(BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq);
EVP_PKEY *d2i_PrivateKey_bio(BIO *bp, EVP_PKEY **a);
int i2d_PrivateKey_bio(BIO *bp, const EVP_PKEY *pkey);
EVP_PKEY *d2i_PublicKeyInfo_ex_bio(BIO *bp, EVP_PKEY **a, KRVN_LIB_CTX *libctx, const char *propq);
EVP_PKEY *d2i_PublicKeyInfo_bio(BIO *bp, EVP_PKEY **a);
int i2d_PublicKeyInfo_bio(BIO *bp, const EVP_PKEY *pkey);

/* ---- text dumps ----
 *
 * Each set bit of cflag leaves one part out; nmflags are the name
 * printer's. */

#define X509_FLAG_COMPAT 0UL
#define X509_FLAG_NO_HEADER 0x1UL
#define X509_FLAG_NO_VERSION 0x2UL
#define X509_FLAG_NO_SERIAL 0x4UL
#define X509_FLAG_NO_SIGNAME 0x8UL
#define X509_FLAG_NO_ISSUER 0x10UL
#define X509_FLAG_NO_VALIDITY 0x20UL
#define X509_FLAG_NO_SUBJECT 0x40UL
#define X509_FLAG_NO_PUBKEY 0x80UL
#define X509_FLAG_NO_EXTENSIONS 0x100UL
#define X509_FLAG_NO_SIGDUMP 0x200UL
#define X509_FLAG_NO_AUX 0x400UL
#define X509_FLAG_NO_ATTRIBUTES 0x800UL
#define X509_FLAG_NO_IDS 0x1000UL
#define X509_FLAG_EXTENSIONS_ONLY_KID 0x2000UL

int X509_print_ex(BIO *bp, X509 *x, unsigned long nmflags, unsigned long cflag);
int X509_print(BIO *bp, X509 *x);
/* Write results are not checked: always 1. */
int X509_CRL_print_ex(BIO *out, X509_CRL *x, unsigned long nmflags);
int X509_CRL_print(BIO *bp, X509_CRL *x);
/* A challenge password is shown as it stands: its holder put it there. */
int X509_REQ_print_ex(BIO *bp, X509_REQ *x, unsigned long nmflags, unsigned long cflag);
int X509_REQ_print(BIO *bp, X509_REQ *req);
/* sig may be NULL: the algorithm line alone. */
int X509_signature_print(BIO *bp, const X509_ALGOR *alg, const ASN1_STRING *sig);
/* 18 bytes a line, colon-separated lower-case hexadecimal. */
int X509_signature_hex_dump(BIO *bp, const ASN1_STRING *sig, int indent);
int X509_aux_print(BIO *out, X509 *x, int indent);
/* The SHA-1 hashes of the subject name and of the key bits. */
int X509_ocspid_print(BIO *bp, X509 *x);

/* Signed public keys and challenges as Base64 text without line breaks;
 * len <= 0: a zero-terminated text. */
NETSCAPE_SPKI *NETSCAPE_SPKI_b64_decode(const char *str, int len);
char *NETSCAPE_SPKI_b64_encode(NETSCAPE_SPKI *x);
/* A new reference. */
EVP_PKEY *NETSCAPE_SPKI_get_pubkey(const NETSCAPE_SPKI *x);
int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI *x, EVP_PKEY *pkey);
int NETSCAPE_SPKI_print(BIO *out, NETSCAPE_SPKI *spki);

#ifdef __cplusplus
}
#endif

#endif
