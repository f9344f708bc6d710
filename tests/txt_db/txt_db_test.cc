// The text database: rows from lines, the line format, unique indexes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/txt_db/txt_db_local.h"
#include "include/korvane/crypto.h"
#include "platform/common/fault.h"

namespace {

uint32_t field0_hash(const void *row) { return KORVANE_LH_strhash(static_cast<char *const *>(row)[0]); }
int field0_cmp(const void *a, const void *b) {
  return std::strcmp(static_cast<char *const *>(a)[0], static_cast<char *const *>(b)[0]);
}
uint32_t field1_hash(const void *row) { return KORVANE_LH_strhash(static_cast<char *const *>(row)[1]); }
int field1_cmp(const void *a, const void *b) {
  return std::strcmp(static_cast<char *const *>(a)[1], static_cast<char *const *>(b)[1]);
}
// Only rows whose third field is "V" are indexed.
int valid_only(KORVANE_STRING *row) { return std::strcmp(row[2], "V") == 0; }

char *dup(const char *s) {
  char *p = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(std::strlen(s) + 1)));
  std::strcpy(p, s);
  return p;
}

// A caller's row: separately allocated fields and a null end mark.
KORVANE_STRING *make_row(std::vector<const char *> fields) {
  auto *row = static_cast<KORVANE_STRING *>(KRVN_zalloc(static_cast<uint32_t>((fields.size() + 1) * sizeof(char *))));
  for (size_t i = 0; i < fields.size(); ++i) row[i] = dup(fields[i]);
  return row;
}

void free_row(KORVANE_STRING *row, int n) {
  for (int i = 0; i < n; ++i) KRVN_free(row[i]);
  KRVN_free(row);
}

class TxtDb : public ::testing::Test {
 protected:
  void SetUp() override { db_ = krvn_txt_db_new(3); ASSERT_NE(db_, nullptr); }
  void TearDown() override {
    TXT_DB_free(db_);
    qx_fault_disarm();
    qx_fault_set("alloc", 0);
  }
  void add(const std::string &line) { ASSERT_TRUE(krvn_txt_db_add_line(db_, line.data(), line.size())) << line; }
  KORVANE_STRING *row(int i) { return static_cast<KORVANE_STRING *>(KORVANE_sk_value(db_->data, i)); }
  std::string format(KORVANE_STRING *r) {
    BUF_MEM *buf = BUF_MEM_new();
    size_t n = 0;
    EXPECT_TRUE(krvn_txt_db_format_row(db_, r, buf, &n));
    std::string s(buf->data, n);
    BUF_MEM_free(buf);
    return s;
  }
  TXT_DB *db_ = nullptr;
};

TEST_F(TxtDb, NewDatabaseIsEmpty) {
  EXPECT_EQ(db_->num_fields, 3);
  EXPECT_EQ(KORVANE_sk_num(db_->data), 0);
  EXPECT_EQ(db_->error, DB_ERROR_OK);
  EXPECT_EQ(db_->arg_row, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(db_->index[i], nullptr);
    EXPECT_EQ(db_->qual[i], nullptr);
  }
  EXPECT_EQ(krvn_txt_db_new(0), nullptr);
}

TEST_F(TxtDb, LinesSplitIntoRowsOfOneBlock) {
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a\tb\tc", {"a", "b", "c"}},
      {"\t\t", {"", "", ""}},
      {"a\tb\tc\t", {"a", "b", "c"}},  // a TAB after the last field ends the line
      {"a\\\tb\tc\td", {"a\tb", "c", "d"}},
      {"a\\\\\tb\tc\t", {"a\\\tb", "c", ""}},  // of two backslashes one stays with the TAB
      {"#x\ty\tz", {"#x", "y", "z"}},      // a # is data here
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    add(c.line);
    KORVANE_STRING *r = row(i++);
    auto *start = reinterpret_cast<char *>(r);
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(std::string(r[j]), c.fields[j]) << j;
      EXPECT_GT(r[j], start);
      EXPECT_LT(r[j], r[3]);
    }
    EXPECT_GE(r[3], r[2] + std::strlen(r[2]) + 1) << "end mark past the last text";
  }
}

TEST_F(TxtDb, WrongNumberOfFieldsIsRefused) {
  for (std::string line : {"a\tb", "a\tb\tc\td", "", "a\tb\tc\t\t"}) {
    SCOPED_TRACE(line);
    db_->error = DB_ERROR_OK;
    EXPECT_FALSE(krvn_txt_db_add_line(db_, line.data(), line.size()));
    EXPECT_EQ(db_->error, DB_ERROR_WRONG_NUM_FIELDS);
  }
  EXPECT_EQ(KORVANE_sk_num(db_->data), 0);
}

TEST_F(TxtDb, LineEndsAtANul) {
  const char line[] = "a\tb\tc\0\td";
  ASSERT_TRUE(krvn_txt_db_add_line(db_, line, sizeof line - 1));
  EXPECT_STREQ(row(0)[2], "c");
}

TEST_F(TxtDb, FormatEscapesTabsAndEndsInLf) {
  add("a\\\tb\tc\td");
  EXPECT_EQ(format(row(0)), "a\\\tb\tc\td\n");
  KORVANE_STRING *r = make_row({"x", "", "z"});
  KRVN_free(r[1]);
  r[1] = nullptr;  // a null field writes nothing
  EXPECT_EQ(format(r), "x\t\tz\n");
  free_row(r, 3);
}

TEST_F(TxtDb, FormattedLinesReadBackAsTheSameRow) {
  KORVANE_STRING *r = make_row({"tab\there", "two\t\ttabs", "plain"});
  std::string line = format(r);
  line.pop_back();  // the LF
  add(line);
  for (int j = 0; j < 3; ++j) EXPECT_STREQ(row(0)[j], r[j]);
  free_row(r, 3);
}

TEST_F(TxtDb, TrailingBackslashSwallowsTheSeparator) {
  // Backslashes are not escaped on writing, so the TAB after this field
  // reads back as part of it and the line is a field short.
  KORVANE_STRING *r = make_row({"ends\\", "b", "c"});
  std::string line = format(r);
  line.pop_back();
  EXPECT_FALSE(krvn_txt_db_add_line(db_, line.data(), line.size()));
  EXPECT_EQ(db_->error, DB_ERROR_WRONG_NUM_FIELDS);
  free_row(r, 3);
}

TEST_F(TxtDb, IndexFindsRowsByField) {
  add("alice\t1\tV");
  add("bob\t2\tR");
  ASSERT_TRUE(TXT_DB_create_index(db_, 0, nullptr, field0_hash, field0_cmp));
  char key0[] = "bob";
  char *key[4] = {key0, nullptr, nullptr, nullptr};
  EXPECT_EQ(TXT_DB_get_by_index(db_, 0, key), row(1));
  EXPECT_EQ(db_->error, DB_ERROR_OK);
  char other[] = "carol";
  key[0] = other;
  EXPECT_EQ(TXT_DB_get_by_index(db_, 0, key), nullptr);
  EXPECT_EQ(db_->error, DB_ERROR_OK);
}

TEST_F(TxtDb, LookupOutsideTheIndexes) {
  add("a\tb\tc");
  char *key[4] = {};
  const struct {
    int field, error;
  } cases[] = {{1, DB_ERROR_NO_INDEX}, {-1, DB_ERROR_INDEX_OUT_OF_RANGE}, {3, DB_ERROR_INDEX_OUT_OF_RANGE}};
  for (const auto &c : cases) {
    EXPECT_EQ(TXT_DB_get_by_index(db_, c.field, key), nullptr);
    EXPECT_EQ(db_->error, c.error) << c.field;
  }
  EXPECT_FALSE(TXT_DB_create_index(db_, 3, nullptr, field0_hash, field0_cmp));
  EXPECT_EQ(db_->error, DB_ERROR_INDEX_OUT_OF_RANGE);
}

TEST_F(TxtDb, IndexOverEqualValuesNamesBothRows) {
  add("a\tsame\tV");
  add("b\tother\tV");
  add("c\tsame\tV");
  EXPECT_FALSE(TXT_DB_create_index(db_, 1, nullptr, field1_hash, field1_cmp));
  EXPECT_EQ(db_->error, DB_ERROR_INDEX_CLASH);
  EXPECT_EQ(db_->arg1, 0);
  EXPECT_EQ(db_->arg2, 2);
  EXPECT_EQ(db_->index[1], nullptr);
}

TEST_F(TxtDb, QualificationLimitsTheIndex) {
  add("a\tsame\tR");
  add("b\tsame\tV");
  ASSERT_TRUE(TXT_DB_create_index(db_, 1, valid_only, field1_hash, field1_cmp));
  char f1[] = "same";
  char *key[4] = {nullptr, f1, nullptr, nullptr};
  EXPECT_EQ(TXT_DB_get_by_index(db_, 1, key), row(1));
  // A revoked row with the same value does not clash; a valid one does.
  KORVANE_STRING *revoked = make_row({"c", "same", "R"});
  ASSERT_TRUE(TXT_DB_insert(db_, revoked));
  KORVANE_STRING *valid = make_row({"d", "same", "V"});
  EXPECT_FALSE(TXT_DB_insert(db_, valid));
  EXPECT_EQ(db_->error, DB_ERROR_INDEX_CLASH);
  EXPECT_EQ(db_->arg1, 1);
  EXPECT_EQ(db_->arg_row, row(1));
  free_row(valid, 3);
}

TEST_F(TxtDb, InsertKeepsEveryIndexUnique) {
  add("a\t1\tV");
  ASSERT_TRUE(TXT_DB_create_index(db_, 0, nullptr, field0_hash, field0_cmp));
  ASSERT_TRUE(TXT_DB_create_index(db_, 1, nullptr, field1_hash, field1_cmp));
  KORVANE_STRING *fresh = make_row({"b", "2", "V"});
  ASSERT_TRUE(TXT_DB_insert(db_, fresh));
  EXPECT_EQ(row(1), fresh);

  // Clashes in the second index only: the first must not learn the row.
  KORVANE_STRING *clash = make_row({"c", "2", "V"});
  EXPECT_FALSE(TXT_DB_insert(db_, clash));
  EXPECT_EQ(db_->error, DB_ERROR_INDEX_CLASH);
  EXPECT_EQ(db_->arg1, 1);
  EXPECT_EQ(db_->arg_row, fresh);
  EXPECT_EQ(TXT_DB_get_by_index(db_, 0, clash), nullptr);
  EXPECT_EQ(KORVANE_sk_num(db_->data), 2);
  free_row(clash, 3);
}

TEST_F(TxtDb, FailedInsertLeavesTheIndexesAsTheyWere) {
  ASSERT_TRUE(TXT_DB_create_index(db_, 0, nullptr, field0_hash, field0_cmp));
  ASSERT_TRUE(TXT_DB_create_index(db_, 1, nullptr, field1_hash, field1_cmp));
  // Walk the allocations of an insert until one succeeds; every failure
  // must leave no trace in either index.
  KORVANE_STRING *r = make_row({"x", "y", "V"});
  int ok = 0;
  for (long n = 0; n < 50 && !ok; ++n) {
    qx_fault_arm(n);
    ok = TXT_DB_insert(db_, r);
    qx_fault_disarm();
    if (!ok) {
      EXPECT_EQ(db_->error, DB_ERROR_MALLOC);
      EXPECT_EQ(TXT_DB_get_by_index(db_, 0, r), nullptr) << n;
      EXPECT_EQ(TXT_DB_get_by_index(db_, 1, r), nullptr) << n;
      EXPECT_EQ(KORVANE_sk_num(db_->data), 0);
    }
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(TXT_DB_get_by_index(db_, 1, r), r);
}

TEST_F(TxtDb, ReplacingAnIndexFreesTheOldOne) {
  add("a\tb\tc");
  ASSERT_TRUE(TXT_DB_create_index(db_, 0, nullptr, field0_hash, field0_cmp));
  ASSERT_TRUE(TXT_DB_create_index(db_, 0, nullptr, field0_hash, field0_cmp));  // the sanitizer sees a leak otherwise
}

TEST_F(TxtDb, FreeingReleasesReplacedAndCallersFields) {
  add("a\tb\tc");
  add("d\te\tf");
  row(0)[1] = dup("replaced");  // the original text stays in the row's block
  ASSERT_TRUE(TXT_DB_insert(db_, make_row({"g", "h", "i"})));
  // TearDown frees the database; the leak checker tells whether the
  // replaced field and the caller's row with its fields went with it.
}

TEST(TxtDbFree, AcceptsNull) { TXT_DB_free(nullptr); }

}  // namespace
