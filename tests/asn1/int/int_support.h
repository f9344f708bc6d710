// Small helpers of the INTEGER and string value tests: values from hex
// text, their bytes back as hex, the reasons and places queued errors carry.
#ifndef QUORIX_TESTS_ASN1_INT_INT_SUPPORT_H
#define QUORIX_TESTS_ASN1_INT_INT_SUPPORT_H

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace qtest {

// A string value of the type, holding the bytes of hex.
inline ASN1_STRING *string_of(int type, const std::string &hex) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  const std::vector<unsigned char> b = unhex(hex);
  if (s != nullptr && ASN1_STRING_set(s, b.data(), static_cast<int>(b.size())) == 0) {
    ASN1_STRING_free(s);
    return nullptr;
  }
  return s;
}

inline std::string bytes_of(const ASN1_STRING *s) {
  if (s->data == nullptr || s->length <= 0) return "";
  return hex(s->data, static_cast<size_t>(s->length));
}

// What the queue held, oldest first, as "reason@func" entries; library 13
// only, which is where every failure of these values goes.
inline std::vector<std::string> asn1_reasons() {
  std::vector<std::string> out;
  for (const ErrRecord &r : drain_errors())
    out.push_back((ERR_GET_LIB(r.code) == ERR_LIB_ASN1 ? "" : "lib" + std::to_string(ERR_GET_LIB(r.code)) + ":") +
                  std::to_string(ERR_GET_REASON(r.code)) + "@" + r.func);
  return out;
}

}  // namespace qtest

#endif
