// Reading and writing a text database through memory streams.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/stack.h"
#include "include/korvane/txt_db.h"

namespace {

// Each test parses a string into rows held in memory and inspects them, and two also write the
// rows back to compare the text. A refused parse comes back as null; otherwise the test owns the
// database and ends with TXT_DB_free.
TXT_DB *read_text(const std::string &text, int fields) {
  BIO *in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  TXT_DB *db = TXT_DB_read(in, fields);
  BIO_free(in);
  return db;
}

// The bytes belong to the memory stream, so they are copied before it is freed. A negative count
// becomes "<failed>", distinct from the empty text of an empty database.
std::string write_text(TXT_DB *db) {
  BIO *out = BIO_new(BIO_s_mem());
  long n = TXT_DB_write(out, db);
  char *data = nullptr;
  long len = BIO_get_mem_data(out, &data);
  std::string s = n >= 0 ? std::string(data, static_cast<size_t>(len)) : "<failed>";
  BIO_free(out);
  return s;
}

int rows(TXT_DB *db) { return KORVANE_sk_num(db->data); }

TEST(TxtDbIo, ReadsRowsSkipsCommentsAndWritesThemBack) {
  TXT_DB *db = read_text("# serials\na\tb\tc\nd\te\\\tx\tf\n", 3);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(rows(db), 2);
  auto *row = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, 1));
  EXPECT_STREQ(row[1], "e\tx") << "an escaped TAB stays in its field";
  // The backslash dropped from the field in memory is written again before the TAB, while the
  // comment line is gone.
  EXPECT_EQ(write_text(db), "a\tb\tc\nd\te\\\tx\tf\n");
  TXT_DB_free(db);
}

// Two and four fields against three: both give null, leaving nothing to free.
TEST(TxtDbIo, WrongFieldCountsFail) {
  EXPECT_EQ(read_text("a\tb\n", 3), nullptr);
  EXPECT_EQ(read_text("a\tb\tc\td\n", 3), nullptr);
}

TEST(TxtDbIo, LinesLongerThanTheBufferAndALastLineWithoutItsEnd) {
  // With the key and TAB, the first line is 1502 characters before its line feed.
  std::string longfield(1500, 'x');
  TXT_DB *db = read_text("k\t" + longfield + "\nlast\trow", 2);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(rows(db), 2) << "the last line counts even without its line feed";
  auto *row = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, 0));
  EXPECT_EQ(std::string(row[1]), longfield);
  row = static_cast<KORVANE_STRING *>(KORVANE_sk_value(db->data, 1));
  EXPECT_STREQ(row[1], "row");
  TXT_DB_free(db);
}

TEST(TxtDbIo, AnEmptyStreamGivesAnEmptyDatabase) {
  TXT_DB *db = read_text("", 2);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(rows(db), 0);
  EXPECT_EQ(write_text(db), "");
  TXT_DB_free(db);
}

}  // namespace
