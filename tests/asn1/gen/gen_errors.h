// The calling task's recorded errors as "reason[:data]" words, for tables.
#ifndef QUORIX_TESTS_ASN1_GEN_GEN_ERRORS_H
#define QUORIX_TESTS_ASN1_GEN_GEN_ERRORS_H

#include <string>

#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace qtest {

// ASN.1 reasons as numbers, the common "ASN1 lib" reason as ASN1LIB,
// anything of another library as lib/reason.
inline std::string error_words() {
  std::string out;
  for (const ErrRecord &r : drain_errors()) {
    if (!out.empty()) out += ' ';
    if (ERR_GET_REASON(r.code) == ERR_GET_REASON(ERR_R_ASN1_LIB) && ERR_COMMON_ERROR(r.code))
      out += "ASN1LIB";
    else if (ERR_GET_LIB(r.code) == ERR_LIB_ASN1)
      out += std::to_string(ERR_GET_REASON(r.code));
    else
      out += std::to_string(ERR_GET_LIB(r.code)) + "/" + std::to_string(ERR_GET_REASON(r.code));
    if (!r.data.empty()) out += ":" + r.data;
  }
  return out;
}

}  // namespace qtest

#endif
