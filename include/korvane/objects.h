/* The object database: numeric identifiers (NIDs), short and long names
 * and the encodings of OBJECT IDENTIFIERs, built in and added at run time. */
#ifndef KORVANE_OBJECTS_H
#define KORVANE_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/asn1.h"
#include "korvane/objerr.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Because this is 0, a NID can be tested directly as a truth value, which requires real objects to
   have non-zero numbers. */
#define NID_undef 0
#define NID_rsaEncryption 6
#define SN_undef "UNDEF"
#define LN_undef "undefined"

/* Flags of OBJ_bsearch_ex. */
#define OBJ_BSEARCH_VALUE_ON_NOMATCH 0x01
/* The two flags are separate bits, so both can be passed together as 0x03. */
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
/* Being a binary search, it needs num elements of size bytes already sorted in the order cmp
   defines; otherwise entries that are present can be missed. */
const void *OBJ_bsearch(const void *key, const void *base, int num, int size,
                        int (*cmp)(const void *, const void *));
const void *OBJ_bsearch_ex(const void *key, const void *base, int num, int size,
                           int (*cmp)(const void *, const void *), int flags);
int OBJ_new_nid(int num);
int OBJ_add_object(const ASN1_OBJECT *obj);
int OBJ_create(const char *oid, const char *sn, const char *ln);
int OBJ_create_objects(BIO *in);
size_t OBJ_length(const ASN1_OBJECT *obj);
/* The bytes have to be read together with OBJ_length, as an encoding may itself contain zero
   bytes: 1.2.0 becomes 2A 00, since 1 * 40 + 2 is 42 and the last arc is 0. */
const unsigned char *OBJ_get0_data(const ASN1_OBJECT *obj);

/* ---- the name table: (type, name) -> data, with aliases ---- */

#define OBJ_NAME_TYPE_UNDEF 0x00
#define OBJ_NAME_TYPE_MD_METH 0x01
#define OBJ_NAME_TYPE_CIPHER_METH 0x02
#define OBJ_NAME_TYPE_PKEY_METH 0x03
#define OBJ_NAME_TYPE_COMP_METH 0x04
#define OBJ_NAME_TYPE_MAC_METH 0x05
#define OBJ_NAME_TYPE_KDF_METH 0x06
#define OBJ_NAME_TYPE_NUM 0x07
/* This bit lies above the type numbers listed here, so it can be combined with one and masked off
   again: 0x8000 | 0x02 gives 0x8002 for an alias among the ciphers. */
#define OBJ_NAME_ALIAS 0x8000

typedef struct obj_name_st {
  int32_t type;
  int32_t alias;
  const char *name;
  const char *data;
} OBJ_NAME;

int OBJ_NAME_init(void);
/* The hash and the comparison have to agree: names that compare equal must hash alike, or a lookup
   searches the wrong bucket and misses the entry. */
int OBJ_NAME_new_index(uint32_t (*hash_func)(const char *),
                       int (*cmp_func)(const char *, const char *),
                       void (*free_func)(const char *, int, const char *));
const char *OBJ_NAME_get(const char *name, int type);
int OBJ_NAME_add(const char *name, int type, const char *data);
int OBJ_NAME_remove(const char *name, int type);
void OBJ_NAME_cleanup(int type);
void OBJ_NAME_do_all(int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg);
void OBJ_NAME_do_all_sorted(int type, void (*fn)(const OBJ_NAME *, void *arg), void *arg);

/* ---- signature algorithms: (signature) <-> (digest, key type) ---- */

int OBJ_find_sigid_algs(int signid, int *pdig_nid, int *ppkey_nid);
int OBJ_find_sigid_by_algs(int *psignid, int dig_nid, int pkey_nid);
int OBJ_add_sigid(int signid, int dig_id, int pkey_id);
void OBJ_sigid_free(void);

#ifdef __cplusplus
}
#endif

#endif
