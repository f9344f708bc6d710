#ifndef QUORIX_TESTS_SIPHASH_SUPPORT_H
#define QUORIX_TESTS_SIPHASH_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/siphash.h"
#include "tests/support/kat_file.h"

namespace qtest {

// Keyed with the given rounds and output size, fed in the given pieces.
inline std::string siphash(const unsigned char key[16], size_t out_size, const std::vector<std::vector<unsigned char>> &pieces,
                           int c = 0, int d = 0) {
  SIPHASH st{};
  EXPECT_EQ(krvn_siphash_set_hash_size(&st, out_size), 1);
  EXPECT_EQ(krvn_siphash_init(&st, key, c, d), 1);
  for (const auto &p : pieces) krvn_siphash_update(&st, p.data(), p.size());
  unsigned char out[16];
  EXPECT_EQ(krvn_siphash_final(&st, out, out_size), 1);
  return hex(out, out_size);
}

}  // namespace qtest

#endif
