/* ASN.1: identifier-and-length headers, string values and OBJECT IDENTIFIER
 * records. Later sections add the item codec. */
#ifndef KORVANE_ASN1_H
#define KORVANE_ASN1_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "korvane/asn1err.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- header octets ---- */

#define V_ASN1_UNIVERSAL 0x00
#define V_ASN1_APPLICATION 0x40
#define V_ASN1_CONTEXT_SPECIFIC 0x80
#define V_ASN1_PRIVATE 0xc0
#define V_ASN1_CONSTRUCTED 0x20
#define V_ASN1_PRIMITIVE_TAG 0x1f

#define V_ASN1_EOC 0
#define V_ASN1_BOOLEAN 1
#define V_ASN1_INTEGER 2
#define V_ASN1_BIT_STRING 3
#define V_ASN1_OCTET_STRING 4
#define V_ASN1_NULL 5
#define V_ASN1_OBJECT 6
#define V_ASN1_ENUMERATED 10
#define V_ASN1_UTF8STRING 12
#define V_ASN1_SEQUENCE 16
#define V_ASN1_SET 17
#define V_ASN1_PRINTABLESTRING 19
#define V_ASN1_T61STRING 20
#define V_ASN1_IA5STRING 22
#define V_ASN1_UTCTIME 23
#define V_ASN1_GENERALIZEDTIME 24
#define V_ASN1_VISIBLESTRING 26
#define V_ASN1_BMPSTRING 30

/* Status bits of ASN1_get_object. */
#define KRVN_ASN1_HDR_INDEFINITE 0x01
#define KRVN_ASN1_HDR_CONSTRUCTED 0x20
#define KRVN_ASN1_HDR_ERROR 0x80

int ASN1_get_object(const unsigned char **pp, int32_t *plength, int *ptag, int *pclass,
                    long omax);
void ASN1_put_object(unsigned char **pp, int constructed, int length, int tag, int xclass);
int ASN1_put_eoc(unsigned char **pp);
int ASN1_object_size(int constructed, int length, int tag);
int ASN1_check_infinite_end(unsigned char **p, long len);
int ASN1_const_check_infinite_end(const unsigned char **p, long len);

/* ---- string values ---- */

/* Bits of ASN1_STRING.flags. */
#define ASN1_STRING_FLAG_BITS_LEFT 0x08
#define ASN1_STRING_FLAG_NDEF 0x10
#define ASN1_STRING_FLAG_MSTRING 0x40
#define ASN1_STRING_FLAG_EMBED 0x80

struct asn1_string_st {
  int32_t length;
  int32_t type;
  unsigned char *data;
  uint32_t flags;
};

typedef ASN1_STRING ASN1_OCTET_STRING;
typedef ASN1_STRING ASN1_UTF8STRING;
typedef ASN1_STRING ASN1_INTEGER;
typedef ASN1_STRING ASN1_ENUMERATED;
typedef ASN1_STRING ASN1_BIT_STRING;
typedef ASN1_STRING ASN1_PRINTABLESTRING;
typedef ASN1_STRING ASN1_T61STRING;
typedef ASN1_STRING ASN1_IA5STRING;
typedef ASN1_STRING ASN1_GENERALSTRING;
typedef ASN1_STRING ASN1_UNIVERSALSTRING;
typedef ASN1_STRING ASN1_BMPSTRING;
typedef ASN1_STRING ASN1_VISIBLESTRING;
typedef ASN1_STRING ASN1_UTCTIME;
typedef ASN1_STRING ASN1_GENERALIZEDTIME;
typedef ASN1_STRING ASN1_TIME;
typedef ASN1_STRING ASN1_PRINTABLE;
typedef ASN1_STRING DISPLAYTEXT;
typedef ASN1_STRING DIRECTORYSTRING;

/* BOOLEAN values are kept in the value slot itself: -1 absent, 0 false,
 * anything else true. NULL values are the marker 1. */
typedef int32_t ASN1_BOOLEAN;
typedef int32_t ASN1_NULL;

/* ---- ANY values ---- */

struct asn1_type_st {
  int32_t type;
  union {
    char *ptr;
    ASN1_BOOLEAN boolean;
    ASN1_STRING *asn1_string;
    ASN1_OBJECT *object;
    ASN1_INTEGER *integer;
    ASN1_ENUMERATED *enumerated;
    ASN1_BIT_STRING *bit_string;
    ASN1_OCTET_STRING *octet_string;
    ASN1_PRINTABLESTRING *printablestring;
    ASN1_T61STRING *t61string;
    ASN1_IA5STRING *ia5string;
    ASN1_GENERALSTRING *generalstring;
    ASN1_BMPSTRING *bmpstring;
    ASN1_UNIVERSALSTRING *universalstring;
    ASN1_UTCTIME *utctime;
    ASN1_GENERALIZEDTIME *generalizedtime;
    ASN1_VISIBLESTRING *visiblestring;
    ASN1_UTF8STRING *utf8string;
    ASN1_STRING *set;
    ASN1_STRING *sequence;
    ASN1_VALUE *asn1_value;
  } value;
};

/* The type, or 0 when a type that needs a value has none. */
int ASN1_TYPE_get(const ASN1_TYPE *a);
/* Takes ownership of value; BOOLEAN stores 0xFF for any non-null value. */
void ASN1_TYPE_set(ASN1_TYPE *a, int type, void *value);
/* Stores a copy of value; 1, or 0 with the old value kept. */
int ASN1_TYPE_set1(ASN1_TYPE *a, int type, const void *value);
/* 0 when equal, -1 for a null argument or different types. */
int ASN1_TYPE_cmp(const ASN1_TYPE *a, const ASN1_TYPE *b);

ASN1_STRING *ASN1_STRING_type_new(int type);
ASN1_STRING *ASN1_STRING_new(void);
void ASN1_STRING_free(ASN1_STRING *a);
void ASN1_STRING_clear_free(ASN1_STRING *a);
int ASN1_STRING_set(ASN1_STRING *str, const void *data, int len);
void ASN1_STRING_set0(ASN1_STRING *str, void *data, int len);
int ASN1_STRING_copy(ASN1_STRING *dst, const ASN1_STRING *str);
ASN1_STRING *ASN1_STRING_dup(const ASN1_STRING *a);
int ASN1_STRING_cmp(const ASN1_STRING *a, const ASN1_STRING *b);
int ASN1_STRING_length(const ASN1_STRING *x);
void ASN1_STRING_length_set(ASN1_STRING *x, int len);
int ASN1_STRING_type(const ASN1_STRING *x);
const unsigned char *ASN1_STRING_get0_data(const ASN1_STRING *x);
unsigned char *ASN1_STRING_data(ASN1_STRING *x);

/* ---- INTEGER, ENUMERATED, BIT STRING and OCTET STRING values ---- */

/* INTEGER and ENUMERATED hold the magnitude big-endian; the sign is this
 * bit of the type word. */
#define V_ASN1_NEG 0x100
#define V_ASN1_NEG_INTEGER (V_ASN1_INTEGER | V_ASN1_NEG)
#define V_ASN1_NEG_ENUMERATED (V_ASN1_ENUMERATED | V_ASN1_NEG)

ASN1_INTEGER *d2i_ASN1_UINTEGER(ASN1_INTEGER **a, const unsigned char **pp, long length);
ASN1_INTEGER *ASN1_INTEGER_dup(const ASN1_INTEGER *x);
int ASN1_INTEGER_cmp(const ASN1_INTEGER *x, const ASN1_INTEGER *y);
int ASN1_INTEGER_set(ASN1_INTEGER *a, long v);
long ASN1_INTEGER_get(const ASN1_INTEGER *a);
int ASN1_INTEGER_get_int64(int64_t *pr, const ASN1_INTEGER *a);
int ASN1_INTEGER_set_int64(ASN1_INTEGER *a, int64_t r);
int ASN1_INTEGER_get_uint64(uint64_t *pr, const ASN1_INTEGER *a);
int ASN1_INTEGER_set_uint64(ASN1_INTEGER *a, uint64_t r);
ASN1_INTEGER *BN_to_ASN1_INTEGER(const BIGNUM *bn, ASN1_INTEGER *ai);
BIGNUM *ASN1_INTEGER_to_BN(const ASN1_INTEGER *ai, BIGNUM *bn);
int ASN1_ENUMERATED_set(ASN1_ENUMERATED *a, long v);
long ASN1_ENUMERATED_get(const ASN1_ENUMERATED *a);
int ASN1_ENUMERATED_get_int64(int64_t *pr, const ASN1_ENUMERATED *a);
int ASN1_ENUMERATED_set_int64(ASN1_ENUMERATED *a, int64_t r);
ASN1_ENUMERATED *BN_to_ASN1_ENUMERATED(const BIGNUM *bn, ASN1_ENUMERATED *ai);
BIGNUM *ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED *ai, BIGNUM *bn);

/* Hexadecimal text forms: 35 bytes to a line, a backslash ending every line
 * that continues. */
int i2a_ASN1_INTEGER(BIO *bp, const ASN1_INTEGER *a);
int a2i_ASN1_INTEGER(BIO *bp, ASN1_INTEGER *bs, char *buf, int size);
int i2a_ASN1_ENUMERATED(BIO *bp, const ASN1_ENUMERATED *a);
int a2i_ASN1_ENUMERATED(BIO *bp, ASN1_ENUMERATED *bs, char *buf, int size);
int i2a_ASN1_STRING(BIO *bp, const ASN1_STRING *a, int type);
int a2i_ASN1_STRING(BIO *bp, ASN1_STRING *bs, char *buf, int size);

/* One named bit; a table of them ends with a row whose lname is null. */
typedef struct BIT_STRING_BITNAME_st {
  int32_t bitnum;
  const char *lname;
  const char *sname;
} BIT_STRING_BITNAME;

int ASN1_BIT_STRING_set(ASN1_BIT_STRING *a, const unsigned char *d, int length);
int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING *a, int n, int value);
int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING *a, int n);
int ASN1_BIT_STRING_check(const ASN1_BIT_STRING *a, const unsigned char *flags, int flags_len);
int ASN1_BIT_STRING_name_print(BIO *out, ASN1_BIT_STRING *bs, BIT_STRING_BITNAME *tbl,
                               int indent);
int ASN1_BIT_STRING_num_asc(const char *name, BIT_STRING_BITNAME *tbl);
int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING *bs, const char *name, int value,
                            BIT_STRING_BITNAME *tbl);

ASN1_OCTET_STRING *ASN1_OCTET_STRING_dup(const ASN1_OCTET_STRING *a);
int ASN1_OCTET_STRING_cmp(const ASN1_OCTET_STRING *a, const ASN1_OCTET_STRING *b);
int ASN1_OCTET_STRING_set(ASN1_OCTET_STRING *s, const unsigned char *data, int len);

/* ---- OBJECT IDENTIFIER records ---- */

/* Bits of ASN1_OBJECT.flags: what the record owns. */
#define ASN1_OBJECT_FLAG_DYNAMIC 0x01
#define ASN1_OBJECT_FLAG_CRITICAL 0x02
#define ASN1_OBJECT_FLAG_DYNAMIC_STRINGS 0x04
#define ASN1_OBJECT_FLAG_DYNAMIC_DATA 0x08

struct asn1_object_st {
  const char *sn;
  const char *ln;
  int32_t nid;
  int32_t length;
  const unsigned char *data;
  uint32_t flags;
};

ASN1_OBJECT *ASN1_OBJECT_new(void);
void ASN1_OBJECT_free(ASN1_OBJECT *a);
ASN1_OBJECT *ASN1_OBJECT_create(int nid, unsigned char *data, int len, const char *sn,
                                const char *ln);
int i2d_ASN1_OBJECT(const ASN1_OBJECT *a, unsigned char **pp);
ASN1_OBJECT *d2i_ASN1_OBJECT(ASN1_OBJECT **a, const unsigned char **pp, long length);
int a2d_ASN1_OBJECT(unsigned char *out, int olen, const char *buf, int num);
int i2t_ASN1_OBJECT(char *buf, int buf_len, const ASN1_OBJECT *a);
int i2a_ASN1_OBJECT(BIO *bp, const ASN1_OBJECT *a);

/* ---- time values ---- */

/* The text must be in the strict RFC 5280 form. */
#define ASN1_STRING_FLAG_X509_TIME 0x100

/* Print styles: the low four bits of the flags. */
#define ASN1_DTFLGS_TYPE_MASK 0x0FUL
#define ASN1_DTFLGS_RFC822 0x00UL
#define ASN1_DTFLGS_ISO8601 0x01UL

const ASN1_ITEM *ASN1_TIME_it(void);
ASN1_TIME *ASN1_TIME_new(void);
void ASN1_TIME_free(ASN1_TIME *a);
ASN1_TIME *d2i_ASN1_TIME(ASN1_TIME **a, const unsigned char **in, long len);
int i2d_ASN1_TIME(const ASN1_TIME *a, unsigned char **out);
ASN1_TIME *ASN1_TIME_dup(const ASN1_TIME *a);
ASN1_UTCTIME *ASN1_UTCTIME_dup(const ASN1_UTCTIME *a);
ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_dup(const ASN1_GENERALIZEDTIME *a);

ASN1_TIME *ASN1_TIME_set(ASN1_TIME *s, time_t t);
ASN1_TIME *ASN1_TIME_adj(ASN1_TIME *s, time_t t, int offset_day, long offset_sec);
int ASN1_TIME_check(const ASN1_TIME *t);
ASN1_GENERALIZEDTIME *ASN1_TIME_to_generalizedtime(const ASN1_TIME *t,
                                                   ASN1_GENERALIZEDTIME **out);
int ASN1_TIME_set_string(ASN1_TIME *s, const char *str);
int ASN1_TIME_set_string_X509(ASN1_TIME *s, const char *str);
int ASN1_TIME_to_tm(const ASN1_TIME *s, struct tm *tm);
int ASN1_TIME_normalize(ASN1_TIME *s);
int ASN1_TIME_diff(int *pday, int *psec, const ASN1_TIME *from, const ASN1_TIME *to);
int ASN1_TIME_cmp_time_t(const ASN1_TIME *s, time_t t);
int ASN1_TIME_compare(const ASN1_TIME *a, const ASN1_TIME *b);
int ASN1_TIME_print(BIO *bp, const ASN1_TIME *tm);
int ASN1_TIME_print_ex(BIO *bp, const ASN1_TIME *tm, unsigned long flags);

int ASN1_UTCTIME_check(const ASN1_UTCTIME *a);
ASN1_UTCTIME *ASN1_UTCTIME_set(ASN1_UTCTIME *s, time_t t);
ASN1_UTCTIME *ASN1_UTCTIME_adj(ASN1_UTCTIME *s, time_t t, int offset_day, long offset_sec);
int ASN1_UTCTIME_set_string(ASN1_UTCTIME *s, const char *str);
int ASN1_UTCTIME_cmp_time_t(const ASN1_UTCTIME *s, time_t t);
int ASN1_UTCTIME_print(BIO *bp, const ASN1_UTCTIME *tm);

int ASN1_GENERALIZEDTIME_check(const ASN1_GENERALIZEDTIME *a);
ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_set(ASN1_GENERALIZEDTIME *s, time_t t);
ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_adj(ASN1_GENERALIZEDTIME *s, time_t t,
                                               int offset_day, long offset_sec);
int ASN1_GENERALIZEDTIME_set_string(ASN1_GENERALIZEDTIME *s, const char *str);
int ASN1_GENERALIZEDTIME_print(BIO *bp, const ASN1_GENERALIZEDTIME *tm);

/* ---- character strings and the string table ---- */

#define V_ASN1_NUMERICSTRING 18
#define V_ASN1_UNIVERSALSTRING 28

/* Input forms of the multi-byte conversions. */
#define MBSTRING_FLAG 0x1000
#define MBSTRING_UTF8 (MBSTRING_FLAG)
#define MBSTRING_ASC (MBSTRING_FLAG | 1)
#define MBSTRING_BMP (MBSTRING_FLAG | 2)
#define MBSTRING_UNIV (MBSTRING_FLAG | 4)

/* PrintableString, T61String, BMPString and UTF8String. */
#define DIRSTRING_TYPE 0x2806UL

/* Row flags of the string table. */
#define STABLE_FLAGS_MALLOC 0x01UL
#define STABLE_NO_MASK 0x02UL

typedef struct asn1_string_table_st {
  int nid;
  long minsize;
  long maxsize;
  unsigned long mask;
  unsigned long flags;
} ASN1_STRING_TABLE;

int ASN1_mbstring_copy(ASN1_STRING **out, const unsigned char *in, int len, int inform,
                       unsigned long mask);
int ASN1_mbstring_ncopy(ASN1_STRING **out, const unsigned char *in, int len, int inform,
                        unsigned long mask, long minsize, long maxsize);
void ASN1_STRING_set_default_mask(unsigned long mask);
int ASN1_STRING_set_default_mask_asc(const char *p);
unsigned long ASN1_STRING_get_default_mask(void);
ASN1_STRING *ASN1_STRING_set_by_NID(ASN1_STRING **out, const unsigned char *in, int inlen,
                                    int inform, int nid);
ASN1_STRING_TABLE *ASN1_STRING_TABLE_get(int nid);
int ASN1_STRING_TABLE_add(int nid, long minsize, long maxsize, unsigned long mask,
                          unsigned long flags);
void ASN1_STRING_TABLE_cleanup(void);

int UTF8_getc(const unsigned char *str, int len, unsigned long *val);
int UTF8_putc(unsigned char *str, int len, unsigned long value);

int ASN1_PRINTABLE_type(const unsigned char *s, int len);
int ASN1_STRING_print(BIO *bp, const ASN1_STRING *v);
int ASN1_UNIVERSALSTRING_to_string(ASN1_UNIVERSALSTRING *s);

/* ---- string and name printing ----
 *
 * One option word: the low bits say how a string value is printed, the
 * higher bits how a distinguished name is laid out (every value of the
 * name is printed with the low bits). */

#define ASN1_STRFLGS_ESC_2253 0x1UL
#define ASN1_STRFLGS_ESC_CTRL 0x2UL
#define ASN1_STRFLGS_ESC_MSB 0x4UL
#define ASN1_STRFLGS_ESC_QUOTE 0x8UL
#define ASN1_STRFLGS_UTF8_CONVERT 0x10UL
#define ASN1_STRFLGS_IGNORE_TYPE 0x20UL
#define ASN1_STRFLGS_SHOW_TYPE 0x40UL
#define ASN1_STRFLGS_DUMP_ALL 0x80UL
#define ASN1_STRFLGS_DUMP_UNKNOWN 0x100UL
#define ASN1_STRFLGS_DUMP_DER 0x200UL
#define ASN1_STRFLGS_ESC_2254 0x400UL
#define ASN1_STRFLGS_RFC2253                                                            \
  (ASN1_STRFLGS_ESC_2253 | ASN1_STRFLGS_ESC_CTRL | ASN1_STRFLGS_ESC_MSB |             \
   ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_DUMP_UNKNOWN | ASN1_STRFLGS_DUMP_DER)

#define XN_FLAG_SEP_MASK 0xF0000UL
#define XN_FLAG_COMPAT 0UL
#define XN_FLAG_SEP_COMMA_PLUS 0x10000UL
#define XN_FLAG_SEP_CPLUS_SPC 0x20000UL
#define XN_FLAG_SEP_SPLUS_SPC 0x30000UL
#define XN_FLAG_SEP_MULTILINE 0x40000UL
#define XN_FLAG_DN_REV 0x100000UL
#define XN_FLAG_FN_MASK 0x600000UL
#define XN_FLAG_FN_SN 0UL
#define XN_FLAG_FN_LN 0x200000UL
#define XN_FLAG_FN_OID 0x400000UL
#define XN_FLAG_FN_NONE 0x600000UL
#define XN_FLAG_SPC_EQ 0x800000UL
#define XN_FLAG_DUMP_UNKNOWN_FIELDS 0x1000000UL
#define XN_FLAG_FN_ALIGN 0x2000000UL
/* The one-line form the toolkit's own callers use. */
#define XN_FLAG_ONELINE \
  (ASN1_STRFLGS_RFC2253 | ASN1_STRFLGS_ESC_QUOTE | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_SPC_EQ | \
   XN_FLAG_FN_SN)

/* The characters written (or, with a null stream, that would be), or -1. */
int ASN1_STRING_print_ex(BIO *out, const ASN1_STRING *str, unsigned long flags);
/* The value as UTF-8 in a new zero-terminated buffer that the caller frees:
 * its length, or a negative value. */
int ASN1_STRING_to_UTF8(unsigned char **out, const ASN1_STRING *in);

/* ---- DER dump ---- */

const char *ASN1_tag2str(int tag);
int ASN1_parse(BIO *bp, const unsigned char *pp, long len, int indent);
int ASN1_parse_dump(BIO *bp, const unsigned char *pp, long len, int indent, int dump);

/* ---- universal type items ----
 *
 * Each type has its item getter, and most a creation, release, decoding and
 * encoding function. Strings are created and released as ASN1_STRING of the
 * type's tag; decoding and encoding always go through the template codec. */

/* SEQUENCE OF ANY and SET OF ANY: stacks of ASN1_TYPE. */
typedef struct stack_st_ASN1_TYPE ASN1_SEQUENCE_ANY;

const ASN1_ITEM *ASN1_OCTET_STRING_it(void);
ASN1_OCTET_STRING *ASN1_OCTET_STRING_new(void);
void ASN1_OCTET_STRING_free(ASN1_OCTET_STRING *a);
ASN1_OCTET_STRING *d2i_ASN1_OCTET_STRING(ASN1_OCTET_STRING **a, const unsigned char **in, long len);
int i2d_ASN1_OCTET_STRING(const ASN1_OCTET_STRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_INTEGER_it(void);
ASN1_INTEGER *ASN1_INTEGER_new(void);
void ASN1_INTEGER_free(ASN1_INTEGER *a);
ASN1_INTEGER *d2i_ASN1_INTEGER(ASN1_INTEGER **a, const unsigned char **in, long len);
int i2d_ASN1_INTEGER(const ASN1_INTEGER *a, unsigned char **out);

const ASN1_ITEM *ASN1_ENUMERATED_it(void);
ASN1_ENUMERATED *ASN1_ENUMERATED_new(void);
void ASN1_ENUMERATED_free(ASN1_ENUMERATED *a);
ASN1_ENUMERATED *d2i_ASN1_ENUMERATED(ASN1_ENUMERATED **a, const unsigned char **in, long len);
int i2d_ASN1_ENUMERATED(const ASN1_ENUMERATED *a, unsigned char **out);

const ASN1_ITEM *ASN1_BIT_STRING_it(void);
ASN1_BIT_STRING *ASN1_BIT_STRING_new(void);
void ASN1_BIT_STRING_free(ASN1_BIT_STRING *a);
ASN1_BIT_STRING *d2i_ASN1_BIT_STRING(ASN1_BIT_STRING **a, const unsigned char **in, long len);
int i2d_ASN1_BIT_STRING(const ASN1_BIT_STRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_UTF8STRING_it(void);
ASN1_UTF8STRING *ASN1_UTF8STRING_new(void);
void ASN1_UTF8STRING_free(ASN1_UTF8STRING *a);
ASN1_UTF8STRING *d2i_ASN1_UTF8STRING(ASN1_UTF8STRING **a, const unsigned char **in, long len);
int i2d_ASN1_UTF8STRING(const ASN1_UTF8STRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_PRINTABLESTRING_it(void);
ASN1_PRINTABLESTRING *ASN1_PRINTABLESTRING_new(void);
void ASN1_PRINTABLESTRING_free(ASN1_PRINTABLESTRING *a);
ASN1_PRINTABLESTRING *d2i_ASN1_PRINTABLESTRING(ASN1_PRINTABLESTRING **a, const unsigned char **in, long len);
int i2d_ASN1_PRINTABLESTRING(const ASN1_PRINTABLESTRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_T61STRING_it(void);
ASN1_T61STRING *ASN1_T61STRING_new(void);
void ASN1_T61STRING_free(ASN1_T61STRING *a);
ASN1_T61STRING *d2i_ASN1_T61STRING(ASN1_T61STRING **a, const unsigned char **in, long len);
int i2d_ASN1_T61STRING(const ASN1_T61STRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_IA5STRING_it(void);
ASN1_IA5STRING *ASN1_IA5STRING_new(void);
void ASN1_IA5STRING_free(ASN1_IA5STRING *a);
ASN1_IA5STRING *d2i_ASN1_IA5STRING(ASN1_IA5STRING **a, const unsigned char **in, long len);
int i2d_ASN1_IA5STRING(const ASN1_IA5STRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_GENERALSTRING_it(void);
ASN1_GENERALSTRING *ASN1_GENERALSTRING_new(void);
void ASN1_GENERALSTRING_free(ASN1_GENERALSTRING *a);
ASN1_GENERALSTRING *d2i_ASN1_GENERALSTRING(ASN1_GENERALSTRING **a, const unsigned char **in, long len);
int i2d_ASN1_GENERALSTRING(const ASN1_GENERALSTRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_UTCTIME_it(void);
ASN1_UTCTIME *ASN1_UTCTIME_new(void);
void ASN1_UTCTIME_free(ASN1_UTCTIME *a);
ASN1_UTCTIME *d2i_ASN1_UTCTIME(ASN1_UTCTIME **a, const unsigned char **in, long len);
int i2d_ASN1_UTCTIME(const ASN1_UTCTIME *a, unsigned char **out);

const ASN1_ITEM *ASN1_GENERALIZEDTIME_it(void);
ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_new(void);
void ASN1_GENERALIZEDTIME_free(ASN1_GENERALIZEDTIME *a);
ASN1_GENERALIZEDTIME *d2i_ASN1_GENERALIZEDTIME(ASN1_GENERALIZEDTIME **a, const unsigned char **in, long len);
int i2d_ASN1_GENERALIZEDTIME(const ASN1_GENERALIZEDTIME *a, unsigned char **out);

const ASN1_ITEM *ASN1_VISIBLESTRING_it(void);
ASN1_VISIBLESTRING *ASN1_VISIBLESTRING_new(void);
void ASN1_VISIBLESTRING_free(ASN1_VISIBLESTRING *a);
ASN1_VISIBLESTRING *d2i_ASN1_VISIBLESTRING(ASN1_VISIBLESTRING **a, const unsigned char **in, long len);
int i2d_ASN1_VISIBLESTRING(const ASN1_VISIBLESTRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_UNIVERSALSTRING_it(void);
ASN1_UNIVERSALSTRING *ASN1_UNIVERSALSTRING_new(void);
void ASN1_UNIVERSALSTRING_free(ASN1_UNIVERSALSTRING *a);
ASN1_UNIVERSALSTRING *d2i_ASN1_UNIVERSALSTRING(ASN1_UNIVERSALSTRING **a, const unsigned char **in, long len);
int i2d_ASN1_UNIVERSALSTRING(const ASN1_UNIVERSALSTRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_BMPSTRING_it(void);
ASN1_BMPSTRING *ASN1_BMPSTRING_new(void);
void ASN1_BMPSTRING_free(ASN1_BMPSTRING *a);
ASN1_BMPSTRING *d2i_ASN1_BMPSTRING(ASN1_BMPSTRING **a, const unsigned char **in, long len);
int i2d_ASN1_BMPSTRING(const ASN1_BMPSTRING *a, unsigned char **out);

/* Created by the codec: ASN1_NULL_new gives the marker 1, a handle that
 * points nowhere; the multi-string types a string of type -1 that decoding
 * gives its tag. */
const ASN1_ITEM *ASN1_NULL_it(void);
ASN1_NULL *ASN1_NULL_new(void);
void ASN1_NULL_free(ASN1_NULL *a);
ASN1_NULL *d2i_ASN1_NULL(ASN1_NULL **a, const unsigned char **in, long len);
int i2d_ASN1_NULL(const ASN1_NULL *a, unsigned char **out);

const ASN1_ITEM *ASN1_PRINTABLE_it(void);
ASN1_PRINTABLE *ASN1_PRINTABLE_new(void);
void ASN1_PRINTABLE_free(ASN1_PRINTABLE *a);
ASN1_PRINTABLE *d2i_ASN1_PRINTABLE(ASN1_PRINTABLE **a, const unsigned char **in, long len);
int i2d_ASN1_PRINTABLE(const ASN1_PRINTABLE *a, unsigned char **out);

const ASN1_ITEM *DISPLAYTEXT_it(void);
DISPLAYTEXT *DISPLAYTEXT_new(void);
void DISPLAYTEXT_free(DISPLAYTEXT *a);
DISPLAYTEXT *d2i_DISPLAYTEXT(DISPLAYTEXT **a, const unsigned char **in, long len);
int i2d_DISPLAYTEXT(const DISPLAYTEXT *a, unsigned char **out);

const ASN1_ITEM *DIRECTORYSTRING_it(void);
DIRECTORYSTRING *DIRECTORYSTRING_new(void);
void DIRECTORYSTRING_free(DIRECTORYSTRING *a);
DIRECTORYSTRING *d2i_DIRECTORYSTRING(DIRECTORYSTRING **a, const unsigned char **in, long len);
int i2d_DIRECTORYSTRING(const DIRECTORYSTRING *a, unsigned char **out);

const ASN1_ITEM *ASN1_ANY_it(void);
ASN1_TYPE *ASN1_TYPE_new(void);
void ASN1_TYPE_free(ASN1_TYPE *a);
ASN1_TYPE *d2i_ASN1_TYPE(ASN1_TYPE **a, const unsigned char **in, long len);
int i2d_ASN1_TYPE(const ASN1_TYPE *a, unsigned char **out);

const ASN1_ITEM *ASN1_SEQUENCE_ANY_it(void);
ASN1_SEQUENCE_ANY *d2i_ASN1_SEQUENCE_ANY(ASN1_SEQUENCE_ANY **a, const unsigned char **in,
                                         long len);
int i2d_ASN1_SEQUENCE_ANY(const ASN1_SEQUENCE_ANY *a, unsigned char **out);
/* Encoding sorts the members into DER order; the stack keeps its order. */
const ASN1_ITEM *ASN1_SET_ANY_it(void);
ASN1_SEQUENCE_ANY *d2i_ASN1_SET_ANY(ASN1_SEQUENCE_ANY **a, const unsigned char **in, long len);
int i2d_ASN1_SET_ANY(const ASN1_SEQUENCE_ANY *a, unsigned char **out);

const ASN1_ITEM *ASN1_OBJECT_it(void);
/* A whole SEQUENCE kept as its encoding. */
const ASN1_ITEM *ASN1_SEQUENCE_it(void);
/* BOOLEAN without default, DEFAULT TRUE and DEFAULT FALSE. */
const ASN1_ITEM *ASN1_BOOLEAN_it(void);
const ASN1_ITEM *ASN1_TBOOLEAN_it(void);
const ASN1_ITEM *ASN1_FBOOLEAN_it(void);
/* An OCTET STRING that may stand for content streamed later. */
const ASN1_ITEM *ASN1_OCTET_STRING_NDEF_it(void);

/* ---- streaming output, packing, and copying items through streams ---- */

/* The encode and decode functions of the forms driven by a function pair. */
typedef int i2d_of_void(const void *x, unsigned char **out);
typedef void *d2i_of_void(void **x, const unsigned char **in, long len);

/* Prefix and suffix producers of the "asn1" filter: (stream, bytes,
 * length, address of the extra argument) -> 1 or 0. */
typedef int asn1_ps_func(BIO *b, unsigned char **pbuf, int *plen, void *parg);

#define BIO_C_SET_PREFIX 149
#define BIO_C_GET_PREFIX 150
#define BIO_C_SET_SUFFIX 151
#define BIO_C_GET_SUFFIX 152
#define BIO_C_SET_EX_ARG 153
#define BIO_C_GET_EX_ARG 154

const struct bio_method_st *BIO_f_asn1(void);
int BIO_asn1_set_prefix(BIO *b, asn1_ps_func *prefix, asn1_ps_func *prefix_free);
int BIO_asn1_get_prefix(BIO *b, asn1_ps_func **pprefix, asn1_ps_func **pprefix_free);
int BIO_asn1_set_suffix(BIO *b, asn1_ps_func *suffix, asn1_ps_func *suffix_free);
int BIO_asn1_get_suffix(BIO *b, asn1_ps_func **psuffix, asn1_ps_func **psuffix_free);
BIO *BIO_new_NDEF(BIO *out, ASN1_VALUE *val, const ASN1_ITEM *it);

ASN1_STRING *ASN1_item_pack(void *obj, const ASN1_ITEM *it, ASN1_OCTET_STRING **oct);
void *ASN1_item_unpack(const ASN1_STRING *oct, const ASN1_ITEM *it);
void *ASN1_item_unpack_ex(const ASN1_STRING *oct, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                          const char *propq);
ASN1_TYPE *ASN1_TYPE_pack_sequence(const ASN1_ITEM *it, void *s, ASN1_TYPE **t);
void *ASN1_TYPE_unpack_sequence(const ASN1_ITEM *it, const ASN1_TYPE *t);

void *ASN1_dup(i2d_of_void *i2d, d2i_of_void *d2i, const void *x);
void *ASN1_item_dup(const ASN1_ITEM *it, const void *x);
/* x: the address of the object pointer to decode into, or null. */
void *ASN1_d2i_bio(void *(*xnew)(void), d2i_of_void *d2i, BIO *in, void **x);
void *ASN1_item_d2i_bio(const ASN1_ITEM *it, BIO *in, void *x);
void *ASN1_item_d2i_bio_ex(const ASN1_ITEM *it, BIO *in, void *x, KRVN_LIB_CTX *libctx,
                           const char *propq);
int ASN1_i2d_bio(i2d_of_void *i2d, BIO *out, const void *x);
int ASN1_item_i2d_bio(const ASN1_ITEM *it, BIO *out, const void *x);
int ASN1_digest(i2d_of_void *i2d, const EVP_MD *type, char *data, unsigned char *md, unsigned int *len);
int ASN1_item_digest(const ASN1_ITEM *it, const EVP_MD *md, void *asn, unsigned char *data, unsigned int *len);
BIO *ASN1_item_i2d_mem_bio(const ASN1_ITEM *it, const ASN1_VALUE *val);

/* ---- generator strings and string-type mask texts ---- */

/* A value described by a generator string; SEQUENCE and SET take their
 * elements from the configuration's sections. Null on failure. */
ASN1_TYPE *ASN1_generate_nconf(const char *str, CONF *nconf);
ASN1_TYPE *ASN1_generate_v3(const char *str, X509V3_CTX *cnf);
/* "|"-separated type names (or "DIR") to a type mask; 1 when every name
 * was accepted. */
int ASN1_str2mask(const char *str, unsigned long *pmask);

/* ---- configuration modules ---- */

/* Register "oid_section" (objects from a section's lines) and
 * "stbl_section" (string-table rows) with the configuration modules. */
void ASN1_add_oid_module(void);
void ASN1_add_stable_module(void);

/* ---- printing of key components ---- */

/* Lower-case hexadecimal with colons, fifteen bytes to a line. */
int ASN1_buf_print(BIO *bp, const unsigned char *buf, size_t buflen, int indent);
int ASN1_bn_print(BIO *bp, const char *number, const BIGNUM *num, unsigned char *ign,
                  int indent);

/* ---- ANY values holding an OCTET STRING, or an INTEGER with one ---- */

/* 1, or 0 with a leaves unchanged. */
int ASN1_TYPE_set_octetstring(ASN1_TYPE *a, const unsigned char *data, int len);
/* The string's full length (copying at most max_len bytes to data when
 * given), or -1 when a holds no OCTET STRING. */
int ASN1_TYPE_get_octetstring(const ASN1_TYPE *a, unsigned char *data, int max_len);
/* SEQUENCE { INTEGER num, OCTET STRING data }; num must fit 32 bits. */
int ASN1_TYPE_set_int_octetstring(ASN1_TYPE *a, long num, const unsigned char *data, int len);
int ASN1_TYPE_get_int_octetstring(const ASN1_TYPE *a, long *num, unsigned char *data, int max_len);

/* S/MIME: the opaque and clear-signed MIME forms of a DER object, read
 * and written by its item, and the line-end canonicaliser. */
#define SMIME_TEXT 0x1
#define SMIME_DETACHED 0x40
#define SMIME_BINARY 0x80
#define SMIME_OLDMIME 0x400
#define SMIME_CRLFEOL 0x800
#define SMIME_STREAM 0x1000
#define SMIME_REUSE_DIGEST 0x8000
#define SMIME_ASCIICRLF 0x80000
struct stack_st_X509_ALGOR;
int SMIME_write_ASN1_ex(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid,
                        struct stack_st_X509_ALGOR *mdalgs, const ASN1_ITEM *it, KRVN_LIB_CTX *libctx,
                        const char *propq);
int SMIME_write_ASN1(BIO *bio, ASN1_VALUE *val, BIO *data, int flags, int ctype_nid, int econt_nid,
                     struct stack_st_X509_ALGOR *mdalgs, const ASN1_ITEM *it);
ASN1_VALUE *SMIME_read_ASN1_ex(BIO *bio, int flags, BIO **bcont, const ASN1_ITEM *it, ASN1_VALUE **x,
                               KRVN_LIB_CTX *libctx, const char *propq);
ASN1_VALUE *SMIME_read_ASN1(BIO *bio, BIO **bcont, const ASN1_ITEM *it);
int SMIME_crlf_copy(BIO *in, BIO *out, int flags);
int SMIME_text(BIO *in, BIO *out);
int i2d_ASN1_bio_stream(BIO *out, ASN1_VALUE *val, BIO *in, int flags, const ASN1_ITEM *it);
int PEM_write_bio_ASN1_stream(BIO *out, ASN1_VALUE *val, BIO *in, int flags, const char *hdr,
                              const ASN1_ITEM *it);

#ifdef __cplusplus
}
#endif

#endif
