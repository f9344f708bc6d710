// Truth values spelled as words, compared exactly: the configuration's
// general set (read through X509V3_get_value_bool and by the ASN.1
// generator), and any other set a reader has.
#include <cstring>

#include "include/internal/str_util.h"

namespace {

constexpr const char *kTrue[] = {"TRUE", "true", "Y", "y", "YES", "yes"};
constexpr const char *kFalse[] = {"FALSE", "false", "N", "n", "NO", "no"};

bool in(const char *str, const char *const *words, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (std::strcmp(str, words[i]) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

int krvn_match_bool_words(const char *str, const char *const *truths, size_t ntrue,
                          const char *const *falses, size_t nfalse, int *out) {
  if (str == nullptr) return 0;
  if (in(str, truths, ntrue)) {
    *out = 1;
    return 1;
  }
  if (in(str, falses, nfalse)) {
    *out = 0;
    return 1;
  }
  return 0;
}

int krvn_parse_bool_text(const char *str, int *out) {
  return krvn_match_bool_words(str, kTrue, sizeof(kTrue) / sizeof(kTrue[0]), kFalse,
                               sizeof(kFalse) / sizeof(kFalse[0]), out);
}

}  // extern "C"
