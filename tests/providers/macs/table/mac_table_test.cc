// The default provider's MAC table: its rows, and the functions each
// dispatch table offers by number.
#include <gtest/gtest.h>

#include <algorithm>

#include "mac_support.h"

namespace {

using namespace mactest;

// Collects function_id values up to the zero entry that ends the table, then sorts them, so a row
// is compared by which numbers it offers and not by their order in the table. A number listed
// twice would still show up twice.
std::vector<int> numbers(const KRVN_DISPATCH *t) {
  std::vector<int> out;
  for (; t->function_id != 0; ++t) out.push_back(t->function_id);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ProvMacTable, RowsAndFunctionNumbers) {
  struct Row {
    const char *names;
    std::vector<int> numbers;
  };
  // The two sets have ten numbers each and differ in two places: 8 and 11 appear only here, 7 and
  // 10 only in fixed_answers.
  const std::vector<int> ctx_answers = {1, 2, 3, 4, 5, 6, 8, 9, 11, 12};
  const std::vector<int> fixed_answers = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12};
  const Row want[] = {
      {"BLAKE2BMAC:1.3.6.1.4.1.1722.12.2.1", ctx_answers},
      {"BLAKE2SMAC:1.3.6.1.4.1.1722.12.2.2", ctx_answers},
      {"CMAC", ctx_answers},
      {"GMAC:1.0.9797.3.4", fixed_answers},
      {"HMAC", ctx_answers},
      {"KMAC-128:KMAC128:2.16.840.1.101.3.4.2.19", ctx_answers},
      {"KMAC-256:KMAC256:2.16.840.1.101.3.4.2.20", ctx_answers},
      {"SIPHASH", ctx_answers},
      {"POLY1305", fixed_answers},
  };
  size_t i = 0;
  for (const KRVN_ALGORITHM *a = krvn_default_mac_algs; a->algorithm_names != nullptr; ++a, ++i) {
    // Stops the test before want[i] is read past its end if the table has a surplus row. A table
    // with too few rows is caught by the count after the loop.
    ASSERT_LT(i, std::size(want));
    EXPECT_STREQ(a->algorithm_names, want[i].names);
    EXPECT_STREQ(a->property_definition, "provider=default");
    EXPECT_EQ(a->algorithm_description, nullptr);
    EXPECT_EQ(numbers(a->implementation), want[i].numbers) << want[i].names;
  }
  EXPECT_EQ(i, std::size(want));
}

// The two KMAC tables differ only in their constructor.
TEST(ProvMacTable, KmacTablesShareAllButNew) {
  const KRVN_DISPATCH *a = impl("KMAC-128"), *b = impl("KMAC-256");
  // The ASSERT on equal numbers also ends the walk if b reaches its zero entry first, so b is not
  // read beyond it.
  for (; a->function_id != 0; ++a, ++b) {
    ASSERT_EQ(a->function_id, b->function_id);
    if (a->function_id == KRVN_FUNC_MAC_NEWCTX)
      EXPECT_NE(a->function, b->function);
    else
      EXPECT_EQ(a->function, b->function);
  }
}

}  // namespace
