// What the EC key import, export and printing tests share: owned keys and
// the certtool keys' data file.
#ifndef QUORIX_TESTS_EC_KEYIO_KEYIO_SUPPORT_H
#define QUORIX_TESTS_EC_KEYIO_KEYIO_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/ec.h"
#include "tests/support/kat_file.h"

namespace keyio {

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

inline std::vector<qtest::KatCase> vectors(const char *name) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec_keyio/" + name);
}

}  // namespace keyio

#endif
