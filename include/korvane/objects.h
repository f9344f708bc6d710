/* The object database: numeric identifiers (NIDs), short and long names
 * and the encodings of OBJECT IDENTIFIERs, built in and added at run time. */
#ifndef KORVANE_OBJECTS_H
#define KORVANE_OBJECTS_H

#include <stddef.h>

#include "include/korvane/asn1.h"
#include "include/korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NID_undef 0
#define NID_rsaEncryption 6
#define SN_undef "UNDEF"
#define LN_undef "undefined"

/* Flags of OBJ_bsearch_ex. */
#define OBJ_BSEARCH_VALUE_ON_NOMATCH 0x01
#define OBJ_BSEARCH_FIRST_VALUE_ON_MATCH 0x02

ASN1_OBJECT *OBJ_dup(const ASN1_OBJECT *o);
ASN1_OBJECT *OBJ_nid2obj(int n);
const char *OBJ_nid2ln(int n);
const char *OBJ_nid2sn(int n);
int OBJ_obj2nid(const ASN1_OBJECT *o);
ASN1_OBJECT *OBJ_txt2obj(const char *s, int no_name);
int OBJ_obj2txt(char *buf, int buf_len, const ASN1_OBJECT *a, int no_name);
int OBJ_txt2nid(const char *s);
int OBJ_ln2nid(const char *s);
int OBJ_sn2nid(const char *s);
int OBJ_cmp(const ASN1_OBJECT *a, const ASN1_OBJECT *b);
const void *OBJ_bsearch(const void *key, const void *base, int num, int size,
                        int (*cmp)(const void *, const void *));
const void *OBJ_bsearch_ex(const void *key, const void *base, int num, int size,
                           int (*cmp)(const void *, const void *), int flags);
int OBJ_new_nid(int num);
int OBJ_add_object(const ASN1_OBJECT *obj);
int OBJ_create(const char *oid, const char *sn, const char *ln);
int OBJ_create_objects(BIO *in);
size_t OBJ_length(const ASN1_OBJECT *obj);
const unsigned char *OBJ_get0_data(const ASN1_OBJECT *obj);

#ifdef __cplusplus
}
#endif

#endif
