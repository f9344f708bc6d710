// The DER a value's encoder writes, as hex: "<fail>" when it writes nothing.
#ifndef QUORIX_TESTS_SUPPORT_DER_HEX_H
#define QUORIX_TESTS_SUPPORT_DER_HEX_H

#include <string>

#include "include/korvane/crypto.h"
#include "tests/support/kat_file.h"

namespace qtest {

template <typename T, typename F>
std::string encoded_hex(const T *v, F encode) {
  unsigned char *out = nullptr;
  const int n = encode(v, &out);
  if (n <= 0) return "<fail>";
  std::string h = hex(out, static_cast<size_t>(n));
  KRVN_free(out);
  return h;
}

}  // namespace qtest

#endif
