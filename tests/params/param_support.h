// Shared by the parameter tests: integer bytes written in significance
// order, whatever the machine's order, and the newest error's reason and
// function.
#ifndef QUORIX_TESTS_PARAMS_PARAM_SUPPORT_H
#define QUORIX_TESTS_PARAMS_PARAM_SUPPORT_H

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "include/korvane/err.h"

namespace ptest {

using Bytes = std::vector<unsigned char>;

// Big-endian bytes (as written) in the machine's own order, and back.
inline Bytes native(Bytes be) {
  if (std::endian::native == std::endian::little) std::reverse(be.begin(), be.end());
  return be;
}
inline Bytes as_big_endian(const void *p, size_t n) {
  auto *b = static_cast<const unsigned char *>(p);
  return native(Bytes(b, b + n));
}

inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }
inline int last_lib() { return ERR_GET_LIB(ERR_peek_last_error()); }
inline std::string last_func() {
  const char *f = nullptr;
  ERR_peek_last_error_func(&f);
  return f != nullptr ? f : "";
}
inline std::string last_file() {
  const char *file = nullptr;
  int line = 0;
  ERR_peek_last_error_line(&file, &line);
  return file != nullptr ? file : "";
}

}  // namespace ptest

#endif
