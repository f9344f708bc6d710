// The parameter names in index order, readable at compile time: a
// parameter function looks each record's name up once at run time
// (krvn_param_find_pidx) and switches on the numbers of the names it knows,
// which come from here as constants.
#ifndef QUORIX_INTERNAL_PARAM_INDEX_H
#define QUORIX_INTERNAL_PARAM_INDEX_H

#include <cstddef>
#include <string_view>

namespace krvn::param_index {

inline constexpr std::string_view kNames[] = {
#include "include/internal/param_names.inc"
};
inline constexpr size_t kCount = sizeof kNames / sizeof kNames[0];

// Never defined: reaching it makes the evaluation below non-constant, so a
// name missing from the table stops the build at the place that asked.
int unknown_parameter_name();

// The index of a parameter name, as a constant expression.
consteval int of(std::string_view name) {
  for (size_t i = 0; i < kCount; ++i)
    if (kNames[i] == name) return static_cast<int>(i);
  return unknown_parameter_name();
}

}  // namespace krvn::param_index

#endif
