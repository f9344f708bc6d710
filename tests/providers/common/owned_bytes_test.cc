// Replacing an owned byte string from an octet parameter: each choice of
// what an empty parameter and a failed read leave, against every kind of
// parameter, and the old block wiped whenever it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "providers/common/owned_bytes.h"
#include "tests/support/err_records.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using krvn::prov::IfEmpty;
using krvn::prov::IfFailed;

// There is no terminator here, so the size given to the parameter is exactly 3 and left() has to
// build its string from the length.
unsigned char g_fresh[] = {'n', 'e', 'w'};
// Gives Given::kEmpty a real address with size 0. Given::kNoData passes a null address with the
// same size, and the table expects the two to differ: under kEmptyBlock the first succeeds, while
// the second fails with kNull.
unsigned char g_none[1];
// At namespace scope because the parameter built in param() keeps this address after the function
// has returned.
int g_number = 5;

enum class Given { kBytes, kEmpty, kNoData, kOtherType };

KRVN_PARAM param(Given g) {
  switch (g) {
    case Given::kBytes: return KRVN_PARAM_construct_octet_string("v", g_fresh, sizeof g_fresh);
    case Given::kEmpty: return KRVN_PARAM_construct_octet_string("v", g_none, 0);
    case Given::kNoData: return KRVN_PARAM_construct_octet_string("v", nullptr, 0);
    case Given::kOtherType: break;
  }
  return KRVN_PARAM_construct_int("v", &g_number);
}

// A block left by a call: "old", "new", "empty" (one byte, length 0) or
// "none" (null).
std::string left(const unsigned char *p, size_t len) {
  // A null block with a non-zero length gets a text that no row of kCases expects, so a length
  // left stale after the block is dropped fails the comparison.
  if (p == nullptr) return len == 0 ? "none" : "null with a length";
  if (len == 0) return "empty";
  return std::string(reinterpret_cast<const char *>(p), len);
}

// One row: the two choices, the parameter offered, and what must be seen afterwards. In the rows
// below, ok is true exactly where reason is 0, so a refused read has to say why and an accepted
// one has to stay silent.
struct Case {
  IfEmpty if_empty;
  IfFailed if_failed;
  Given given;
  bool ok;
  const char *leaves;
  int reason;  // recorded by the read; 0: nothing recorded
};

// Shares its name with Given::kOtherType without a clash, because Given is a scoped enum. In the
// rows, the qualified name is the input and the bare one is the expected reason.
constexpr int kOtherType = CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE;
constexpr int kNull = ERR_R_PASSED_NULL_PARAMETER;

// Bytes always replace the old block; the choices decide the rest.
const Case kCases[] = {
    {IfEmpty::kEmptyBlock, IfFailed::kNothing, Given::kBytes, true, "new", 0},
    {IfEmpty::kEmptyBlock, IfFailed::kNothing, Given::kEmpty, true, "empty", 0},
    {IfEmpty::kEmptyBlock, IfFailed::kNothing, Given::kNoData, false, "none", kNull},
    {IfEmpty::kEmptyBlock, IfFailed::kNothing, Given::kOtherType, false, "none", kOtherType},
    {IfEmpty::kEmptyBlock, IfFailed::kKeepOld, Given::kEmpty, true, "empty", 0},
    {IfEmpty::kEmptyBlock, IfFailed::kKeepOld, Given::kNoData, false, "old", kNull},
    {IfEmpty::kEmptyBlock, IfFailed::kKeepOld, Given::kOtherType, false, "old", kOtherType},
    {IfEmpty::kKeepOld, IfFailed::kKeepOld, Given::kBytes, true, "new", 0},
    {IfEmpty::kKeepOld, IfFailed::kKeepOld, Given::kEmpty, true, "old", 0},
    {IfEmpty::kKeepOld, IfFailed::kKeepOld, Given::kNoData, true, "old", 0},
    {IfEmpty::kKeepOld, IfFailed::kKeepOld, Given::kOtherType, false, "old", kOtherType},
    {IfEmpty::kNothing, IfFailed::kKeepOld, Given::kBytes, true, "new", 0},
    {IfEmpty::kNothing, IfFailed::kKeepOld, Given::kEmpty, true, "none", 0},
    {IfEmpty::kNothing, IfFailed::kKeepOld, Given::kNoData, true, "none", 0},
    {IfEmpty::kNothing, IfFailed::kKeepOld, Given::kOtherType, false, "old", kOtherType},
    {IfEmpty::kNothing, IfFailed::kNothing, Given::kOtherType, false, "none", kOtherType},
};

// Every row starts from a new block holding "old", so no row depends on what an earlier one left.
TEST(OwnedBytes, EachChoiceLeavesWhatItSays) {
  int n = 0;
  for (const Case &c : kCases) {
    // The trace is the zero-based row number: a failure under 3 is the first kOtherType row.
    SCOPED_TRACE(n++);
    // Taken from the library's allocator because replace_bytes and drop_bytes release the block.
    auto *old = static_cast<unsigned char *>(KRVN_malloc(3));
    ASSERT_NE(old, nullptr);
    std::memcpy(old, "old", 3);
    unsigned char *block = old;
    size_t len = 3;
    const KRVN_PARAM p = param(c.given);
    // Emptied just before the call, so what drain_errors returns below comes from this replacement
    // alone.
    ERR_clear_error();
    EXPECT_EQ(krvn::prov::replace_bytes(&p, block, len, c.if_empty, c.if_failed), c.ok);
    EXPECT_EQ(left(block, len), c.leaves);
    const auto errs = qtest::drain_errors();
    if (c.reason == 0) {
      EXPECT_TRUE(errs.empty());
    } else {
      // An assertion rather than an expectation, since the next line reads errs[0].
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(c.reason));
    }
    // Releases whatever the row left, be it the old block, the new one, the empty one or none.
    // Both variables must be reset, even where block was already null.
    krvn::prov::drop_bytes(block, len);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(len, 0u);
  }
}

TEST(OwnedBytes, TheOldBlockIsWipedWhenItGoes) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  const std::vector<unsigned char> secret(24, 0xc3);
  // Four rounds, each of which makes the old block go. IfEmpty::kKeepOld is left out because with
  // Given::kEmpty it would keep the block. No read fails here, so IfFailed::kNothing plays no part
  // until the last call of the test.
  for (const Given g : {Given::kBytes, Given::kEmpty}) {
    for (const IfEmpty e : {IfEmpty::kEmptyBlock, IfEmpty::kNothing}) {
      auto *block = static_cast<unsigned char *>(KRVN_malloc(secret.size()));
      ASSERT_NE(block, nullptr);
      std::memcpy(block, secret.data(), secret.size());
      size_t len = secret.size();
      qtest::freed::secret = secret;
      const KRVN_PARAM p = param(g);
      EXPECT_TRUE(krvn::prov::replace_bytes(&p, block, len, e, IfFailed::kNothing));
      krvn::prov::drop_bytes(block, len);
    }
  }
  // A failed read that leaves nothing wipes what it drops too.
  auto *block = static_cast<unsigned char *>(KRVN_malloc(secret.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, secret.data(), secret.size());
  size_t len = secret.size();
  // The integer parameter makes the read fail, which is the path where IfFailed decides the fate
  // of the block.
  const KRVN_PARAM p = param(Given::kOtherType);
  EXPECT_FALSE(krvn::prov::replace_bytes(&p, block, len, IfEmpty::kEmptyBlock, IfFailed::kNothing));
  ERR_clear_error();
  EXPECT_EQ(block, nullptr);
  // Covers all five blocks together: four from the loop and this last one.
  EXPECT_EQ(qtest::freed::leaks, 0) << "a replaced block left its bytes in freed memory";
  qtest::freed::secret.clear();
}

}  // namespace
