// Tables of numbers with names, as the RSA contexts read and answer their
// "pad-mode" and salt-length words: by number or by name, whichever type the
// caller's parameter has.
#ifndef QUORIX_PROVIDERS_COMMON_NAMED_VALUES_H
#define QUORIX_PROVIDERS_COMMON_NAMED_VALUES_H

#include <cstddef>
#include <cstring>

#include "include/korvane/params.h"

namespace krvn::prov {

struct NamedValue {
  int value;
  const char *name;
};

// The entry named name, or null.
template <size_t N>
const NamedValue *find_named(const NamedValue (&table)[N], const char *name) {
  if (name == nullptr) return nullptr;
  for (const NamedValue &n : table)
    if (strcmp(n.name, name) == 0) return &n;
  return nullptr;
}

// The first name of value (the one it is read back as), or null.
template <size_t N>
const char *name_of(const NamedValue (&table)[N], int value) {
  for (const NamedValue &n : table)
    if (n.value == value) return n.name;
  return nullptr;
}

// Answers p with value as a number or as its name: 1 when answered, 0 when
// the parameter could not take it or has another type, -1 when value has no
// name (the parameter is left unanswered; the caller records why, in its own
// name).
template <size_t N>
int answer_named(KRVN_PARAM *p, int value, const NamedValue (&table)[N]) {
  if (p->data_type == KRVN_PARAM_INTEGER) return KRVN_PARAM_set_int(p, value) ? 1 : 0;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
  const char *name = name_of(table, value);
  if (name == nullptr) return -1;
  return KRVN_PARAM_set_utf8_string(p, name) ? 1 : 0;
}

}  // namespace krvn::prov

#endif
