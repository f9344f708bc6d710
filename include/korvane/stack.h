/* The pointer stack: a growable array of untyped element pointers with an
 * optional comparison function. Every ordered list of the toolkit is one;
 * the typed stacks below cast element pointers and hand their functions
 * over with an adapter that calls each by its own type. A stack never
 * owns its elements. */
#ifndef KORVANE_STACK_H
#define KORVANE_STACK_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct korvane_stack_st KORVANE_STACK;

/* Compares two elements; it is handed the addresses of two element slots. */
typedef int (*KORVANE_sk_compfunc)(const void *a, const void *b);
typedef void (*KORVANE_sk_freefunc)(void *element);
typedef void *(*KORVANE_sk_copyfunc)(const void *element);
/* Adapters that a typed stack passes with its functions: each casts the
 * function back to its own type and calls it, so that no function is ever
 * called through a pointer of another type. */
typedef int (*KORVANE_sk_compfunc_thunk)(const void *a, const void *b, KORVANE_sk_compfunc cmp);
typedef void (*KORVANE_sk_freefunc_thunk)(void *element, KORVANE_sk_freefunc free_func);
typedef void *(*KORVANE_sk_copyfunc_thunk)(const void *element, KORVANE_sk_copyfunc copy);

KORVANE_STACK *KORVANE_sk_new_null(void);
KORVANE_STACK *KORVANE_sk_new(KORVANE_sk_compfunc cmp);
KORVANE_STACK *KORVANE_sk_new_reserve(KORVANE_sk_compfunc cmp, int n);
int KORVANE_sk_reserve(KORVANE_STACK *st, int n);
void KORVANE_sk_free(KORVANE_STACK *st);
void KORVANE_sk_pop_free(KORVANE_STACK *st, KORVANE_sk_freefunc func);
KORVANE_STACK *KORVANE_sk_dup(const KORVANE_STACK *st);
KORVANE_STACK *KORVANE_sk_deep_copy(const KORVANE_STACK *st, KORVANE_sk_copyfunc copy,
                                    KORVANE_sk_freefunc free_func);

int KORVANE_sk_num(const KORVANE_STACK *st);
void *KORVANE_sk_value(const KORVANE_STACK *st, int i);
void *KORVANE_sk_set(KORVANE_STACK *st, int i, const void *data);
int KORVANE_sk_insert(KORVANE_STACK *st, const void *data, int where);
int KORVANE_sk_push(KORVANE_STACK *st, const void *data);
int KORVANE_sk_unshift(KORVANE_STACK *st, const void *data);
void *KORVANE_sk_delete(KORVANE_STACK *st, int i);
void *KORVANE_sk_delete_ptr(KORVANE_STACK *st, const void *p);
void *KORVANE_sk_shift(KORVANE_STACK *st);
void *KORVANE_sk_pop(KORVANE_STACK *st);
void KORVANE_sk_zero(KORVANE_STACK *st);

int KORVANE_sk_find(KORVANE_STACK *st, const void *data);
int KORVANE_sk_find_ex(KORVANE_STACK *st, const void *data);
int KORVANE_sk_find_all(KORVANE_STACK *st, const void *data, int *pnum);
void KORVANE_sk_sort(KORVANE_STACK *st);
int KORVANE_sk_is_sorted(const KORVANE_STACK *st);
KORVANE_sk_compfunc KORVANE_sk_set_cmp_func(KORVANE_STACK *st, KORVANE_sk_compfunc cmp);
/* The adapter the stack calls its comparison through, until the
 * comparison is changed; returns the stack (null stays null). */
KORVANE_STACK *KORVANE_sk_set_cmp_thunk(KORVANE_STACK *st, KORVANE_sk_compfunc_thunk thunk);
/* As KORVANE_sk_pop_free and KORVANE_sk_deep_copy, with the functions'
 * adapters given in the call (null: the function is called as it is). */
void KORVANE_sk_pop_free_thunk(KORVANE_STACK *st, KORVANE_sk_freefunc_thunk thunk, KORVANE_sk_freefunc func);
KORVANE_STACK *KORVANE_sk_deep_copy_thunk(const KORVANE_STACK *st, KORVANE_sk_copyfunc_thunk copy_thunk,
                                          KORVANE_sk_copyfunc copy, KORVANE_sk_freefunc_thunk free_thunk,
                                          KORVANE_sk_freefunc free_func);

#ifdef __cplusplus
}
#endif

/* A program that calls the toolkit through interface "main" reads this
 * header (proto/quorix.h includes it) before the interface record is
 * complete, so its typed stacks reach the operations above through
 * forwarders that are declared here and defined in inline4/quorix.h once
 * the record is. The toolkit itself, and a program linking its static
 * archive, call the operations directly. */
#ifdef QUORIX_INTERFACE_CALLS
#include "korvane/stack_forward.h"
#define KRVN_SK_CALL_(fn) quorix_##fn##_
#else
#define KRVN_SK_CALL_(fn) fn
#endif

/* Typed stacks. KORVANE_STACK_OF(T) names the stack of pointers to T;
 * KRVN_DEFINE_STACK_OF(T) defines sk_T_num, sk_T_push and the rest as
 * inline casts around the untyped operations, with typed comparison
 * (const T *const *, const T *const *), free (T *) and copy (const T *)
 * functions, each handed over with its adapter for T.
 * KRVN_DEFINE_STACK_OF_CONST(T) does the same for stacks that hold const
 * T. */
#define KORVANE_STACK_OF(type) struct stack_st_##type

/* A typed stack defines every operation; a file uses only some of them. */
#if defined(__GNUC__)
#define KRVN_SK_INLINE_ static inline __attribute__((unused))
#else
#define KRVN_SK_INLINE_ static inline
#endif

#define KRVN_DEFINE_STACK_OF_INTERNAL_(t1, t2, t3)                                                              \
  KORVANE_STACK_OF(t1);                                                                                         \
  typedef int (*sk_##t1##_compfunc)(const t3 *const *a, const t3 *const *b);                                    \
  typedef void (*sk_##t1##_freefunc)(t3 *a);                                                                    \
  typedef t3 *(*sk_##t1##_copyfunc)(const t3 *a);                                                               \
  KRVN_SK_INLINE_ int sk_##t1##_cmp_thunk_(const void *a, const void *b, KORVANE_sk_compfunc cmp) {             \
    return ((sk_##t1##_compfunc)cmp)((const t3 *const *)a, (const t3 *const *)b);                               \
  }                                                                                                             \
  KRVN_SK_INLINE_ void sk_##t1##_free_thunk_(void *element, KORVANE_sk_freefunc free_func) {                    \
    ((sk_##t1##_freefunc)free_func)((t3 *)element);                                                             \
  }                                                                                                             \
  KRVN_SK_INLINE_ void *sk_##t1##_copy_thunk_(const void *element, KORVANE_sk_copyfunc copy) {                  \
    return (void *)((sk_##t1##_copyfunc)copy)((const t3 *)element);                                             \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK *sk_##t1##_untyped_(const KORVANE_STACK_OF(t1) *sk) {                           \
    return (KORVANE_STACK *)sk;                                                                                 \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_num(const KORVANE_STACK_OF(t1) *sk) {                                           \
    return KRVN_SK_CALL_(KORVANE_sk_num)((const KORVANE_STACK *)sk);                                            \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_value(const KORVANE_STACK_OF(t1) *sk, int idx) {                                \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_value)((const KORVANE_STACK *)sk, idx);                               \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK_OF(t1) *sk_##t1##_new(sk_##t1##_compfunc compare) {                             \
    return (KORVANE_STACK_OF(t1) *)KRVN_SK_CALL_(KORVANE_sk_set_cmp_thunk)(                                     \
        KRVN_SK_CALL_(KORVANE_sk_new)((KORVANE_sk_compfunc)compare), sk_##t1##_cmp_thunk_);                     \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK_OF(t1) *sk_##t1##_new_null(void) {                                              \
    return (KORVANE_STACK_OF(t1) *)KRVN_SK_CALL_(KORVANE_sk_new_null)();                                        \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK_OF(t1) *sk_##t1##_new_reserve(sk_##t1##_compfunc compare, int n) {              \
    return (KORVANE_STACK_OF(t1) *)KRVN_SK_CALL_(KORVANE_sk_set_cmp_thunk)(                                     \
        KRVN_SK_CALL_(KORVANE_sk_new_reserve)((KORVANE_sk_compfunc)compare, n), sk_##t1##_cmp_thunk_);          \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_reserve(KORVANE_STACK_OF(t1) *sk, int n) {                                      \
    return KRVN_SK_CALL_(KORVANE_sk_reserve)(sk_##t1##_untyped_(sk), n);                                        \
  }                                                                                                             \
  KRVN_SK_INLINE_ void sk_##t1##_free(KORVANE_STACK_OF(t1) *sk) {                                               \
    KRVN_SK_CALL_(KORVANE_sk_free)(sk_##t1##_untyped_(sk));                                                     \
  }                                                                                                             \
  KRVN_SK_INLINE_ void sk_##t1##_zero(KORVANE_STACK_OF(t1) *sk) {                                               \
    KRVN_SK_CALL_(KORVANE_sk_zero)(sk_##t1##_untyped_(sk));                                                     \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_delete(KORVANE_STACK_OF(t1) *sk, int i) {                                       \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_delete)(sk_##t1##_untyped_(sk), i);                                   \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_delete_ptr(KORVANE_STACK_OF(t1) *sk, t2 *ptr) {                                 \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_delete_ptr)(sk_##t1##_untyped_(sk), (const void *)ptr);               \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_push(KORVANE_STACK_OF(t1) *sk, t2 *ptr) {                                       \
    return KRVN_SK_CALL_(KORVANE_sk_push)(sk_##t1##_untyped_(sk), (const void *)ptr);                           \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_unshift(KORVANE_STACK_OF(t1) *sk, t2 *ptr) {                                    \
    return KRVN_SK_CALL_(KORVANE_sk_unshift)(sk_##t1##_untyped_(sk), (const void *)ptr);                        \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_pop(KORVANE_STACK_OF(t1) *sk) {                                                 \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_pop)(sk_##t1##_untyped_(sk));                                         \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_shift(KORVANE_STACK_OF(t1) *sk) {                                               \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_shift)(sk_##t1##_untyped_(sk));                                       \
  }                                                                                                             \
  KRVN_SK_INLINE_ void sk_##t1##_pop_free(KORVANE_STACK_OF(t1) *sk, sk_##t1##_freefunc freefunc) {              \
    KRVN_SK_CALL_(KORVANE_sk_pop_free_thunk)(sk_##t1##_untyped_(sk), sk_##t1##_free_thunk_,                     \
                                             (KORVANE_sk_freefunc)freefunc);                                    \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_insert(KORVANE_STACK_OF(t1) *sk, t2 *ptr, int idx) {                            \
    return KRVN_SK_CALL_(KORVANE_sk_insert)(sk_##t1##_untyped_(sk), (const void *)ptr, idx);                    \
  }                                                                                                             \
  KRVN_SK_INLINE_ t2 *sk_##t1##_set(KORVANE_STACK_OF(t1) *sk, int idx, t2 *ptr) {                               \
    return (t2 *)KRVN_SK_CALL_(KORVANE_sk_set)(sk_##t1##_untyped_(sk), idx, (const void *)ptr);                 \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_find(KORVANE_STACK_OF(t1) *sk, t2 *ptr) {                                       \
    return KRVN_SK_CALL_(KORVANE_sk_find)(sk_##t1##_untyped_(sk), (const void *)ptr);                           \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_find_ex(KORVANE_STACK_OF(t1) *sk, t2 *ptr) {                                    \
    return KRVN_SK_CALL_(KORVANE_sk_find_ex)(sk_##t1##_untyped_(sk), (const void *)ptr);                        \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_find_all(KORVANE_STACK_OF(t1) *sk, t2 *ptr, int *pnum) {                        \
    return KRVN_SK_CALL_(KORVANE_sk_find_all)(sk_##t1##_untyped_(sk), (const void *)ptr, pnum);                 \
  }                                                                                                             \
  KRVN_SK_INLINE_ void sk_##t1##_sort(KORVANE_STACK_OF(t1) *sk) {                                               \
    KRVN_SK_CALL_(KORVANE_sk_sort)(sk_##t1##_untyped_(sk));                                                     \
  }                                                                                                             \
  KRVN_SK_INLINE_ int sk_##t1##_is_sorted(const KORVANE_STACK_OF(t1) *sk) {                                     \
    return KRVN_SK_CALL_(KORVANE_sk_is_sorted)((const KORVANE_STACK *)sk);                                      \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK_OF(t1) *sk_##t1##_dup(const KORVANE_STACK_OF(t1) *sk) {                         \
    return (KORVANE_STACK_OF(t1) *)KRVN_SK_CALL_(KORVANE_sk_dup)((const KORVANE_STACK *)sk);                    \
  }                                                                                                             \
  KRVN_SK_INLINE_ KORVANE_STACK_OF(t1) *sk_##t1##_deep_copy(                                                    \
      const KORVANE_STACK_OF(t1) *sk, sk_##t1##_copyfunc copyfunc, sk_##t1##_freefunc freefunc) {               \
    return (KORVANE_STACK_OF(t1) *)KRVN_SK_CALL_(KORVANE_sk_deep_copy_thunk)(                                   \
        (const KORVANE_STACK *)sk, sk_##t1##_copy_thunk_, (KORVANE_sk_copyfunc)copyfunc, sk_##t1##_free_thunk_, \
        (KORVANE_sk_freefunc)freefunc);                                                                         \
  }                                                                                                             \
  KRVN_SK_INLINE_ sk_##t1##_compfunc sk_##t1##_set_cmp_func(KORVANE_STACK_OF(t1) *sk,                           \
                                                          sk_##t1##_compfunc compare) {                         \
    sk_##t1##_compfunc old =                                                                                    \
        (sk_##t1##_compfunc)KRVN_SK_CALL_(KORVANE_sk_set_cmp_func)(sk_##t1##_untyped_(sk),                      \
                                                                   (KORVANE_sk_compfunc)compare);               \
    KRVN_SK_CALL_(KORVANE_sk_set_cmp_thunk)(sk_##t1##_untyped_(sk), sk_##t1##_cmp_thunk_);                      \
    return old;                                                                                                 \
  }

#define KRVN_DEFINE_STACK_OF(t) KRVN_DEFINE_STACK_OF_INTERNAL_(t, t, t)
#define KRVN_DEFINE_STACK_OF_CONST(t) KRVN_DEFINE_STACK_OF_INTERNAL_(t, const t, t)
/* A stack named `name` whose elements point to `type` (for element types
 * that are not struct names, such as texts). */
#define KRVN_DEFINE_SPECIAL_STACK_OF(name, type) KRVN_DEFINE_STACK_OF_INTERNAL_(name, type, type)
#define KRVN_DEFINE_SPECIAL_STACK_OF_CONST(name, type) \
  KRVN_DEFINE_STACK_OF_INTERNAL_(name, const type, type)

/* Stacks of texts, the typed lists most callers need. */
typedef char *KORVANE_STRING;
typedef const char *KORVANE_CSTRING;
KRVN_DEFINE_SPECIAL_STACK_OF(KORVANE_STRING, char)
KRVN_DEFINE_SPECIAL_STACK_OF_CONST(KORVANE_CSTRING, char)

#endif
