// Property definitions ("provider=default,fips=yes"), queries
// ("fips=yes,?provider=legacy", "-fips"), their parsed lists, the per-context
// interning of property names and values, scoring, merging and the
// canonical text, the per-context cache of parsed definitions and the
// context's global query.
#ifndef QUORIX_INTERNAL_PROPERTY_H
#define QUORIX_INTERNAL_PROPERTY_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

extern "C" {

// Property names and values are handled as integer indexes, and text is turned into an index and
// back through a library context. Parsing turns a definition or a query into the same list type,
// which the merge, match and text functions then take. Per-context state is created and freed
// through untyped pointers, and the same context has to be passed to the calls that take one.
typedef int32_t KRVN_PROPERTY_IDX;

// The tag tells which getter applies to a definition. The first enumerator is 0, so zeroed memory
// reads as a string.
typedef enum {
  KRVN_PROPERTY_TYPE_STRING,
  KRVN_PROPERTY_TYPE_NUMBER,
  KRVN_PROPERTY_TYPE_VALUE_UNDEFINED
} KRVN_PROPERTY_TYPE;

typedef enum { KRVN_PROPERTY_OPER_EQ, KRVN_PROPERTY_OPER_NE, KRVN_PROPERTY_OVERRIDE } KRVN_PROPERTY_OPER;

// False is 2, not 0, so compare with these constants: a plain truth test would accept both.
#define KRVN_PROPERTY_TRUE 1
#define KRVN_PROPERTY_FALSE 2

// The layouts are not given here, so code relying on this header alone can hold pointers but
// cannot allocate, copy or inspect the objects.
typedef struct krvn_property_definition_st KRVN_PROPERTY_DEFINITION;
typedef struct krvn_property_list_st KRVN_PROPERTY_LIST;
typedef struct krvn_property_string_data_st KRVN_PROPERTY_STRING_DATA;
typedef struct krvn_property_defns_st KRVN_PROPERTY_DEFNS;

typedef struct krvn_global_properties_st {
  KRVN_PROPERTY_LIST *list;
  // One unsigned bit holds only 0 or 1; storing 2 would leave 0.
  unsigned int no_mirrored : 1;
} KRVN_GLOBAL_PROPERTIES;

// ---- interning ----
KRVN_PROPERTY_IDX krvn_property_string(KRVN_LIB_CTX *ctx, int name, int create, const char *s);
// The text comes before the create flag here, the reverse of krvn_property_string.
KRVN_PROPERTY_IDX krvn_property_name(KRVN_LIB_CTX *ctx, const char *s, int create);
KRVN_PROPERTY_IDX krvn_property_value(KRVN_LIB_CTX *ctx, const char *s, int create);
// Names and values share one index type, so the compiler cannot catch an index passed with the
// wrong name flag.
const char *krvn_property_str(int name, KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx);
const char *krvn_property_name_str(KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx);
const char *krvn_property_value_str(KRVN_LIB_CTX *ctx, KRVN_PROPERTY_IDX idx);
void *krvn_property_string_data_new(KRVN_LIB_CTX *ctx);
void krvn_property_string_data_free(void *vpropdata);
int krvn_property_parse_init(KRVN_LIB_CTX *ctx);

// ---- parsing and lists ----
KRVN_PROPERTY_LIST *krvn_parse_property(KRVN_LIB_CTX *ctx, const char *defn);
KRVN_PROPERTY_LIST *krvn_parse_query(KRVN_LIB_CTX *ctx, const char *s, int create_values);
void krvn_property_free(KRVN_PROPERTY_LIST *p);
KRVN_PROPERTY_LIST *krvn_property_merge(const KRVN_PROPERTY_LIST *a, const KRVN_PROPERTY_LIST *b);
// Both arguments have the same type, so swapping query and definition still compiles.
int krvn_property_match_count(const KRVN_PROPERTY_LIST *query, const KRVN_PROPERTY_LIST *defn);
int krvn_property_has_optional(const KRVN_PROPERTY_LIST *query);
size_t krvn_property_list_to_string(KRVN_LIB_CTX *ctx, const KRVN_PROPERTY_LIST *list, char *buf, size_t bufsize);
const KRVN_PROPERTY_DEFINITION *krvn_property_find_property(const KRVN_PROPERTY_LIST *list, KRVN_LIB_CTX *ctx,
                                                            const char *name);
KRVN_PROPERTY_TYPE krvn_property_get_type(const KRVN_PROPERTY_DEFINITION *prop);
const char *krvn_property_get_string_value(KRVN_LIB_CTX *ctx, const KRVN_PROPERTY_DEFINITION *prop);
// The return type has no room for a separate error, so check the type first.
int64_t krvn_property_get_number_value(const KRVN_PROPERTY_DEFINITION *prop);
int krvn_property_is_enabled(KRVN_LIB_CTX *ctx, const char *property_name, const KRVN_PROPERTY_LIST *prop_list);

// ---- the definition cache ----
KRVN_PROPERTY_LIST *krvn_prop_defn_get(KRVN_LIB_CTX *ctx, const char *prop);
// The list is passed by address, so the call can change the caller's pointer; read it again
// afterwards.
int krvn_prop_defn_set(KRVN_LIB_CTX *ctx, const char *prop, KRVN_PROPERTY_LIST **pl);
void *krvn_property_defns_new(KRVN_LIB_CTX *ctx);
void krvn_property_defns_free(void *vproperty_defns);

// ---- the global query ----
KRVN_PROPERTY_LIST **krvn_ctx_global_properties(KRVN_LIB_CTX *ctx, int loadconfig);
int krvn_global_properties_no_mirrored(KRVN_LIB_CTX *ctx);
void krvn_global_properties_stop_mirroring(KRVN_LIB_CTX *ctx);
void *krvn_ctx_global_properties_new(KRVN_LIB_CTX *ctx);
void krvn_ctx_global_properties_free(void *vglobp);
}

#endif
