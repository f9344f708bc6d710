/* The classic hash table: chained buckets that grow and shrink one at a
 * time (linear hashing), holding untyped items that are their own keys. It
 * never owns its items. Typed tables below install four adapters that cast
 * and forward, so typed hash, comparison and walk functions can be used. */
#ifndef KORVANE_LHASH_H
#define KORVANE_LHASH_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct korvane_lhash_st KORVANE_LHASH;

typedef uint32_t (*KORVANE_LH_HASHFUNC)(const void *item);
/* (stored item, key) -> 0 when equal */
typedef int (*KORVANE_LH_COMPFUNC)(const void *item, const void *key);
typedef void (*KORVANE_LH_DOALL_FUNC)(void *item);
typedef void (*KORVANE_LH_DOALL_FUNCARG)(void *item, void *arg);

typedef uint32_t (*KORVANE_LH_HASHFUNCTHUNK)(const void *item, KORVANE_LH_HASHFUNC hfn);
typedef int (*KORVANE_LH_COMPFUNCTHUNK)(const void *item, const void *key, KORVANE_LH_COMPFUNC cfn);
typedef void (*KORVANE_LH_DOALL_FUNC_THUNK)(void *item, KORVANE_LH_DOALL_FUNC doall);
typedef void (*KORVANE_LH_DOALL_FUNCARG_THUNK)(void *item, void *arg, KORVANE_LH_DOALL_FUNCARG doall);

KORVANE_LHASH *KORVANE_LH_new(KORVANE_LH_HASHFUNC h, KORVANE_LH_COMPFUNC c);
KORVANE_LHASH *KORVANE_LH_set_thunks(KORVANE_LHASH *lh, KORVANE_LH_HASHFUNCTHUNK hw,
                                     KORVANE_LH_COMPFUNCTHUNK cw, KORVANE_LH_DOALL_FUNC_THUNK daw,
                                     KORVANE_LH_DOALL_FUNCARG_THUNK daaw);
void KORVANE_LH_free(KORVANE_LHASH *lh);
/* The table's statistics written to a stream. */
void KORVANE_LH_stats_bio(const KORVANE_LHASH *lh, BIO *out);
void KORVANE_LH_node_stats_bio(const KORVANE_LHASH *lh, BIO *out);
void KORVANE_LH_node_usage_stats_bio(const KORVANE_LHASH *lh, BIO *out);
void KORVANE_LH_flush(KORVANE_LHASH *lh);
void *KORVANE_LH_insert(KORVANE_LHASH *lh, void *data);
void *KORVANE_LH_delete(KORVANE_LHASH *lh, const void *data);
void *KORVANE_LH_retrieve(KORVANE_LHASH *lh, const void *data);
void KORVANE_LH_doall(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNC func);
void KORVANE_LH_doall_arg(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG func, void *arg);
void KORVANE_LH_doall_arg_thunk(KORVANE_LHASH *lh, KORVANE_LH_DOALL_FUNCARG_THUNK daaw,
                                KORVANE_LH_DOALL_FUNCARG fn, void *arg);
uint32_t KORVANE_LH_strhash(const char *c);
uint32_t KORVANE_LH_num_items(const KORVANE_LHASH *lh);
int KORVANE_LH_error(KORVANE_LHASH *lh);
uint32_t KORVANE_LH_get_down_load(const KORVANE_LHASH *lh);
void KORVANE_LH_set_down_load(KORVANE_LHASH *lh, uint32_t down_load);

#ifdef __cplusplus
}
#endif

/* A program that calls the toolkit through interface "main" reads this
 * header before the interface record is complete, so its typed tables
 * reach the operations above through forwarders declared here and defined
 * in inline4/quorix.h once the record is (as korvane/stack.h does). The
 * toolkit itself, and a program linking its static archive, call the
 * operations directly. */
#ifdef QUORIX_INTERFACE_CALLS
#include "korvane/lhash_forward.h"
#define KRVN_LH_CALL_(fn) quorix_##fn##_
#else
#define KRVN_LH_CALL_(fn) fn
#endif

/* The adapters call the typed function directly. Inside the toolkit's own
 * build include/internal/lhash.h sends them through the native-or-68k bridge
 * instead, like every call of caller code. */
#ifndef KRVN_LH_FORWARD_
#define KRVN_LH_FORWARD_(fn, ...) (fn)(__VA_ARGS__)
#endif

/* Typed tables. KORVANE_LHASH_OF(T) names the table of pointers to T;
 * KRVN_DEFINE_LHASH_OF(T) defines lh_T_new (which installs the adapters),
 * lh_T_insert and the rest, with typed hash (const T *), comparison
 * (const T *, const T *) and walk (T *) functions. */
#define KORVANE_LHASH_OF(type) struct lhash_st_##type

/* A typed table defines every operation; a file uses only some of them. */
#if defined(__GNUC__)
#define KRVN_LH_INLINE_ static inline __attribute__((unused))
#else
#define KRVN_LH_INLINE_ static inline
#endif

#define KRVN_DEFINE_LHASH_OF(type)                                                                      \
  KORVANE_LHASH_OF(type);                                                                               \
  typedef uint32_t (*lh_##type##_hashfunc)(const type *a);                                              \
  typedef int (*lh_##type##_compfunc)(const type *a, const type *b);                                    \
  typedef void (*lh_##type##_doallfunc)(type *a);                                                       \
  KRVN_LH_INLINE_ uint32_t lh_##type##_hash_thunk(const void *data, KORVANE_LH_HASHFUNC hfn) {          \
    return KRVN_LH_FORWARD_((lh_##type##_hashfunc)hfn, (const type *)data);                             \
  }                                                                                                     \
  KRVN_LH_INLINE_ int lh_##type##_comp_thunk(const void *da, const void *db, KORVANE_LH_COMPFUNC cfn) { \
    return KRVN_LH_FORWARD_((lh_##type##_compfunc)cfn, (const type *)da, (const type *)db);             \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_doall_thunk(void *node, KORVANE_LH_DOALL_FUNC doall) {               \
    KRVN_LH_FORWARD_((lh_##type##_doallfunc)doall, (type *)node);                                       \
  }                                                                                                     \
  KRVN_LH_INLINE_ KORVANE_LHASH *lh_##type##_untyped_(const KORVANE_LHASH_OF(type) *lh) {               \
    return (KORVANE_LHASH *)lh;                                                                         \
  }                                                                                                     \
  KRVN_LH_INLINE_ KORVANE_LHASH_OF(type) *lh_##type##_new(lh_##type##_hashfunc hfn,                     \
                                                        lh_##type##_compfunc cfn) {                     \
    return (KORVANE_LHASH_OF(type) *)KRVN_LH_CALL_(KORVANE_LH_set_thunks)(                              \
        KRVN_LH_CALL_(KORVANE_LH_new)((KORVANE_LH_HASHFUNC)hfn, (KORVANE_LH_COMPFUNC)cfn),              \
        lh_##type##_hash_thunk, lh_##type##_comp_thunk, lh_##type##_doall_thunk, NULL);                 \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_free(KORVANE_LHASH_OF(type) *lh) {                                   \
    KRVN_LH_CALL_(KORVANE_LH_free)(lh_##type##_untyped_(lh));                                           \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_flush(KORVANE_LHASH_OF(type) *lh) {                                  \
    KRVN_LH_CALL_(KORVANE_LH_flush)(lh_##type##_untyped_(lh));                                          \
  }                                                                                                     \
  KRVN_LH_INLINE_ type *lh_##type##_insert(KORVANE_LHASH_OF(type) *lh, type *d) {                       \
    return (type *)KRVN_LH_CALL_(KORVANE_LH_insert)(lh_##type##_untyped_(lh), d);                       \
  }                                                                                                     \
  KRVN_LH_INLINE_ type *lh_##type##_delete(KORVANE_LHASH_OF(type) *lh, const type *d) {                 \
    return (type *)KRVN_LH_CALL_(KORVANE_LH_delete)(lh_##type##_untyped_(lh), d);                       \
  }                                                                                                     \
  KRVN_LH_INLINE_ type *lh_##type##_retrieve(KORVANE_LHASH_OF(type) *lh, const type *d) {               \
    return (type *)KRVN_LH_CALL_(KORVANE_LH_retrieve)(lh_##type##_untyped_(lh), d);                     \
  }                                                                                                     \
  KRVN_LH_INLINE_ int lh_##type##_error(KORVANE_LHASH_OF(type) *lh) {                                   \
    return KRVN_LH_CALL_(KORVANE_LH_error)(lh_##type##_untyped_(lh));                                   \
  }                                                                                                     \
  KRVN_LH_INLINE_ uint32_t lh_##type##_num_items(const KORVANE_LHASH_OF(type) *lh) {                    \
    return KRVN_LH_CALL_(KORVANE_LH_num_items)((const KORVANE_LHASH *)lh);                              \
  }                                                                                                     \
  KRVN_LH_INLINE_ uint32_t lh_##type##_get_down_load(const KORVANE_LHASH_OF(type) *lh) {                \
    return KRVN_LH_CALL_(KORVANE_LH_get_down_load)((const KORVANE_LHASH *)lh);                          \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_set_down_load(KORVANE_LHASH_OF(type) *lh, uint32_t dl) {             \
    KRVN_LH_CALL_(KORVANE_LH_set_down_load)(lh_##type##_untyped_(lh), dl);                              \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_doall(KORVANE_LHASH_OF(type) *lh, lh_##type##_doallfunc doall) {     \
    KRVN_LH_CALL_(KORVANE_LH_doall)(lh_##type##_untyped_(lh), (KORVANE_LH_DOALL_FUNC)doall);            \
  }

/* A walk with a typed argument: defines lh_T_doall_ARGT (table, walk
 * function (T *, ARGT *), argument), with its own adapter. */
#define KRVN_DEFINE_LHASH_DOALL_ARG(type, argtype)                                                      \
  typedef void (*lh_##type##_doallfunc_##argtype)(type *a, argtype *arg);                               \
  KRVN_LH_INLINE_ void lh_##type##_doall_##argtype##_thunk(void *node, void *arg,                       \
                                                         KORVANE_LH_DOALL_FUNCARG fn) {                 \
    KRVN_LH_FORWARD_((lh_##type##_doallfunc_##argtype)fn, (type *)node, (argtype *)arg);                \
  }                                                                                                     \
  KRVN_LH_INLINE_ void lh_##type##_doall_##argtype(KORVANE_LHASH_OF(type) *lh,                          \
                                                 lh_##type##_doallfunc_##argtype fn,                    \
                                                 argtype *arg) {                                        \
    KRVN_LH_CALL_(KORVANE_LH_doall_arg_thunk)((KORVANE_LHASH *)lh, lh_##type##_doall_##argtype##_thunk, \
                               (KORVANE_LH_DOALL_FUNCARG)fn, (void *)arg);                              \
  }

#endif
