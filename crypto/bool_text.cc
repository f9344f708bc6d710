// The truth values a configuration may spell, shared by every reader of
// them until the X.509v3 value parser exists.
#include <cstring>

#include "include/internal/str_util.h"

namespace {

// Compared exactly; anything else is refused.
constexpr const char *kTrue[] = {"TRUE", "true", "Y", "y", "YES", "yes"};
constexpr const char *kFalse[] = {"FALSE", "false", "N", "n", "NO", "no"};

}  // namespace

extern "C" int krvn_parse_bool_text(const char *str, int *out) {
  if (str == nullptr) return 0;
  for (const char *t : kTrue) {
    if (std::strcmp(str, t) == 0) {
      *out = 1;
      return 1;
    }
  }
  for (const char *f : kFalse) {
    if (std::strcmp(str, f) == 0) {
      *out = 0;
      return 1;
    }
  }
  return 0;
}
