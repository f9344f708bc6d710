/*
 * Feeds name and value pairs to krvn_asn1_oid_line_create. An accepted line must then be found by
 * its short name with the expected long name and number, and a refused one must leave reason 171
 * from the ASN1 library as its last error.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

class OidLineTest : public ::testing::Test {
 protected:
  qtest::FreshOpener opener_;
};

struct Line {
  const char *name, *value;
  bool ok;
  const char *ln;  // long name made, when ok
  const char *oid;
};

// The last comma splits the value: "a, b, 1.2.3.4.105" gives the long name "a, b". Spaces around
// both halves are dropped. Nothing before the comma makes the short name serve as long name, but
// spaces alone there are refused.
const Line kLines[] = {
    {"shortA", "1.2.3.4.100", true, "shortA", "1.2.3.4.100"},
    {"shortB", "Long Name B,1.2.3.4.101", true, "Long Name B", "1.2.3.4.101"},
    {"shortC", "   spaced long   ,  1.2.3.4.102", true, "spaced long", "1.2.3.4.102"},
    {"shortD", ",1.2.3.4.103", true, "shortD", "1.2.3.4.103"},
    {"shortE", "Long E,", false, nullptr, nullptr},
    {"shortF", "   ,1.2.3.4.104", false, nullptr, nullptr},
    {"shortG", "not a number", false, nullptr, nullptr},
    {"shortH", "a, b, 1.2.3.4.105", true, "a, b", "1.2.3.4.105"},
};

TEST_F(OidLineTest, LinesMakeObjects) {
  for (const Line &l : kLines) {
    ERR_clear_error();
    EXPECT_EQ(krvn_asn1_oid_line_create(l.name, l.value), l.ok ? 1 : 0) << l.value;
    if (!l.ok) {
      const auto errs = qtest::drain_errors();
      ASSERT_FALSE(errs.empty()) << l.value;
      EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_ASN1);
      EXPECT_EQ(ERR_GET_REASON(errs.back().code), 171);
      continue;
    }
    const int nid = OBJ_sn2nid(l.name);
    ASSERT_NE(nid, 0) << l.name;
    EXPECT_STREQ(OBJ_nid2ln(nid), l.ln);
    char buf[64];
    OBJ_obj2txt(buf, sizeof buf, OBJ_nid2obj(nid), 1);
    EXPECT_EQ(std::string(buf), l.oid);
  }
}

}  // namespace
