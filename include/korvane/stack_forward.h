/* The forwarders korvane/stack.h calls when a program calls the toolkit
 * through interface "main"; inline4/quorix.h defines them. */
/* Made by scripts/gen/gen_interface_headers.py from frame/slot_manifest.inc and
 * the public headers; do not edit. */
#ifndef KORVANE_STACK_FORWARD_H
#define KORVANE_STACK_FORWARD_H

#include "korvane/stack.h"

#ifdef QUORIX_INTERFACE_CALLS
static inline int quorix_KORVANE_sk_num_(const KORVANE_STACK *st);
static inline void *quorix_KORVANE_sk_value_(const KORVANE_STACK *st, int i);
static inline void *quorix_KORVANE_sk_set_(KORVANE_STACK *st, int i, const void *data);
static inline KORVANE_STACK *quorix_KORVANE_sk_new_(KORVANE_sk_compfunc cmp);
static inline KORVANE_STACK *quorix_KORVANE_sk_new_null_(void);
static inline void quorix_KORVANE_sk_free_(KORVANE_STACK *st);
static inline void quorix_KORVANE_sk_pop_free_(KORVANE_STACK *st, KORVANE_sk_freefunc func);
static inline int quorix_KORVANE_sk_insert_(KORVANE_STACK *st, const void *data, int where);
static inline void *quorix_KORVANE_sk_delete_(KORVANE_STACK *st, int i);
static inline void *quorix_KORVANE_sk_delete_ptr_(KORVANE_STACK *st, const void *p);
static inline int quorix_KORVANE_sk_find_(KORVANE_STACK *st, const void *data);
static inline int quorix_KORVANE_sk_push_(KORVANE_STACK *st, const void *data);
static inline int quorix_KORVANE_sk_unshift_(KORVANE_STACK *st, const void *data);
static inline void *quorix_KORVANE_sk_shift_(KORVANE_STACK *st);
static inline void *quorix_KORVANE_sk_pop_(KORVANE_STACK *st);
static inline void quorix_KORVANE_sk_zero_(KORVANE_STACK *st);
static inline KORVANE_sk_compfunc quorix_KORVANE_sk_set_cmp_func_(KORVANE_STACK *st, KORVANE_sk_compfunc cmp);
static inline KORVANE_STACK *quorix_KORVANE_sk_dup_(const KORVANE_STACK *st);
static inline void quorix_KORVANE_sk_sort_(KORVANE_STACK *st);
static inline int quorix_KORVANE_sk_is_sorted_(const KORVANE_STACK *st);
static inline int quorix_KORVANE_sk_find_ex_(KORVANE_STACK *st, const void *data);
static inline KORVANE_STACK *quorix_KORVANE_sk_deep_copy_(const KORVANE_STACK *st, KORVANE_sk_copyfunc copy, KORVANE_sk_freefunc free_func);
static inline KORVANE_STACK *quorix_KORVANE_sk_deep_copy_thunk_(const KORVANE_STACK *st, KORVANE_sk_copyfunc_thunk copy_thunk, KORVANE_sk_copyfunc copy, KORVANE_sk_freefunc_thunk free_thunk, KORVANE_sk_freefunc free_func);
static inline void quorix_KORVANE_sk_pop_free_thunk_(KORVANE_STACK *st, KORVANE_sk_freefunc_thunk thunk, KORVANE_sk_freefunc func);
static inline KORVANE_STACK *quorix_KORVANE_sk_set_cmp_thunk_(KORVANE_STACK *st, KORVANE_sk_compfunc_thunk thunk);
static inline int quorix_KORVANE_sk_reserve_(KORVANE_STACK *st, int n);
static inline KORVANE_STACK *quorix_KORVANE_sk_new_reserve_(KORVANE_sk_compfunc cmp, int n);
static inline int quorix_KORVANE_sk_find_all_(KORVANE_STACK *st, const void *data, int *pnum);
#endif

#endif
