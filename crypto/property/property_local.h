// The parsed form of property lists, shared by the parser, the list
// operations and the method store's scoring.
#ifndef QUORIX_CRYPTO_PROPERTY_LOCAL_H
#define QUORIX_CRYPTO_PROPERTY_LOCAL_H

#include "include/internal/property.h"

struct krvn_property_definition_st {
  KRVN_PROPERTY_IDX name_idx;
  KRVN_PROPERTY_TYPE type;
  KRVN_PROPERTY_OPER oper;
  unsigned int optional : 1;
  // Zero-filled before a value goes in: values are equal when their types
  // and all eight bytes are.
  union {
    int64_t int_val;
    KRVN_PROPERTY_IDX str_val;
  } v;
};

struct krvn_property_list_st {
  int32_t num_properties;
  unsigned int has_optional : 1;
  KRVN_PROPERTY_DEFINITION properties[1];
};

// A list with room for n clauses, its count still 0; null when out of memory.
extern "C" KRVN_PROPERTY_LIST *krvn_property_list_alloc(int32_t n);

#endif
