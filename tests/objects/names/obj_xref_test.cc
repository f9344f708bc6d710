#include <gtest/gtest.h>

#include "include/korvane/objects.h"
#include "tests/support/fresh_opener.h"

namespace {

class ObjXrefTest : public ::testing::Test {
 protected:
  qtest::FreshOpener opener_;
};

struct Split {
  int sig, dig, pkey;
};

// Rows of the built-in table, among them the ones without a digest.
const Split kKnown[] = {
    {7, 3, 6},      {65, 64, 6},    {668, 672, 6},  {794, 672, 408}, {791, 0, 408},
    {912, 0, 912},  {1087, 0, 1087}, {1088, 0, 1088}, {1115, 1099, 408}, {1204, 1143, 1172},
    {852, 809, 850}, {115, 64, 19},
};

TEST_F(ObjXrefTest, SplitsKnownSignatures) {
  for (const Split &s : kKnown) {
    int dig = -1, pkey = -1;
    ASSERT_EQ(OBJ_find_sigid_algs(s.sig, &dig, &pkey), 1) << s.sig;
    EXPECT_EQ(dig, s.dig) << s.sig;
    EXPECT_EQ(pkey, s.pkey) << s.sig;
    if (s.dig != 0) {
      int sig = -1;
      ASSERT_EQ(OBJ_find_sigid_by_algs(&sig, s.dig, s.pkey), 1) << s.sig;
      EXPECT_EQ(sig, s.sig);
    }
  }
  EXPECT_EQ(OBJ_find_sigid_algs(0, nullptr, nullptr), 0);
  EXPECT_EQ(OBJ_find_sigid_algs(6, nullptr, nullptr), 0);
  EXPECT_EQ(OBJ_find_sigid_algs(668, nullptr, nullptr), 1);
  EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, 672, 0), 0);
  // Signature algorithms without a digest are not in the reverse index.
  EXPECT_EQ(OBJ_find_sigid_by_algs(nullptr, 0, 1087), 0);
}

TEST_F(ObjXrefTest, Additions) {
  // Agreeing with a built-in row is success and adds nothing.
  EXPECT_EQ(OBJ_add_sigid(668, 672, 6), 1);
  EXPECT_EQ(OBJ_add_sigid(668, 673, 6), 0);
  EXPECT_EQ(OBJ_add_sigid(0, 672, 6), 0);
  EXPECT_EQ(OBJ_add_sigid(2000, 672, 0), 0);
  ASSERT_EQ(OBJ_add_sigid(2000, 1097, 1172), 1);
  ASSERT_EQ(OBJ_add_sigid(2001, 0, 2002), 1);
  EXPECT_EQ(OBJ_add_sigid(2000, 1097, 1172), 1);
  EXPECT_EQ(OBJ_add_sigid(2000, 1096, 1172), 0);
  int dig = 0, pkey = 0, sig = 0;
  ASSERT_EQ(OBJ_find_sigid_algs(2000, &dig, &pkey), 1);
  EXPECT_EQ(dig, 1097);
  EXPECT_EQ(pkey, 1172);
  ASSERT_EQ(OBJ_find_sigid_by_algs(&sig, 1097, 1172), 1);
  EXPECT_EQ(sig, 2000);
  // An added row without a digest matches by key type alone.
  ASSERT_EQ(OBJ_find_sigid_by_algs(&sig, 0, 2002), 1);
  EXPECT_EQ(sig, 2001);
  OBJ_sigid_free();
  EXPECT_EQ(OBJ_find_sigid_algs(2000, nullptr, nullptr), 0);
  EXPECT_EQ(OBJ_find_sigid_algs(668, nullptr, nullptr), 1);
}

}  // namespace
