/*
 * Checks how an error code becomes text: a long line with the names of library and reason, numbers
 * where no text is known, and a short form where the buffer leaves no spare byte. Most tests load
 * the texts in SetUp. The FreshTexts tests run in an opener that has none yet, and one of them
 * loads a single table midway to see the same codes before and after.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "crypto/err/err_text_local.h"
#include "include/internal/err_texts.h"
#include "include/korvane/err.h"
#include "tests/support/fresh_opener.h"

namespace {

struct RenderCase {
  uint32_t code;
  size_t len;
  const char *text;
};

class Rendering : public ::testing::TestWithParam<RenderCase> {
 protected:
  void SetUp() override { ASSERT_EQ(krvn_err_load_crypto_strings(), 1); }
};

TEST_P(Rendering, GivesTheLineOrItsShortForm) {
  const RenderCase &c = GetParam();
  char buf[300];
  // The filler makes a write past the given length visible at buf[c.len]. The longest length in
  // the cases is 256, which keeps that index inside the 300 bytes.
  std::memset(buf, '#', sizeof buf);
  ERR_error_string_n(c.code, buf, c.len);
  EXPECT_STREQ(buf, c.text);
  EXPECT_EQ(buf[c.len], '#') << "nothing beyond the given length is written";
}

constexpr uint32_t kMalloc = ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_MALLOC_FAILURE);

// The malloc line has 54 characters and needs 55 bytes with its terminator. At length 55 it fills
// the buffer exactly and gives way to the short form; at 56 one byte is spare and it stays. Length
// 12 just holds the 11 characters of "err:78c0100", and length 1 only the terminator.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rendering,
    ::testing::Values(
        // Found through the common reasons.
        RenderCase{kMalloc, 256, "error:078C0100:common Brenlow routines::malloc failure"},
        // A library without a name row, a reason without a text.
        RenderCase{ERR_PACK(ERR_LIB_COMP, 0, 100), 256, "error:14800064:lib(41)::zlib inflate error"},
        RenderCase{ERR_PACK(ERR_LIB_ECDH, 0, 100), 256, "error:15800064:ECDH routines::reason(100)"},
        RenderCase{ERR_PACK(ERR_LIB_USER, 0, 100), 256, "error:40000064:lib(128)::reason(100)"},
        // Reason 0 is the library's own row.
        RenderCase{ERR_PACK(ERR_LIB_BN, 0, 0), 256, "error:01800000:bignum routines::bignum routines"},
        RenderCase{ERR_PACK(ERR_LIB_BN, 0, 100), 256, "error:01800064:bignum routines::arg2 lt arg3"},
        // Flag bits show in the code but not in the fallback.
        RenderCase{ERR_PACK(ERR_LIB_USER, 0, 100 | ERR_RFLAG_FATAL), 256, "error:40040064:lib(128)::reason(100)"},
        RenderCase{ERR_PACK(ERR_LIB_USER, 0, 100 | (0x1Fu << 18)), 256, "error:407C0064:lib(128)::reason(100)"},
        RenderCase{ERR_PACK(ERR_LIB_USER, 0, 100 | (1u << 22)), 256, "error:40400064:lib(128)::reason(100)"},
        // Exactly full: the text may be cut, so the short form replaces it.
        RenderCase{kMalloc, 55, "err:78c0100:f:0:c0100"},
        RenderCase{kMalloc, 56, "error:078C0100:common Brenlow routines::malloc failure"},
        RenderCase{kMalloc, 12, "err:78c0100"},
        RenderCase{kMalloc, 1, ""},
        RenderCase{0, 256, "error:00000000:lib(0)::reason(0)"}));

// Each test loads the texts it renders: tests also run one per process.
struct RenderingWithTexts : ::testing::Test {
  void SetUp() override { ASSERT_EQ(krvn_err_load_crypto_strings(), 1); }
};

TEST_F(RenderingWithTexts, UnknownLibraryAndReasonFallBackToNumbers) {
  char buf[256];
  // The library number sits above bit 22: 155 shifted left by 23 is 4D800000, and reason 100 adds
  // 64 in hex.
  ERR_error_string_n(ERR_PACK(ERR_LIB_PROP + 100, 0, 100), buf, sizeof buf);
  EXPECT_STREQ(buf, "error:4D800064:lib(155)::reason(100)");
}

TEST_F(RenderingWithTexts, ZeroLengthWritesNothing) {
  char buf[4] = "abc";
  ERR_error_string_n(kMalloc, buf, 0);
  EXPECT_STREQ(buf, "abc");
}

TEST_F(RenderingWithTexts, SystemErrorsUseTheRuntimeText) {
  char buf[256];
  ERR_error_string_n(ERR_PACK(ERR_LIB_SYS, 0, ENOENT), buf, sizeof buf);
  std::string s(buf);
  char expected_code[32];
  // A system code shows the top bit and the errno value, so an ENOENT of 2 gives 80000002. The
  // reason text comes from the runtime and differs between systems, so only its presence is
  // checked.
  std::snprintf(expected_code, sizeof expected_code, "error:%08X:system library::", 0x80000000u | ENOENT);
  EXPECT_EQ(s.rfind(expected_code, 0), 0u) << s;
  EXPECT_GT(s.size(), std::strlen(expected_code)) << "a reason text follows";
}

TEST_F(RenderingWithTexts, TheFunctionNameHasItsField) {
  char buf[256];
  krvn_err_string_int(kMalloc, "CRYPTO_malloc", buf, sizeof buf);
  EXPECT_STREQ(buf, "error:078C0100:common Brenlow routines:CRYPTO_malloc:malloc failure");
  krvn_err_string_int(kMalloc, nullptr, buf, sizeof buf);
  EXPECT_STREQ(buf, "error:078C0100:common Brenlow routines::malloc failure");
}

TEST_F(RenderingWithTexts, ErrorStringUsesTheGivenBufferOrTheOpenersOwn) {
  char buf[256];
  EXPECT_EQ(ERR_error_string(kMalloc, buf), buf);
  EXPECT_STREQ(buf, "error:078C0100:common Brenlow routines::malloc failure");
  char *own = ERR_error_string(ERR_PACK(ERR_LIB_BN, 0, 100), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own, "error:01800064:bignum routines::arg2 lt arg3");
  // A second call without a buffer overwrites the text of the first, so a caller who needs both
  // must copy the first one.
  EXPECT_EQ(ERR_error_string(kMalloc, nullptr), own) << "one buffer per opener";
  EXPECT_STREQ(own, buf);
}

}  // namespace

namespace {

// An opener of its own has nothing loaded yet; its text table goes with it.
struct FreshTexts : ::testing::Test {
  qtest::FreshOpener opener;
  // The body runs before the member opener is destroyed, so the clean-up still acts on the fresh
  // opener's table.
  ~FreshTexts() override { krvn_err_strings_cleanup(); }
};

TEST_F(FreshTexts, RendersNumbersUntilTextsAreLoaded) {
  char buf[256];
  ERR_error_string_n(ERR_PACK(ERR_LIB_COMP, 0, 100), buf, sizeof buf);
  EXPECT_STREQ(buf, "error:14800064:lib(41)::reason(100)");
  ERR_error_string_n(ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_MALLOC_FAILURE), buf, sizeof buf);
  // The reason field is C0100; without its two flag bits 100 in hex remains, which is 256.
  EXPECT_STREQ(buf, "error:078C0100:lib(15)::reason(256)") << "the flags are not part of the number";
  ASSERT_EQ(krvn_err_load_COMP_strings(), 1);
  ERR_error_string_n(ERR_PACK(ERR_LIB_COMP, 0, 100), buf, sizeof buf);
  // The reason is now known, but COMP has no name row, so the library stays a number.
  EXPECT_STREQ(buf, "error:14800064:lib(41)::zlib inflate error");
  ERR_error_string_n(ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_MALLOC_FAILURE), buf, sizeof buf);
  EXPECT_STREQ(buf, "error:078C0100:common Brenlow routines::malloc failure")
      << "every load brings the built-in rows";
  ERR_error_string_n(ERR_PACK(ERR_LIB_BN, 0, 100), buf, sizeof buf);
  // The library name came with the built-in rows, while reason 100 would need BN's own table.
  EXPECT_STREQ(buf, "error:01800064:bignum routines::reason(100)") << "BN's table is not loaded here";
}

TEST_F(FreshTexts, UserLibraryNumbersStartAtTheUserBase) {
  // The count belongs to the opener: a fresh one starts at the base whatever other tests have
  // taken.
  EXPECT_EQ(ERR_get_next_error_library(), ERR_LIB_USER);
  EXPECT_EQ(ERR_get_next_error_library(), ERR_LIB_USER + 1);
}

}  // namespace
