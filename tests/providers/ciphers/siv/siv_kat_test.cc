// The RFC 5297 examples through the AES-SIV rows, sealed and opened,
// under portable and vector-permute AES.
#include <gtest/gtest.h>

#include "siv_support.h"

namespace {

using ctest::hex;
using ctest::unhex;
using pctest::Caps;
using pctest::CapsScope;

// Seals each example and compares the result, then opens the file's sealed bytes rather than the
// ones just produced, so that a mistake made the same way in both directions cannot cancel out.
class SivKat : public ::testing::TestWithParam<Caps> {};

TEST_P(SivKat, RfcExamples) {
  SIV_NEEDS_CMAC();
  CapsScope scope(GetParam().word);
  const auto cases = ctest::vectors("providers_siv/siv_rfc.txt");
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where());
    sivtest::Message m{unhex(c["Key"]), {}, unhex(c["Plaintext"])};
    // Strings are gathered in numeric order up to the first missing number: AAD1 and AAD3 without
    // AAD2 would yield AAD1 alone.
    for (int i = 1; c.has("AAD" + std::to_string(i)); ++i) m.strings.push_back(unhex(c["AAD" + std::to_string(i)]));
    const ctest::Bytes sealed = unhex(c["Sealed"]);
    auto out = sivtest::seal(m);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(hex(*out), hex(sealed));
    auto opened = sivtest::open(m, sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(hex(*opened), hex(m.text));
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, SivKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

}  // namespace
