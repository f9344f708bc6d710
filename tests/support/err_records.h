// The calling task's queued errors, popped oldest first into plain records
// that tests can compare.
#ifndef QUORIX_TESTS_SUPPORT_ERR_RECORDS_H
#define QUORIX_TESTS_SUPPORT_ERR_RECORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/err.h"

namespace qtest {

struct ErrRecord {
  uint32_t code;
  std::string file, func, data;  // data: only a printable text, else empty
  int line;
};

inline std::vector<ErrRecord> drain_errors() {
  std::vector<ErrRecord> out;
  const char *file = nullptr, *func = nullptr, *data = nullptr;
  int line = 0, flags = 0;
  while (uint32_t code = ERR_get_error_all(&file, &line, &func, &data, &flags))
    out.push_back({code, file != nullptr ? file : "", func != nullptr ? func : "",
                   (flags & ERR_TXT_STRING) != 0 && data != nullptr ? data : "", line});
  return out;
}

// The one error a call left, as library, reason and text; anything but
// exactly one error gives library 0 and a text that counts them, so that a
// comparison shows what was queued. The queue is emptied.
struct OneError {
  int lib;
  int reason;
  std::string data;
  bool operator==(const OneError &) const = default;
};
inline OneError one_error() {
  const auto errs = drain_errors();
  if (errs.size() != 1) return {0, 0, std::to_string(errs.size()) + " errors"};
  return {ERR_GET_LIB(errs[0].code), ERR_GET_REASON(errs[0].code), errs[0].data};
}

// The newest error's reason; the queue is emptied.
inline int take_last_reason() {
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

}  // namespace qtest

#endif
