#include <gtest/gtest.h>

#include "include/korvane/params.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

// The constructors return a record by value; through the interface the
// caller passes the record to fill and gets its address back.
using ConstructInt = KRVN_PARAM *(*)(Interface *, KRVN_PARAM *, const char *, int *);
using ConstructText = KRVN_PARAM *(*)(Interface *, KRVN_PARAM *, const char *, char *, size_t);
using ConstructEnd = KRVN_PARAM *(*)(Interface *, KRVN_PARAM *);
using SetInt = int (*)(Interface *, KRVN_PARAM *, int);

TEST_F(LibraryTest, ConstructorSlotsFillTheCallersRecord) {
  Library *lib = open();
  ASSERT_NE(lib, nullptr);
  Interface *m = main_of(lib);
  ASSERT_NE(m, nullptr);

  int value = 0;
  KRVN_PARAM rec;
  rec.key = "stale";
  rec.data_type = 99;
  rec.data = nullptr;
  rec.data_size = 99;
  rec.return_size = 0;
  KRVN_PARAM *r = QUORIX_SLOT(m, 5554, ConstructInt)(m, &rec, "count", &value);
  EXPECT_EQ(r, &rec);
  EXPECT_STREQ(rec.key, "count");
  EXPECT_EQ(rec.data_type, static_cast<uint32_t>(KRVN_PARAM_INTEGER));
  EXPECT_EQ(rec.data, &value);
  EXPECT_EQ(rec.data_size, sizeof(int));
  EXPECT_EQ(rec.return_size, KRVN_PARAM_NOT_MODIFIED);

  // The record works with the direct slots of the same opener.
  EXPECT_EQ(QUORIX_SLOT(m, 5578, SetInt)(m, &rec, -7), 1);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(rec.return_size, 4u);

  char text[] = "abc";
  KRVN_PARAM t{};
  QUORIX_SLOT(m, 5565, ConstructText)(m, &t, "t", text, 0);
  EXPECT_EQ(t.data_type, static_cast<uint32_t>(KRVN_PARAM_UTF8_STRING));
  EXPECT_EQ(t.data_size, 3u);

  KRVN_PARAM end;
  end.key = "x";
  end.return_size = 5;
  QUORIX_SLOT(m, 5604, ConstructEnd)(m, &end);
  EXPECT_EQ(end.key, nullptr);
  EXPECT_EQ(end.return_size, 0u);
  close(lib);
}

}  // namespace
