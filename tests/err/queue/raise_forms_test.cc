// The short forms of raising: each records the line and function that use
// it, and the guard raises and returns only when its condition holds.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/err.h"
#include "include/korvane/bnerr.h"
#include "tests/support/err_records.h"

namespace {

int guard_line = 0, raise_line = 0, for_line = 0;

int guarded(int x) {
  // The assignment shares a line with the macro so that __LINE__ equals the line the macro
  // records; a line break between them would make the two differ.
  guard_line = __LINE__; KRVN_RAISE_RETURN_IF(x < 0, ERR_LIB_BN, BN_R_INVALID_RANGE, -7);
  return x;
}

const char *raising() {
  raise_line = __LINE__; KRVN_RAISE_RETURN(ERR_LIB_BN, BN_R_NO_INVERSE, "refused");
}

// The function name is the caller's choice while the line is the one here, so the record mixes
// both.
void helper_for(const char *func) { for_line = __LINE__; KRVN_RAISE_FOR(func, ERR_LIB_BN, BN_R_DIV_BY_ZERO); }

TEST(RaiseForms, RecordTheLineAndFunctionThatUseThem) {
  ERR_clear_error();
  EXPECT_EQ(guarded(3), 3);
  EXPECT_TRUE(qtest::drain_errors().empty()) << "a guard that holds raises nothing";
  EXPECT_EQ(guarded(-1), -7);
  EXPECT_STREQ(raising(), "refused");
  helper_for("BN_public_caller");
  // File and line are given by hand, and the null function name reads back as an empty string.
  KRVN_RAISE_AT("crypto/elsewhere", 42, nullptr, ERR_LIB_BN, BN_R_BAD_RECIPROCAL);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 4u);
  struct Want {
    int reason, line;
    std::string file, func;
  };
  // Rows follow the order of the raises. The line variables are read here, after the calls that
  // set them; guarded(3) has no row.
  const Want want[] = {
      {BN_R_INVALID_RANGE, guard_line, __FILE__, "guarded"},
      {BN_R_NO_INVERSE, raise_line, __FILE__, "raising"},
      {BN_R_DIV_BY_ZERO, for_line, __FILE__, "BN_public_caller"},
      {BN_R_BAD_RECIPROCAL, 42, "crypto/elsewhere", ""},
  };
  for (size_t i = 0; i < errs.size(); ++i) {
    EXPECT_EQ(errs[i].code, ERR_PACK(ERR_LIB_BN, 0, want[i].reason)) << i;
    EXPECT_EQ(errs[i].line, want[i].line) << i;
    EXPECT_EQ(errs[i].file, want[i].file) << i;
    EXPECT_EQ(errs[i].func, want[i].func) << i;
  }
}

}  // namespace
