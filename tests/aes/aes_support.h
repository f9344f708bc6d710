// Hex, vector-file and test-data helpers of the AES and mode tests.
#ifndef QUORIX_TESTS_AES_AES_SUPPORT_H
#define QUORIX_TESTS_AES_AES_SUPPORT_H

#include <string>
#include <vector>

#include "include/korvane/aes.h"
#include "tests/support/cipher_support.h"

namespace aestest {

using ctest::Bytes;
using ctest::hex;
using ctest::pattern;
using ctest::unhex;

// The path of a vector file; these tests read their files themselves.
inline std::string vectors(const std::string &name) { return std::string(QUORIX_VECTORS_DIR) + "/" + name; }

}  // namespace aestest

#endif
