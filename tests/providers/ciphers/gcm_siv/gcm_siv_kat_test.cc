// The RFC 8452 examples and the NIST ACVP cases, sealed and opened with the
// additional data in one piece and byte by byte, under portable and
// vector-permute AES.
#include <gtest/gtest.h>

#include "gcm_siv_support.h"

namespace {

using ctest::hex;
using ctest::unhex;
using gstest::Message;
using pctest::Caps;
using pctest::CapsScope;

class GcmSivKat : public ::testing::TestWithParam<Caps> {};

void check_file(const std::string &file) {
  const auto cases = ctest::vectors(file);
  ASSERT_FALSE(cases.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where());
    const Message m{unhex(c["Key"]), unhex(c["Nonce"]), unhex(c["AAD"]), unhex(c["Plaintext"])};
    const ctest::Bytes sealed = unhex(c["Sealed"]);
    const bool valid = c.get("Valid").value_or("1") == "1";
    for (size_t piece : {size_t{0}, size_t{1}}) {
      auto opened = gstest::open(m, sealed, piece);
      if (!valid) {
        EXPECT_FALSE(opened.has_value());
        continue;
      }
      auto out = gstest::seal(m, piece);
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(hex(*out), hex(sealed));
      ASSERT_TRUE(opened.has_value());
      EXPECT_EQ(hex(*opened), hex(m.text));
    }
  }
}

TEST_P(GcmSivKat, RfcExamples) {
  CapsScope scope(GetParam().word);
  check_file("providers_gcm_siv/gcm_siv_rfc.txt");
}

TEST_P(GcmSivKat, AcvpCases) {
  CapsScope scope(GetParam().word);
  check_file("providers_gcm_siv/gcm_siv_acvp.txt");
}

INSTANTIATE_TEST_SUITE_P(Caps, GcmSivKat, ::testing::ValuesIn(pctest::capability_settings()), pctest::caps_name);

}  // namespace
