// For test providers built on another provider's algorithms: the dispatch
// table a provider serves under an algorithm name, and one function of a
// table. A test provider copies the table, replaces what it must, and
// answers with the lender's own provider context, which the lent
// functions expect.
#ifndef QUORIX_TESTS_SUPPORT_LENT_ALGORITHMS_H
#define QUORIX_TESTS_SUPPORT_LENT_ALGORITHMS_H

#include <cstring>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/provider.h"

namespace qtest::lent {

// The implementation whose first name is `name`, or null.
inline const KRVN_DISPATCH *table(KRVN_PROVIDER *lender, int operation, const char *name) {
  int no_cache = 0;
  const size_t n = std::strlen(name);
  for (const KRVN_ALGORITHM *a = KRVN_PROVIDER_query_operation(lender, operation, &no_cache);
       a != nullptr && a->algorithm_names != nullptr; ++a)
    if (std::strncmp(a->algorithm_names, name, n) == 0 &&
        (a->algorithm_names[n] == ':' || a->algorithm_names[n] == '\0'))
      return a->implementation;
  return nullptr;
}

template <class Fn>
Fn *function(const KRVN_DISPATCH *t, int id) {
  for (; t != nullptr && t->function_id != 0; ++t)
    if (t->function_id == id) return reinterpret_cast<Fn *>(t->function);
  return nullptr;
}

// A copy of the table, ended, with the function of `id` replaced when
// `replacement` is given.
inline std::vector<KRVN_DISPATCH> copy(const KRVN_DISPATCH *t, std::initializer_list<KRVN_DISPATCH> replacements = {}) {
  std::vector<KRVN_DISPATCH> out;
  for (; t != nullptr && t->function_id != 0; ++t) {
    KRVN_DISPATCH row = *t;
    for (const KRVN_DISPATCH &r : replacements)
      if (r.function_id == row.function_id) row.function = r.function;
    out.push_back(row);
  }
  out.push_back({0, nullptr});
  return out;
}

}  // namespace qtest::lent

#endif
