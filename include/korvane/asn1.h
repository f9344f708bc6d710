/* ASN.1: identifier-and-length headers, string values and OBJECT IDENTIFIER
 * records. Later sections add the item codec. */
#ifndef KORVANE_ASN1_H
#define KORVANE_ASN1_H

#include <stdint.h>

#include "include/korvane/types.h"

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

#ifdef __cplusplus
}
#endif

#endif
