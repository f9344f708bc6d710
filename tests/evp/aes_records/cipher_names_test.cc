// The AES records in the name table: identifiers' names, the fixed aliases,
// names the name map knows, iteration, and the end at close.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "include/internal/evp_cipher.h"
#include "include/internal/evp_md.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/support/fresh_opener.h"

namespace {

using Getter = const EVP_CIPHER *(*)(void);

TEST(AesCipherNames, NamesAndAliasesReachTheirRecords) {
  struct Case {
    const char *name;
    Getter want;
  };
  const Case cases[] = {
      {"AES-128-CBC", EVP_aes_128_cbc},       {"aes-128-cbc", EVP_aes_128_cbc},
      {"Aes-128-Cbc", EVP_aes_128_cbc},       {"AES128", EVP_aes_128_cbc},
      {"aes192", EVP_aes_192_cbc},            {"AES256", EVP_aes_256_cbc},
      {"AES-192-ECB", EVP_aes_192_ecb},       {"aes-256-cfb", EVP_aes_256_cfb128},
      {"AES-128-CFB1", EVP_aes_128_cfb1},     {"aes-192-cfb8", EVP_aes_192_cfb8},
      {"AES-256-OFB", EVP_aes_256_ofb},       {"aes-128-ctr", EVP_aes_128_ctr},
      {"AES-128-XTS", EVP_aes_128_xts},       {"aes-256-xts", EVP_aes_256_xts},
      {"id-aes128-wrap", EVP_aes_128_wrap},   {"aes128-wrap", EVP_aes_128_wrap},
      {"id-aes192-wrap-pad", EVP_aes_192_wrap_pad}, {"aes256-wrap-pad", EVP_aes_256_wrap_pad},
      {"id-aes256-wrap", EVP_aes_256_wrap},
  };
  for (const Case &c : cases) EXPECT_EQ(EVP_get_cipherbyname(c.name), c.want()) << c.name;
  EXPECT_EQ(evp_get_cipherbyname_ex(nullptr, "aes256"), EVP_aes_256_cbc());
}

// The name map holds each registered identifier's names and dotted number,
// so an object identifier in text finds the record too; what no record
// answers to gives none.
TEST(AesCipherNames, TheNameMapLeadsToTheRecordsAndNoFurther) {
  EXPECT_EQ(EVP_get_cipherbyname("2.16.840.1.101.3.4.1.2"), EVP_aes_128_cbc());
  EXPECT_EQ(EVP_get_cipherbyname("2.16.840.1.101.3.4.1.45"), EVP_aes_256_wrap());
  EXPECT_EQ(EVP_get_cipherbyname("AES-192-XTS"), nullptr);
  EXPECT_EQ(EVP_get_cipherbyname("no such cipher"), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a miss leaves no error behind";
  // The two kinds of method keep to their own names.
  EXPECT_EQ(EVP_get_cipherbyname("SHA256"), nullptr);
  EXPECT_EQ(EVP_get_digestbyname("AES-128-CBC"), nullptr);
}

TEST(AesCipherNames, AddingARecordEntersBothNames) {
  qtest::FreshOpener opener;
  evp_cleanup_int();
  EXPECT_EQ(EVP_add_cipher(nullptr), 0);
  EXPECT_EQ(EVP_add_cipher(EVP_aes_192_ctr()), 1);
  EXPECT_EQ(OBJ_NAME_get("AES-192-CTR", OBJ_NAME_TYPE_CIPHER_METH),
            reinterpret_cast<const char *>(EVP_aes_192_ctr()));
  EXPECT_EQ(OBJ_NAME_get("aes-192-ctr", OBJ_NAME_TYPE_CIPHER_METH),
            reinterpret_cast<const char *>(EVP_aes_192_ctr()));
}

struct Entry {
  const EVP_CIPHER *record;
  std::string name, target;
};

std::vector<Entry> walk(bool sorted) {
  std::vector<Entry> seen;
  auto fn = [](const EVP_CIPHER *c, const char *from, const char *to, void *arg) {
    static_cast<std::vector<Entry> *>(arg)->push_back({c, from, to != nullptr ? to : ""});
  };
  (sorted ? EVP_CIPHER_do_all_sorted : EVP_CIPHER_do_all)(fn, &seen);
  return seen;
}

// Names that differ only in case are one entry, reported under the name
// added last: the long name of a record, the lower-case form of an alias.
TEST(AesCipherNames, IterationReportsRecordsAndAliases) {
  const std::vector<Entry> all = walk(false), sorted = walk(true);
  EXPECT_EQ(all.size(), sorted.size());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(sorted[i - 1].name, sorted[i].name);
  std::map<std::string, Entry> by_name;
  int records = 0;
  for (const Entry &e : all) {
    records += e.record != nullptr && e.name.find("aes") != std::string::npos;
    by_name[e.name] = e;
  }
  // Every AES record under each of its distinct names (other families'
  // records stand beside them): 21 classic, 2 XTS, 6 key wrap and 3 OCB
  // once; 3 GCM and 3 CCM twice, their short names differing from the long.
  EXPECT_EQ(records, 44);
  ASSERT_EQ(by_name.count("aes-128-cbc"), 1u);
  EXPECT_EQ(by_name["aes-128-cbc"].record, EVP_aes_128_cbc());
  EXPECT_EQ(by_name.count("AES-128-CBC"), 0u);
  ASSERT_EQ(by_name.count("aes256"), 1u);
  EXPECT_EQ(by_name["aes256"].record, nullptr);
  EXPECT_EQ(by_name["aes256"].target, "AES-256-CBC");
  ASSERT_EQ(by_name.count("aes192-wrap-pad"), 1u);
  EXPECT_EQ(by_name["aes192-wrap-pad"].target, "id-aes192-wrap-pad");
  ASSERT_EQ(by_name.count("id-aes192-wrap-pad"), 1u);
  EXPECT_EQ(by_name["id-aes192-wrap-pad"].record, EVP_aes_192_wrap_pad());
}

TEST(AesCipherNames, CloseEmptiesTheTable) {
  qtest::FreshOpener opener;
  EXPECT_EQ(EVP_get_cipherbyname("AES256"), EVP_aes_256_cbc());
  evp_cleanup_int();
  EXPECT_EQ(OBJ_NAME_get("AES256", OBJ_NAME_TYPE_CIPHER_METH), nullptr);
  EXPECT_EQ(OBJ_NAME_get("AES-256-CBC", OBJ_NAME_TYPE_CIPHER_METH), nullptr);
}

}  // namespace
