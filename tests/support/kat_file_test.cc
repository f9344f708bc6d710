// The known-answer loader refuses to let a test pass on nothing: a missing
// or empty file and a key a case lacks are failures, not empty answers.
#include "tests/support/kat_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

class KatFile : public ::testing::Test {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // loader opens the path. Writing a name again replaces the earlier text.
  std::string write(const std::string &name, const std::string &text) {
    const std::string path = (folder_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  qtest::TempFolder folder_{"qx_kat_file"};
};

TEST_F(KatFile, MissingFileIsAFailure) {
  EXPECT_THROW(qtest::read_kat((folder_.path() / "absent.txt").string()), qtest::KatError);
}

TEST_F(KatFile, FileWithoutCasesIsAFailure) {
  // Each text leaves the loader's block empty by another route: no lines, blank lines, comments,
  // and a line without "=", which is skipped.
  for (const char *text : {"", "\n\n", "# only a comment\n\n# and another\n", "no equals sign\n"})
    EXPECT_THROW(qtest::read_kat(write("empty.txt", text)), qtest::KatError) << text;
}

TEST_F(KatFile, CasesAreBlocksAndKnowWhereTheyStart) {
  const auto cases = qtest::read_kat(write("two.txt", "# head\nKey = 00ff\nTag=  x y \n\n\n  Key = 01\n"));
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].at("Key"), "00ff");
  EXPECT_EQ(cases[0]["Tag"], "x y");
  EXPECT_EQ(cases[1].at("Key"), "01");
  EXPECT_NE(cases[0].where().find("two.txt:2"), std::string::npos) << cases[0].where();
  EXPECT_NE(cases[1].where().find("two.txt:6"), std::string::npos) << cases[1].where();
}

TEST_F(KatFile, MissingKeyIsAFailureUnlessAskedForAsOptional) {
  const auto cases = qtest::read_kat(write("one.txt", "Key = 00\n"));
  const qtest::KatCase &c = cases.at(0);
  EXPECT_THROW(c.at("Kye"), qtest::KatError);
  EXPECT_THROW(c["Tag"], qtest::KatError);
  try {
    c.at("Tag");
  } catch (const qtest::KatError &e) {
    EXPECT_NE(std::string(e.what()).find("one.txt:1"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"Tag\""), std::string::npos) << e.what();
  }
  EXPECT_TRUE(c.has("Key"));
  EXPECT_FALSE(c.has("Tag"));
  EXPECT_EQ(c.get("Tag"), std::nullopt);
  EXPECT_EQ(c.get("Key"), "00");
}

TEST(KatHex, StrayOrOddDigitsAreFailures) {
  EXPECT_EQ(qtest::unhex("00Ff7a"), (std::vector<unsigned char>{0x00, 0xFF, 0x7A}));
  EXPECT_TRUE(qtest::unhex("").empty());
  // "0", "abc" and "1 2" have odd lengths and fail before a digit is looked at; "0g" and "zz" get
  // as far as the digit check.
  for (const char *bad : {"0", "abc", "0g", "1 2", "zz"}) EXPECT_THROW(qtest::unhex(bad), qtest::KatError) << bad;
}

}  // namespace
