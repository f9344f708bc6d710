#include "include/internal/namemap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "include/korvane/cryptoerr.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "tests/support/err_records.h"

namespace {

struct Map : ::testing::Test {
  KRVN_NAMEMAP *map = krvn_namemap_new(nullptr);
  void SetUp() override {
    ASSERT_NE(map, nullptr);
    ERR_clear_error();
  }
  void TearDown() override { krvn_namemap_free(map); }
};

std::vector<std::string> names_of(const KRVN_NAMEMAP *map, int number) {
  std::vector<std::string> out;
  krvn_namemap_doall_names(
      map, number, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); }, &out);
  return out;
}

TEST_F(Map, AListIsOneIdentityWhateverTheCase) {
  EXPECT_EQ(krvn_namemap_empty(map), 1);
  const int n = krvn_namemap_add_names(map, 0, "AES-128-CBC:AES128:2.16.840.1.101.3.4.1.2", ':');
  ASSERT_GT(n, 0);
  EXPECT_EQ(krvn_namemap_empty(map), 0);
  for (const char *name : {"AES-128-CBC", "aes-128-cbc", "aes128", "2.16.840.1.101.3.4.1.2"})
    EXPECT_EQ(krvn_namemap_name2num(map, name), n) << name;
  EXPECT_EQ(krvn_namemap_name2num(map, "aes256"), 0);
  EXPECT_EQ(krvn_namemap_name2num_n(map, "AES128-XTS", 6), n);
  EXPECT_EQ(krvn_namemap_name2num_n(map, nullptr, 6), 0);
  EXPECT_EQ(names_of(map, n), (std::vector<std::string>{"AES-128-CBC", "AES128", "2.16.840.1.101.3.4.1.2"}));
  EXPECT_STREQ(krvn_namemap_num2name(map, n, 1), "AES128");
  EXPECT_EQ(krvn_namemap_num2name(map, n, 3), nullptr);
  EXPECT_EQ(krvn_namemap_num2name(map, 0, 0), nullptr);
  EXPECT_EQ(krvn_namemap_num2name(map, n + 1, 0), nullptr);
  EXPECT_EQ(krvn_namemap_doall_names(map, n + 1, [](const char *, void *) {}, nullptr), 0);
  // A name already known keeps its number, whatever was asked for.
  EXPECT_EQ(krvn_namemap_add_name(map, 0, "aes128"), n);
  EXPECT_EQ(krvn_namemap_add_name(map, 0, ""), 0);
  EXPECT_EQ(krvn_namemap_add_name(map, 99, "other"), 0);
  EXPECT_TRUE(qtest::drain_errors().empty());
}

TEST_F(Map, NumbersCountUpInOrderOfCreation) {
  EXPECT_EQ(krvn_namemap_add_name(map, 0, "one"), 1);
  EXPECT_EQ(krvn_namemap_add_name(map, 0, "two"), 2);
  EXPECT_EQ(krvn_namemap_add_name(map, 1, "uno"), 1);
  EXPECT_EQ(krvn_namemap_add_names(map, 2, "dos:deux", ':'), 2);
  EXPECT_EQ(krvn_namemap_add_names(map, 0, "trois,three,", ','), 3);
  EXPECT_EQ(names_of(map, 3), (std::vector<std::string>{"trois", "three"}));
}

TEST_F(Map, AnEmptyNameInAListIsABadAlgorithmName) {
  for (const char *list : {"a::b", ":a"}) {
    EXPECT_EQ(krvn_namemap_add_names(map, 0, list, ':'), 0) << list;
    auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u) << list;
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_CRYPTO);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), CRYPTO_R_BAD_ALGORITHM_NAME);
    EXPECT_EQ(errs[0].func, "krvn_namemap_add_names");
    EXPECT_EQ(errs[0].file, "crypto/core_namemap");
  }
  EXPECT_EQ(krvn_namemap_empty(map), 1);
}

TEST_F(Map, NamesOfTwoIdentitiesConflictAndRegisterNothing) {
  const int a = krvn_namemap_add_name(map, 0, "X1");
  const int b = krvn_namemap_add_name(map, 0, "Y1");
  ASSERT_EQ(b, a + 1);
  EXPECT_EQ(krvn_namemap_add_names(map, 0, "X1:Z1:Y1", ':'), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), CRYPTO_R_CONFLICTING_NAMES);
  EXPECT_EQ(errs[0].data, "\"Y1\" has an existing different identity 2 (from \"X1:Z1:Y1\")");
  EXPECT_EQ(krvn_namemap_name2num(map, "Z1"), 0);
  // A requested number conflicts the same way.
  EXPECT_EQ(krvn_namemap_add_names(map, b, "W1:X1", ':'), 0);
  EXPECT_EQ(krvn_namemap_name2num(map, "W1"), 0);
  ERR_clear_error();
}

TEST_F(Map, NamesAgreeingInTheirFirst63CharactersAreOne) {
  const std::string stem(63, 'n');
  const std::string a = stem + "-alpha", b = stem + "-omega";
  ASSERT_EQ(a.size(), 69u);
  const int n = krvn_namemap_add_name(map, 0, a.c_str());
  ASSERT_GT(n, 0);
  EXPECT_EQ(krvn_namemap_add_name(map, 0, b.c_str()), n);
  EXPECT_EQ(krvn_namemap_name2num(map, b.c_str()), n);
  EXPECT_EQ(names_of(map, n).size(), 1u);
  EXPECT_EQ(krvn_namemap_name2num(map, stem.substr(0, 62).c_str()), 0);
}

// A name is its bytes with bit 5 cleared, as if padded with zeros to a
// fixed size: letters of either case meet, and so do a name and the same
// name with trailing spaces (a space folds to zero), but a zero inside a
// name or one more character makes another name, at every position in a
// word the key is folded and hashed by.
TEST_F(Map, NamesMeetExactlyWhenTheirFoldedBytesDo) {
  const struct {
    const char *stored, *asked;
    bool meet;
  } cases[] = {
      {"abcd", "ABCD", true},         {"abcde", "abcdE", true},       {"abcdefgh", "ABCDEFGh", true},
      {"a@b", "A`B", true},           {"ab\x80", "AB\xa0", true},     {"EC", "EC ", true},
      {"EC", "EC  \x20", true},       {"E C", "EC", false},           {"abcd", "abcd1", false},
      {"abc", "abcd", false},         {"abcdefg", "abcdefgh", false}, {"abcdefgh", "abcdefgi", false},
      {"x", "y", false},              {"abcdefghi", "bbcdefghi", false},
  };
  for (const auto &c : cases) {
    KRVN_NAMEMAP *m = krvn_namemap_new(nullptr);
    ASSERT_NE(m, nullptr);
    const int n = krvn_namemap_add_name(m, 0, c.stored);
    ASSERT_GT(n, 0) << c.stored;
    EXPECT_EQ(krvn_namemap_name2num(m, c.asked), c.meet ? n : 0) << c.stored << " / " << c.asked;
    EXPECT_EQ(krvn_namemap_add_name(m, 0, c.asked), c.meet ? n : n + 1) << c.stored << " / " << c.asked;
    krvn_namemap_free(m);
  }
}

TEST(NameMap, ContextsNumberIndependently) {
  KRVN_LIB_CTX *c1 = KRVN_LIB_CTX_new();
  KRVN_LIB_CTX *c2 = KRVN_LIB_CTX_new();
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  KRVN_NAMEMAP *m1 = krvn_namemap_stored(c1);
  KRVN_NAMEMAP *m2 = krvn_namemap_stored(c2);
  ASSERT_NE(m1, m2);
  const int base1 = krvn_namemap_add_name(m1, 0, "test-alg-first");
  const int base2 = krvn_namemap_add_name(m2, 0, "test-alg-second");
  EXPECT_EQ(krvn_namemap_add_name(m1, 0, "test-alg-second"), base1 + 1);
  EXPECT_EQ(krvn_namemap_add_name(m2, 0, "test-alg-first"), base2 + 1);
  // A stored map belongs to its context.
  krvn_namemap_free(m1);
  EXPECT_EQ(krvn_namemap_name2num(m1, "test-alg-first"), base1);
  KRVN_LIB_CTX_free(c1);
  KRVN_LIB_CTX_free(c2);
}

// The first use of a context's map takes the classic cipher and digest
// names: the short and long name and the dotted number of the object each
// entry's record is for. An alias leads to its record and brings no names
// of its own, even where it is itself an object's name: "RSA-SHA1" (and
// "RSA-SHA1-2" behind it) lead to the SHA-1 record, so the signature's
// names are not made an identity here. A cipher counts by its family.
TEST(NameMap, FirstUseTakesTheNamesOfTheClassicRecords) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  KRVN_NAMEMAP *map = krvn_namemap_stored(ctx);
  const int aes = krvn_namemap_name2num(map, "AES-128-CBC");
  const int sha1 = krvn_namemap_name2num(map, "SHA1");
  const int sha256 = krvn_namemap_name2num(map, "SHA256");
  const int rc4 = krvn_namemap_name2num(map, "RC4");
  EXPECT_GT(aes, 0);
  EXPECT_GT(sha1, 0);
  EXPECT_GT(sha256, 0);
  EXPECT_GT(rc4, 0);
  EXPECT_NE(sha1, sha256);
  EXPECT_NE(sha1, aes);
  const struct {
    const char *name;
    int number;
  } cases[] = {
      {"aes-128-cbc", aes},          {"2.16.840.1.101.3.4.1.2", aes}, {"sha1", sha1},
      {"1.3.14.3.2.26", sha1},       {"2.16.840.1.101.3.4.2.1", sha256}, {"1.2.840.113549.3.4", rc4},
      {"RSA-SHA1", 0},               {"sha1WithRSAEncryption", 0},    {"1.2.840.113549.1.1.5", 0},
      {"RSA-SHA1-2", 0},             {"ssl3-sha1", 0},                {"aes128", 0},
      {"RC4-40", 0},                 {"AES-128-CFB8", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(krvn_namemap_name2num(map, c.name), c.number) << c.name;
  KRVN_LIB_CTX_free(ctx);
}

// The legacy key types join the first use: an alias's names go to its
// base type's identity, X9.42 DH also answers to "DHX", and SM2 stays apart
// from the EC type its record leads to.
TEST(NameMap, FirstUseTakesTheKeyTypes) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  KRVN_NAMEMAP *map = krvn_namemap_stored(ctx);
  const int rsa = krvn_namemap_name2num(map, "rsaEncryption");
  const int dsa = krvn_namemap_name2num(map, "DSA");
  const int dhx = krvn_namemap_name2num(map, "X9.42 DH");
  const int ec = krvn_namemap_name2num(map, "EC");
  const int sm2 = krvn_namemap_name2num(map, "SM2");
  for (int n : {rsa, dsa, dhx, ec, sm2}) EXPECT_GT(n, 0);
  EXPECT_NE(sm2, ec);
  EXPECT_NE(dhx, krvn_namemap_name2num(map, "DH"));
  const struct {
    const char *name;
    int number;
  } cases[] = {
      {"RSA", rsa},        {"1.2.840.113549.1.1.1", rsa}, {"DSA-old", dsa}, {"1.2.840.10040.4.1", dsa},
      {"DHX", dhx},        {"dhpublicnumber", dhx},       {"id-ecPublicKey", ec}, {"1.2.156.10197.1.301", sm2},
      {"ED25519", krvn_namemap_name2num(map, "1.3.101.112")},
  };
  for (const auto &c : cases) EXPECT_EQ(krvn_namemap_name2num(map, c.name), c.number) << c.name;
  // The DSA-with-SHA-1 aliases lead to DSA-SHA: their names are that
  // signature's identity, not the DSA key type's.
  const int dsa_sha = krvn_namemap_name2num(map, "DSA-SHA");
  EXPECT_GT(dsa_sha, 0);
  EXPECT_NE(dsa_sha, dsa);
  for (const char *name :
       {"dsaWithSHA", "DSA-SHA1", "dsaWithSHA1", "1.2.840.10040.4.3", "DSA-SHA1-old", "1.3.14.3.2.27"})
    EXPECT_EQ(krvn_namemap_name2num(map, name), dsa_sha) << name;
  KRVN_LIB_CTX_free(ctx);
}

// Writers add while readers look up without a lock; every number a reader
// sees for a name is the one the writer gave it.
TEST_F(Map, TasksAddAndLookUpTogether) {
  constexpr int kWriters = 4, kNames = 300;
  std::atomic<bool> done{false};
  std::vector<std::thread> tasks;
  std::vector<std::vector<int>> given(kWriters, std::vector<int>(kNames));
  for (int w = 0; w < kWriters; ++w)
    tasks.emplace_back([&, w] {
      for (int i = 0; i < kNames; ++i) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        given[w][i] = krvn_namemap_add_names(map, 0, (name + ":" + name + "-alias").c_str(), ':');
      }
    });
  std::atomic<int> bad{0};
  for (int r = 0; r < 2; ++r)
    tasks.emplace_back([&] {
      while (!done.load()) {
        for (int i = 0; i < kNames; i += 7) {
          const std::string name = "w0-" + std::to_string(i);
          // The alias comes after the name, so once it is there both are.
          const int b = krvn_namemap_name2num(map, (name + "-alias").c_str());
          const int a = krvn_namemap_name2num(map, name.c_str());
          if (b != 0 && a != b) ++bad;
        }
      }
    });
  for (int w = 0; w < kWriters; ++w) tasks[w].join();
  done = true;
  for (size_t t = kWriters; t < tasks.size(); ++t) tasks[t].join();
  EXPECT_EQ(bad.load(), 0);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kNames; ++i) {
      ASSERT_GT(given[w][i], 0);
      EXPECT_EQ(krvn_namemap_name2num(map, ("W" + std::to_string(w) + "-" + std::to_string(i)).c_str()), given[w][i]);
    }
  EXPECT_EQ(krvn_namemap_num2name(map, kWriters * kNames + 1, 0), nullptr);
  EXPECT_NE(krvn_namemap_num2name(map, kWriters * kNames, 1), nullptr);
}

}  // namespace
