// Operations on parsed property lists: scoring a query against a
// definition, merging two lists, the canonical text and single clauses.
// Lists are sorted by name index, so each is one linear pass.
#include <cstring>

#include "crypto/property/property_local.h"
#include "include/internal/bsearch.h"
#include "include/internal/ctype.h"
#include "include/korvane/crypto.h"

namespace {

bool values_equal(const KRVN_PROPERTY_DEFINITION &a, const KRVN_PROPERTY_DEFINITION &b) {
  return a.type == b.type && std::memcmp(&a.v, &b.v, sizeof a.v) == 0;
}

// Whether a query clause holds for a definition without its name: the
// missing property counts as the string "no".
bool matches_missing(const KRVN_PROPERTY_DEFINITION &q) {
  if (q.type == KRVN_PROPERTY_TYPE_VALUE_UNDEFINED) return q.oper == KRVN_PROPERTY_OPER_NE;
  if (q.type != KRVN_PROPERTY_TYPE_STRING) return false;
  return (q.oper == KRVN_PROPERTY_OPER_EQ && q.v.str_val == KRVN_PROPERTY_FALSE) ||
         (q.oper == KRVN_PROPERTY_OPER_NE && q.v.str_val != KRVN_PROPERTY_FALSE);
}

// Text written with its needed size counted in full and the buffer filled
// up to its last byte, which stays for the terminator.
struct Writer {
  char *buf;
  size_t size;
  size_t needed = 0;

  void put(char c) {
    if (buf != nullptr && needed + 1 < size) buf[needed] = c;
    ++needed;
  }
  void put(const char *s) {
    while (*s != '\0') put(*s++);
  }
  void put_quoted(const char *s) {
    bool plain = true;
    for (const char *p = s; *p != '\0' && plain; ++p)
      plain = krvn_ctype_check(static_cast<unsigned char>(*p), CTYPE_MASK_alnum) != 0 || *p == '.' || *p == '_';
    if (plain) {
      put(s);
      return;
    }
    const char quote = std::strchr(s, '\'') != nullptr ? '"' : '\'';
    put(quote);
    put(s);
    put(quote);
  }
  void put_number(int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) put('-');
    while (n > 0) put(digits[--n]);
  }
  size_t finish() {
    if (buf != nullptr && size > 0) buf[needed < size ? needed : size - 1] = '\0';
    return needed + 1;
  }
};

int compare_name(const void *key, const void *elem) {
  const auto k = *static_cast<const KRVN_PROPERTY_IDX *>(key);
  const auto e = static_cast<const KRVN_PROPERTY_DEFINITION *>(elem)->name_idx;
  return k < e ? -1 : k > e ? 1 : 0;
}

}  // namespace

extern "C" {

KRVN_PROPERTY_LIST *krvn_property_list_alloc(int32_t n) {
  const uint32_t clauses = n > 1 ? static_cast<uint32_t>(n - 1) : 0;
  return static_cast<KRVN_PROPERTY_LIST *>(
      KRVN_zalloc(static_cast<uint32_t>(sizeof(KRVN_PROPERTY_LIST) + clauses * sizeof(KRVN_PROPERTY_DEFINITION))));
}

void krvn_property_free(KRVN_PROPERTY_LIST *p) { KRVN_free(p); }

int krvn_property_match_count(const KRVN_PROPERTY_LIST *query, const KRVN_PROPERTY_LIST *defn) {
  const KRVN_PROPERTY_DEFINITION *d = defn->properties;
  const int nd = defn->num_properties;
  int i = 0;
  int matches = 0;
  for (int j = 0; j < query->num_properties; ++j) {
    const KRVN_PROPERTY_DEFINITION &q = query->properties[j];
    if (q.oper == KRVN_PROPERTY_OVERRIDE) continue;
    while (i < nd && d[i].name_idx < q.name_idx) ++i;
    bool hit;
    if (i < nd && d[i].name_idx == q.name_idx) {
      const bool eq = values_equal(q, d[i]);
      hit = (q.oper == KRVN_PROPERTY_OPER_EQ && eq) || (q.oper == KRVN_PROPERTY_OPER_NE && !eq);
      ++i;
    } else {
      hit = matches_missing(q);
    }
    if (hit)
      ++matches;
    else if (!q.optional)
      return -1;
  }
  return matches;
}

int krvn_property_has_optional(const KRVN_PROPERTY_LIST *query) { return query->has_optional ? 1 : 0; }

KRVN_PROPERTY_LIST *krvn_property_merge(const KRVN_PROPERTY_LIST *a, const KRVN_PROPERTY_LIST *b) {
  KRVN_PROPERTY_LIST *r = krvn_property_list_alloc(a->num_properties + b->num_properties);
  if (r == nullptr) return nullptr;
  int ia = 0, ib = 0, n = 0;
  while (ia < a->num_properties || ib < b->num_properties) {
    const KRVN_PROPERTY_DEFINITION *take;
    if (ib >= b->num_properties) {
      take = &a->properties[ia++];
    } else if (ia >= a->num_properties) {
      take = &b->properties[ib++];
    } else if (a->properties[ia].name_idx < b->properties[ib].name_idx) {
      take = &a->properties[ia++];
    } else if (a->properties[ia].name_idx > b->properties[ib].name_idx) {
      take = &b->properties[ib++];
    } else {
      take = &a->properties[ia++];
      ++ib;
    }
    r->properties[n++] = *take;
    if (take->optional) r->has_optional = 1;
  }
  r->num_properties = n;
  if (n != a->num_properties + b->num_properties && n > 0) {
    const uint32_t bytes = static_cast<uint32_t>(sizeof(KRVN_PROPERTY_LIST) + (n - 1) * sizeof(KRVN_PROPERTY_DEFINITION));
    if (auto *shrunk = static_cast<KRVN_PROPERTY_LIST *>(KRVN_realloc(r, bytes)); shrunk != nullptr) r = shrunk;
  }
  return r;
}

size_t krvn_property_list_to_string(KRVN_LIB_CTX *ctx, const KRVN_PROPERTY_LIST *list, char *buf, size_t bufsize) {
  if (list == nullptr) {
    if (buf != nullptr && bufsize > 0) *buf = '\0';
    return 1;
  }
  Writer w{buf, bufsize};
  bool first = true;
  for (int i = list->num_properties - 1; i >= 0; --i) {
    const KRVN_PROPERTY_DEFINITION &p = list->properties[i];
    if (p.name_idx == 0) continue;
    if (p.type == KRVN_PROPERTY_TYPE_VALUE_UNDEFINED) return 0;
    if (!first) w.put(',');
    first = false;
    if (p.optional)
      w.put('?');
    else if (p.oper == KRVN_PROPERTY_OVERRIDE)
      w.put('-');
    const char *name = krvn_property_name_str(ctx, p.name_idx);
    if (name == nullptr) return 0;
    w.put_quoted(name);
    if (p.oper == KRVN_PROPERTY_OVERRIDE) continue;
    w.put(p.oper == KRVN_PROPERTY_OPER_NE ? "!=" : "=");
    if (p.type == KRVN_PROPERTY_TYPE_NUMBER) {
      w.put_number(p.v.int_val);
    } else {
      const char *value = krvn_property_value_str(ctx, p.v.str_val);
      if (value == nullptr) return 0;
      w.put_quoted(value);
    }
  }
  return w.finish();
}

const KRVN_PROPERTY_DEFINITION *krvn_property_find_property(const KRVN_PROPERTY_LIST *list, KRVN_LIB_CTX *ctx,
                                                            const char *name) {
  if (list == nullptr || name == nullptr) return nullptr;
  const KRVN_PROPERTY_IDX idx = krvn_property_name(ctx, name, 0);
  if (idx == 0) return nullptr;
  return static_cast<const KRVN_PROPERTY_DEFINITION *>(krvn_bsearch(
      &idx, list->properties, list->num_properties, sizeof(KRVN_PROPERTY_DEFINITION), compare_name, 0));
}

KRVN_PROPERTY_TYPE krvn_property_get_type(const KRVN_PROPERTY_DEFINITION *prop) { return prop->type; }

const char *krvn_property_get_string_value(KRVN_LIB_CTX *ctx, const KRVN_PROPERTY_DEFINITION *prop) {
  if (prop->type != KRVN_PROPERTY_TYPE_STRING) return nullptr;
  return krvn_property_value_str(ctx, prop->v.str_val);
}

int64_t krvn_property_get_number_value(const KRVN_PROPERTY_DEFINITION *prop) {
  return prop->type == KRVN_PROPERTY_TYPE_NUMBER ? prop->v.int_val : 0;
}

int krvn_property_is_enabled(KRVN_LIB_CTX *ctx, const char *property_name, const KRVN_PROPERTY_LIST *prop_list) {
  const KRVN_PROPERTY_DEFINITION *p = krvn_property_find_property(prop_list, ctx, property_name);
  if (p == nullptr || p->optional || p->oper == KRVN_PROPERTY_OVERRIDE || p->type != KRVN_PROPERTY_TYPE_STRING)
    return 0;
  return (p->oper == KRVN_PROPERTY_OPER_EQ && p->v.str_val == KRVN_PROPERTY_TRUE) ||
                 (p->oper == KRVN_PROPERTY_OPER_NE && p->v.str_val != KRVN_PROPERTY_TRUE)
             ? 1
             : 0;
}

}  // extern "C"
