#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

using qtest::ErrRecord;
using Records = std::vector<ErrRecord>;

Records drain() { return qtest::drain_errors(); }

constexpr size_t kRoom = 3996;  // data that a printed line still has room for

struct AddText : ::testing::Test {
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
  void raise_with(const char *data) {
    ERR_new();
    ERR_set_debug("crypto/x509/v3_utl", 77, "x509v3_add_value");
    ERR_set_error(ERR_LIB_X509V3, 106, data == nullptr ? nullptr : "%s", data);
  }
};

TEST_F(AddText, ShortTextIsAppendedWithTheSeparator) {
  raise_with("name=a");
  ERR_add_error_txt(", ", "value=b");
  auto r = drain();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].data, "name=a, value=b");
}

TEST_F(AddText, ErrorWithoutDataGetsNoLeadingSeparatorAndNoTrailingOne) {
  raise_with(nullptr);
  ERR_add_error_txt("; ", "a; b; ");
  auto r = drain();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].data, "a; b");
}

TEST_F(AddText, EmptyQueueGetsAnErrorOfItsOwn) {
  ERR_add_error_txt(nullptr, "text");
  auto r = drain();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].code, ERR_PACK(ERR_LIB_NONE, 0, 0));
  EXPECT_EQ(r[0].file, "");
  EXPECT_EQ(r[0].line, 0);
  EXPECT_EQ(r[0].data, "text");
}

// Long texts spread over copies of the newest error; none overflows the
// room, and nothing of the text is lost.
struct SplitCase {
  const char *sep;
  std::string start;  // data of the error before the call
  std::string text;
  std::string joined;  // the data of all resulting errors, concatenated
};

std::string words(const char *word, const char *sep, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(word) + std::to_string(i) + sep;
  return s;
}

class Splitting : public AddText, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Splitting, SpreadsTheTextOverCopiesOfTheNewestError) {
  const SplitCase &c = GetParam();
  raise_with(c.start.empty() ? nullptr : c.start.c_str());
  ERR_add_error_txt(c.sep, c.text.c_str());
  auto r = drain();
  ASSERT_GE(r.size(), 2u);
  std::string joined;
  for (const ErrRecord &e : r) {
    EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_X509V3, 0, 106));
    EXPECT_EQ(e.file, "crypto/x509/v3_utl");
    EXPECT_EQ(e.line, 77);
    EXPECT_EQ(e.func, "x509v3_add_value");
    EXPECT_LT(e.data.size(), kRoom);
    joined += e.data;
  }
  EXPECT_EQ(joined, c.joined);
}

const std::string kWords = words("item", "; ", 600);  // about 4,500 characters
const std::string kPlain(5000, 'p');

INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting,
    ::testing::Values(
        // Cut after a separator; the last word loses its trailing separator.
        SplitCase{"; ", "head", kWords, "head; " + kWords.substr(0, kWords.size() - 2)},
        // A text with no separator at all is cut where the room ends.
        SplitCase{"; ", "", kPlain, "; " + kPlain},
        SplitCase{"; ", "head", kPlain, "head; " + kPlain},
        SplitCase{"", "head", kPlain, "head" + kPlain},
        SplitCase{"", "", kPlain + kPlain, kPlain + kPlain}));

TEST_F(AddText, SplitsAtASeparator) {
  raise_with("head");
  ERR_add_error_txt("; ", kWords.c_str());
  auto r = drain();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].data.rfind("head; item0; ", 0), 0u);
  EXPECT_EQ(r[0].data.substr(r[0].data.size() - 2), "; ") << "the cut is right after a separator";
  EXPECT_EQ(r[1].data.rfind("item", 0), 0u);
}

}  // namespace
