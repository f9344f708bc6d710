// Comparing general names: kinds must agree, each kind compares its own
// value, and EDI party names order a missing name assigner first.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"

namespace {

qtest::Gen from_der(const std::string &hex) {
  const auto der = qtest::unhex(hex);
  const unsigned char *in = der.data();
  return qtest::Gen(d2i_GENERAL_NAME(nullptr, &in, static_cast<long>(der.size())));
}

TEST(GeneralNameCmp, KindsAndValues) {
  struct Case {
    const char *a, *b;
    bool equal;
  };
  const Case cases[] = {
      {"820161", "820161", true},                           // DNS a / a
      {"820161", "820162", false},                          // DNS a / b
      {"820161", "810161", false},                          // DNS / email
      {"8704c0000207", "8704c0000207", true},               // IP
      {"8704c0000207", "8704c0000208", false},
      {"88032a0304", "88032a0304", true},                   // RID 1.2.3.4
      {"a00906032a0304a0020500", "a00906032a0304a0020500", true},
      {"a00906032a0304a0020500", "a00906032a0305a0020500", false},
      {"a4023000", "a4023000", true},                       // two empty directory names
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    auto a = from_der(c.a);
    auto b = from_der(c.b);
    if (!a || !b) {
      EXPECT_FALSE(c.equal);
      continue;
    }
    EXPECT_EQ(GENERAL_NAME_cmp(a.get(), b.get()) == 0, c.equal);
  }
  EXPECT_EQ(GENERAL_NAME_cmp(nullptr, nullptr), -1);
}

TEST(GeneralNameCmp, EdiPartyNameAssignerOnOneSideOnly) {
  // [5] { [1] { UTF8String "p" } } and the same with [0] { UTF8String "a" } first.
  auto plain = from_der("a505a1030c0170");
  auto assigned = from_der("a50aa0030c0161a1030c0170");
  ASSERT_TRUE(plain);
  ASSERT_TRUE(assigned);
  EXPECT_EQ(GENERAL_NAME_cmp(plain.get(), assigned.get()), -1);
  EXPECT_EQ(GENERAL_NAME_cmp(assigned.get(), plain.get()), 1);
  EXPECT_EQ(GENERAL_NAME_cmp(assigned.get(), assigned.get()), 0);
  EXPECT_EQ(qtest::printed([&](BIO *b) { GENERAL_NAME_print_text(b, plain.get()); }),
            "EdiPartyName:<unsupported>");
}

}  // namespace
