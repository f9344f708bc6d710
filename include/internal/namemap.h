// The name map of a library context: every group of synonymous algorithm
// names has one number, so that method stores work with small integers.
// Numbers are valid only within their map.
#ifndef QUORIX_INTERNAL_NAMEMAP_H
#define QUORIX_INTERNAL_NAMEMAP_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

typedef struct krvn_namemap_st KRVN_NAMEMAP;

KRVN_NAMEMAP *krvn_namemap_stored(KRVN_LIB_CTX *libctx);
KRVN_NAMEMAP *krvn_namemap_new(KRVN_LIB_CTX *libctx);
void krvn_namemap_free(KRVN_NAMEMAP *namemap);
int krvn_namemap_empty(KRVN_NAMEMAP *namemap);

// The library context's slot functions for its own map.
void *krvn_stored_namemap_new(KRVN_LIB_CTX *libctx);
void krvn_stored_namemap_free(void *vnamemap);

int krvn_namemap_add_name(KRVN_NAMEMAP *namemap, int number, const char *name);
int krvn_namemap_add_names(KRVN_NAMEMAP *namemap, int number, const char *names, const char separator);
int krvn_namemap_name2num(const KRVN_NAMEMAP *namemap, const char *name);
int krvn_namemap_name2num_n(const KRVN_NAMEMAP *namemap, const char *name, size_t name_len);
const char *krvn_namemap_num2name(const KRVN_NAMEMAP *namemap, int number, size_t idx);
int krvn_namemap_doall_names(const KRVN_NAMEMAP *namemap, int number, void (*fn)(const char *name, void *data),
                             void *data);
}

#endif
