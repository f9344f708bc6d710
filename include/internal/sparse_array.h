// A sparse array: unsigned 64-bit indexes to pointers, in a tree of 16-way
// nodes as deep as the largest index needs. It never owns its values
// (krvn_sa_free_leaves frees them with CRYPTO_free).
#ifndef QUORIX_INTERNAL_SPARSE_ARRAY_H
#define QUORIX_INTERNAL_SPARSE_ARRAY_H

#include <cstdint>

typedef struct sparse_array_st SPARSE_ARRAY;

extern "C" {
SPARSE_ARRAY *krvn_sa_new(void);
void krvn_sa_free(SPARSE_ARRAY *sa);
void krvn_sa_free_leaves(SPARSE_ARRAY *sa);
uint32_t krvn_sa_num(const SPARSE_ARRAY *sa);
void *krvn_sa_get(const SPARSE_ARRAY *sa, uint64_t n);
int krvn_sa_set(SPARSE_ARRAY *sa, uint64_t n, void *val);
// In ascending index order over the non-null values; the functions are
// called through the native-or-68k bridge.
void krvn_sa_doall(const SPARSE_ARRAY *sa, void (*leaf)(uint64_t, void *));
void krvn_sa_doall_arg(const SPARSE_ARRAY *sa, void (*leaf)(uint64_t, void *, void *), void *arg);
}

#endif
