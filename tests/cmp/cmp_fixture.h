// Values of the message and request types decoded from the vector files
// through their items, owners for them and the DER they encode to.
#ifndef QUORIX_TESTS_CMP_CMP_FIXTURE_H
#define QUORIX_TESTS_CMP_CMP_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/asn1_item_support.h"
#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

inline std::vector<KatCase> cmp_vectors(const std::string &file) {
  return read_kat(std::string(QUORIX_VECTORS_DIR) + "/cmp/" + file);
}

}  // namespace qtest

#endif
