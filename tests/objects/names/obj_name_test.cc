#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/objects.h"
#include "tests/support/fresh_opener.h"

namespace {

// Each test gets an opener of its own: the name table and its type counter
// are per opener.
class ObjNameTest : public ::testing::Test {
 protected:
  qtest::FreshOpener opener_;
};

TEST_F(ObjNameTest, AliasesResolveCaseInsensitively) {
  static const char kCbc[] = "data of DES-CBC";
  ASSERT_EQ(OBJ_NAME_add("DES-CBC", OBJ_NAME_TYPE_CIPHER_METH, kCbc), 1);
  ASSERT_EQ(OBJ_NAME_add("des", OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS, "DES-CBC"), 1);
  EXPECT_EQ(OBJ_NAME_get("DES", OBJ_NAME_TYPE_CIPHER_METH), kCbc);
  EXPECT_STREQ(OBJ_NAME_get("DES", OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS), "DES-CBC");
  // Types are separate name spaces.
  EXPECT_EQ(OBJ_NAME_get("DES", OBJ_NAME_TYPE_MD_METH), nullptr);
  EXPECT_EQ(OBJ_NAME_get(nullptr, OBJ_NAME_TYPE_CIPHER_METH), nullptr);
}

TEST_F(ObjNameTest, AliasChainOfTenResolvesElevenDoesNot) {
  static const char kData[] = "the real thing";
  // The table keeps the names themselves, so they outlive the opener.
  static const char *const names[] = {"n0", "n1", "n2", "n3", "n4",  "n5",
                                      "n6", "n7", "n8", "n9", "n10", "n11"};
  ASSERT_EQ(OBJ_NAME_add(names[0], OBJ_NAME_TYPE_MD_METH, kData), 1);
  // n(i) is an alias of n(i-1): from n(k) it takes k hops to the entry.
  for (int i = 1; i <= 11; ++i)
    ASSERT_EQ(OBJ_NAME_add(names[i], OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, names[i - 1]), 1);
  EXPECT_EQ(OBJ_NAME_get(names[10], OBJ_NAME_TYPE_MD_METH), kData);
  EXPECT_EQ(OBJ_NAME_get(names[11], OBJ_NAME_TYPE_MD_METH), nullptr);
}

struct Freed {
  std::vector<std::string> seen;
};
Freed *g_freed = nullptr;
void record_free(const char *name, int type, const char *data) {
  g_freed->seen.push_back(std::string(name) + "/" + std::to_string(type) + "/" + data);
}

TEST_F(ObjNameTest, NewTypesAndReplacement) {
  Freed freed;
  g_freed = &freed;
  const int t1 = OBJ_NAME_new_index(nullptr, nullptr, record_free);
  const int t2 = OBJ_NAME_new_index(nullptr, nullptr, nullptr);
  EXPECT_EQ(t1, 7);
  EXPECT_EQ(t2, 8);
  ASSERT_EQ(OBJ_NAME_add("Alpha", t1, "first"), 1);
  ASSERT_EQ(OBJ_NAME_add("ALPHA", t1, "second"), 1);  // same name, other case
  EXPECT_STREQ(OBJ_NAME_get("alpha", t1), "second");
  ASSERT_EQ(freed.seen.size(), 1u);
  EXPECT_EQ(freed.seen[0], "Alpha/7/first");
  // A type without a free function just drops the replaced entry.
  ASSERT_EQ(OBJ_NAME_add("x", t2, "a"), 1);
  ASSERT_EQ(OBJ_NAME_add("X", t2, "b"), 1);
  EXPECT_STREQ(OBJ_NAME_get("x", t2), "b");
  EXPECT_EQ(OBJ_NAME_remove("alpha", t1), 1);
  EXPECT_EQ(OBJ_NAME_remove("alpha", t1), 0);
  EXPECT_EQ(freed.seen.size(), 2u);
  g_freed = nullptr;
}

// The toolkit's clean-up at an opener's end empties the table through the
// types' free functions, though it refuses to start anything by then.
TEST(ObjNameCleanup, TheOpenersEndReleasesEveryEntry) {
  Freed freed;
  g_freed = &freed;
  {
    qtest::FreshOpener opener;
    const int t = OBJ_NAME_new_index(nullptr, nullptr, record_free);
    ASSERT_EQ(OBJ_NAME_add("left", t, "behind"), 1);
    ASSERT_EQ(OBJ_NAME_add("also", t, "here"), 1);
  }
  std::sort(freed.seen.begin(), freed.seen.end());
  EXPECT_EQ(freed.seen, (std::vector<std::string>{"also/7/here", "left/7/behind"}));
  g_freed = nullptr;
}

int exact_cmp(const char *a, const char *b) { return strcmp(a, b); }
uint32_t length_hash(const char *a) { return static_cast<uint32_t>(strlen(a)); }

TEST_F(ObjNameTest, TypeWithOwnComparison) {
  const int t = OBJ_NAME_new_index(length_hash, exact_cmp, nullptr);
  ASSERT_GT(t, 0);
  ASSERT_EQ(OBJ_NAME_add("Key", t, "upper"), 1);
  ASSERT_EQ(OBJ_NAME_add("key", t, "lower"), 1);
  EXPECT_STREQ(OBJ_NAME_get("Key", t), "upper");
  EXPECT_STREQ(OBJ_NAME_get("key", t), "lower");
  EXPECT_EQ(OBJ_NAME_get("KEY", t), nullptr);
}

void collect(const OBJ_NAME *n, void *arg) {
  static_cast<std::vector<std::string> *>(arg)->push_back(n->name);
}

TEST_F(ObjNameTest, DoAllSortedAndCleanup) {
  for (const char *n : {"sha256", "MD5", "blake2b512", "SHA1", "md4"})
    ASSERT_EQ(OBJ_NAME_add(n, OBJ_NAME_TYPE_MD_METH, n), 1);
  ASSERT_EQ(OBJ_NAME_add("aes", OBJ_NAME_TYPE_CIPHER_METH, "aes"), 1);
  std::vector<std::string> got;
  OBJ_NAME_do_all_sorted(OBJ_NAME_TYPE_MD_METH, collect, &got);
  // Byte order: capitals first.
  EXPECT_EQ(got, (std::vector<std::string>{"MD5", "SHA1", "blake2b512", "md4", "sha256"}));
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_MD_METH);
  EXPECT_EQ(OBJ_NAME_get("md5", OBJ_NAME_TYPE_MD_METH), nullptr);
  EXPECT_STREQ(OBJ_NAME_get("AES", OBJ_NAME_TYPE_CIPHER_METH), "aes");
  got.clear();
  OBJ_NAME_do_all(OBJ_NAME_TYPE_CIPHER_METH, collect, &got);
  EXPECT_EQ(got, (std::vector<std::string>{"aes"}));
}

}  // namespace
