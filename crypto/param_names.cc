// The fixed index of every parameter name, so that parameter functions can
// switch on a small integer instead of comparing texts record by record.
// The names sit in index order; a copy sorted at compile time is searched
// by halving, which costs a handful of comparisons and no allocation.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "include/internal/param_index.h"
#include "include/internal/params.h"

namespace {

using krvn::param_index::kCount;
using krvn::param_index::kNames;
static_assert(kCount == 329, "the index table holds 329 names");

struct Entry {
  std::string_view name;
  short index;
};

constexpr std::array<Entry, kCount> sorted_names() {
  std::array<Entry, kCount> t{};
  for (size_t i = 0; i < kCount; ++i) t[i] = {kNames[i], static_cast<short>(i)};
  std::sort(t.begin(), t.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
  return t;
}

constexpr std::array<Entry, kCount> kSorted = sorted_names();

constexpr bool all_distinct() {
  for (size_t i = 1; i < kCount; ++i)
    if (kSorted[i - 1].name == kSorted[i].name) return false;
  return true;
}
static_assert(all_distinct(), "no two parameter names share an index");

}  // namespace

extern "C" {

int krvn_param_find_pidx(const char *s) {
  if (s == nullptr) return -1;
  std::string_view key(s);
  auto it = std::lower_bound(kSorted.begin(), kSorted.end(), key,
                             [](const Entry &e, std::string_view k) { return e.name < k; });
  return it != kSorted.end() && it->name == key ? it->index : -1;
}

const char *krvn_param_pidx_name(int idx) {
  return idx >= 0 && static_cast<size_t>(idx) < kCount ? kNames[idx].data() : nullptr;
}

}  // extern "C"
