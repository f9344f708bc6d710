/* Parameter records: a named, typed value exchanged between the toolkit and
 * its providers and callers, and the builder that makes whole arrays of
 * them. An array of records ends with a record whose key is null. */
#ifndef KORVANE_PARAMS_H
#define KORVANE_PARAMS_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Type codes of data_type. Integers are in native byte order, any size. */
#define KRVN_PARAM_INTEGER 1
#define KRVN_PARAM_UNSIGNED_INTEGER 2
#define KRVN_PARAM_REAL 3
#define KRVN_PARAM_UTF8_STRING 4
#define KRVN_PARAM_OCTET_STRING 5
#define KRVN_PARAM_UTF8_PTR 6
#define KRVN_PARAM_OCTET_PTR 7
/* Only in the end record of an array allocated in one block: `data` names
 * the separately allocated secure block (or is null), `data_size` its size. */
#define KRVN_PARAM_ALLOCATED_END 127

/* return_size of a record that no setter has written. */
#define KRVN_PARAM_NOT_MODIFIED ((uint32_t)0xFFFFFFFFu)

struct krvn_param_st {
  const char *key; /* null in the record that ends an array */
  uint32_t data_type;
  void *data; /* may be null when only the size is asked for */
  uint32_t data_size;
  uint32_t return_size;
};

/* A callback that receives a parameter array and its caller's argument. */
typedef int KRVN_CALLBACK(const KRVN_PARAM params[], void *arg);

typedef struct krvn_param_bld_st KRVN_PARAM_BLD;

/* ---- lookup and state ---- */
KRVN_PARAM *KRVN_PARAM_locate(KRVN_PARAM *p, const char *key);
const KRVN_PARAM *KRVN_PARAM_locate_const(const KRVN_PARAM *p, const char *key);
int KRVN_PARAM_modified(const KRVN_PARAM *p);
void KRVN_PARAM_set_all_not_modified(KRVN_PARAM *p);

/* ---- constructors ---- */
KRVN_PARAM KRVN_PARAM_construct_int(const char *key, int *buf);
KRVN_PARAM KRVN_PARAM_construct_uint(const char *key, unsigned int *buf);
KRVN_PARAM KRVN_PARAM_construct_long(const char *key, long *buf);
KRVN_PARAM KRVN_PARAM_construct_ulong(const char *key, unsigned long *buf);
KRVN_PARAM KRVN_PARAM_construct_int32(const char *key, int32_t *buf);
KRVN_PARAM KRVN_PARAM_construct_uint32(const char *key, uint32_t *buf);
KRVN_PARAM KRVN_PARAM_construct_int64(const char *key, int64_t *buf);
KRVN_PARAM KRVN_PARAM_construct_uint64(const char *key, uint64_t *buf);
KRVN_PARAM KRVN_PARAM_construct_size_t(const char *key, size_t *buf);
KRVN_PARAM KRVN_PARAM_construct_time_t(const char *key, time_t *buf);
KRVN_PARAM KRVN_PARAM_construct_BN(const char *key, unsigned char *buf, size_t bsize);
KRVN_PARAM KRVN_PARAM_construct_double(const char *key, double *buf);
KRVN_PARAM KRVN_PARAM_construct_utf8_string(const char *key, char *buf, size_t bsize);
KRVN_PARAM KRVN_PARAM_construct_utf8_ptr(const char *key, char **buf, size_t bsize);
KRVN_PARAM KRVN_PARAM_construct_octet_string(const char *key, void *buf, size_t bsize);
KRVN_PARAM KRVN_PARAM_construct_octet_ptr(const char *key, void **buf, size_t bsize);
KRVN_PARAM KRVN_PARAM_construct_end(void);

/* ---- numbers: never truncated, refused when they do not fit ---- */
int KRVN_PARAM_get_int(const KRVN_PARAM *p, int *val);
int KRVN_PARAM_get_uint(const KRVN_PARAM *p, unsigned int *val);
int KRVN_PARAM_get_long(const KRVN_PARAM *p, long *val);
int KRVN_PARAM_get_ulong(const KRVN_PARAM *p, unsigned long *val);
int KRVN_PARAM_get_int32(const KRVN_PARAM *p, int32_t *val);
int KRVN_PARAM_get_uint32(const KRVN_PARAM *p, uint32_t *val);
int KRVN_PARAM_get_int64(const KRVN_PARAM *p, int64_t *val);
int KRVN_PARAM_get_uint64(const KRVN_PARAM *p, uint64_t *val);
int KRVN_PARAM_get_size_t(const KRVN_PARAM *p, size_t *val);
int KRVN_PARAM_get_time_t(const KRVN_PARAM *p, time_t *val);
int KRVN_PARAM_get_double(const KRVN_PARAM *p, double *val);

int KRVN_PARAM_set_int(KRVN_PARAM *p, int val);
int KRVN_PARAM_set_uint(KRVN_PARAM *p, unsigned int val);
int KRVN_PARAM_set_long(KRVN_PARAM *p, long val);
int KRVN_PARAM_set_ulong(KRVN_PARAM *p, unsigned long val);
int KRVN_PARAM_set_int32(KRVN_PARAM *p, int32_t val);
int KRVN_PARAM_set_uint32(KRVN_PARAM *p, uint32_t val);
int KRVN_PARAM_set_int64(KRVN_PARAM *p, int64_t val);
int KRVN_PARAM_set_uint64(KRVN_PARAM *p, uint64_t val);
int KRVN_PARAM_set_size_t(KRVN_PARAM *p, size_t val);
int KRVN_PARAM_set_time_t(KRVN_PARAM *p, time_t val);
int KRVN_PARAM_set_double(KRVN_PARAM *p, double val);

/* Big numbers: a signed record holds two's complement, an unsigned one the
 * magnitude; the getter fills *val or, when it is null, a new number. */
int KRVN_PARAM_get_BN(const KRVN_PARAM *p, BIGNUM **val);
int KRVN_PARAM_set_BN(KRVN_PARAM *p, const BIGNUM *val);

/* ---- strings and pointers ---- */
int KRVN_PARAM_get_utf8_string(const KRVN_PARAM *p, char **val, size_t max_len);
int KRVN_PARAM_set_utf8_string(KRVN_PARAM *p, const char *val);
int KRVN_PARAM_get_octet_string(const KRVN_PARAM *p, void **val, size_t max_len,
                                size_t *used_len);
int KRVN_PARAM_set_octet_string(KRVN_PARAM *p, const void *val, size_t len);
int KRVN_PARAM_get_utf8_ptr(const KRVN_PARAM *p, const char **val);
int KRVN_PARAM_set_utf8_ptr(KRVN_PARAM *p, const char *val);
int KRVN_PARAM_get_octet_ptr(const KRVN_PARAM *p, const void **val, size_t *used_len);
int KRVN_PARAM_set_octet_ptr(KRVN_PARAM *p, const void *val, size_t used_len);
int KRVN_PARAM_get_utf8_string_ptr(const KRVN_PARAM *p, const char **val);
int KRVN_PARAM_get_octet_string_ptr(const KRVN_PARAM *p, const void **val, size_t *used_len);

/* ---- whole arrays in one allocation, freed with KRVN_PARAM_free ---- */
KRVN_PARAM_BLD *KRVN_PARAM_BLD_new(void);
void KRVN_PARAM_BLD_free(KRVN_PARAM_BLD *bld);
KRVN_PARAM *KRVN_PARAM_BLD_to_param(KRVN_PARAM_BLD *bld);
int KRVN_PARAM_BLD_push_int(KRVN_PARAM_BLD *bld, const char *key, int val);
int KRVN_PARAM_BLD_push_uint(KRVN_PARAM_BLD *bld, const char *key, unsigned int val);
int KRVN_PARAM_BLD_push_long(KRVN_PARAM_BLD *bld, const char *key, long val);
int KRVN_PARAM_BLD_push_ulong(KRVN_PARAM_BLD *bld, const char *key, unsigned long val);
int KRVN_PARAM_BLD_push_int32(KRVN_PARAM_BLD *bld, const char *key, int32_t val);
int KRVN_PARAM_BLD_push_uint32(KRVN_PARAM_BLD *bld, const char *key, uint32_t val);
int KRVN_PARAM_BLD_push_int64(KRVN_PARAM_BLD *bld, const char *key, int64_t val);
int KRVN_PARAM_BLD_push_uint64(KRVN_PARAM_BLD *bld, const char *key, uint64_t val);
int KRVN_PARAM_BLD_push_size_t(KRVN_PARAM_BLD *bld, const char *key, size_t val);
int KRVN_PARAM_BLD_push_time_t(KRVN_PARAM_BLD *bld, const char *key, time_t val);
int KRVN_PARAM_BLD_push_double(KRVN_PARAM_BLD *bld, const char *key, double val);
/* The number is read when the array is built; a null number is built as
 * zero bytes (none for push_BN, `sz` for push_BN_pad). */
int KRVN_PARAM_BLD_push_BN(KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn);
int KRVN_PARAM_BLD_push_BN_pad(KRVN_PARAM_BLD *bld, const char *key, const BIGNUM *bn,
                               size_t sz);
int KRVN_PARAM_BLD_push_utf8_string(KRVN_PARAM_BLD *bld, const char *key, const char *buf,
                                    size_t bsize);
int KRVN_PARAM_BLD_push_utf8_ptr(KRVN_PARAM_BLD *bld, const char *key, char *buf, size_t bsize);
int KRVN_PARAM_BLD_push_octet_string(KRVN_PARAM_BLD *bld, const char *key, const void *buf,
                                     size_t bsize);
int KRVN_PARAM_BLD_push_octet_ptr(KRVN_PARAM_BLD *bld, const char *key, void *buf, size_t bsize);

KRVN_PARAM *KRVN_PARAM_dup(const KRVN_PARAM *p);
KRVN_PARAM *KRVN_PARAM_merge(const KRVN_PARAM *p1, const KRVN_PARAM *p2);
void KRVN_PARAM_free(KRVN_PARAM *p);

/* A record of the type that `paramdefs` gives for `key` (a "hex" prefix
 * marks a hexadecimal value); the caller frees its data with CRYPTO_free. */
int KRVN_PARAM_allocate_from_text(KRVN_PARAM *to, const KRVN_PARAM *paramdefs, const char *key,
                                  const char *value, size_t value_n, int *found);

#ifdef __cplusplus
}
#endif

#endif
