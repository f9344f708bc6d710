// The built-in digests in the name table: names, aliases, the look-up
// through a provider's names, iteration and the end at close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evp_digest_support.h"
#include "include/internal/evp_md.h"
#include "include/korvane/objects.h"
#include "tests/support/fresh_opener.h"

namespace {

// Looks up built-in digests by name, alias and provider name, then walks the name table and
// finally empties it. Lookups are compared by pointer, so a name must reach the very record its
// getter returns. The walk helper collects what the iteration callback reports into Entry values,
// which the iteration test then counts and checks for order.
TEST(EvpDigestNames, NamesAndAliasesReachTheirRecords) {
  struct Case {
    const char *name;
    const EVP_MD *(*want)(void);
  };
  const Case cases[] = {
      {"ssl3-md5", EVP_md5},         {"MD5", EVP_md5},
      {"md5", EVP_md5},              {"RSA-MD5", EVP_md5},
      {"md5WithRSAEncryption", EVP_md5},
      {"RSA-SHA1-2", EVP_sha1},  // two alias steps
      {"ssl3-sha1", EVP_sha1},       {"rmd160", EVP_ripemd160},
      {"RSA-SHA512/224", EVP_sha512_224}, {"RSA-SHA3-256", EVP_sha3_256},
      {"id-rsassa-pkcs1-v1_5-with-sha3-512", EVP_sha3_512}, {"MD5-SHA1", EVP_md5_sha1},
      {"SM3", EVP_sm3},              {"shake256", EVP_shake256},
  };
  for (const Case &c : cases) EXPECT_EQ(EVP_get_digestbyname(c.name), c.want()) << c.name;
  // MD2 is never registered.
  EXPECT_EQ(EVP_get_digestbyname("MD2"), nullptr);
  EXPECT_EQ(EVP_get_digestbyname("md2WithRSAEncryption"), nullptr);
}

TEST(EvpDigestNames, AProvidersNameFindsTheRecordThroughTheNameMap) {
  EXPECT_EQ(EVP_get_digestbyname("SHA2-256"), EVP_sha256());
  EXPECT_EQ(EVP_get_digestbyname("SHA2-512/256"), EVP_sha512_256());
  EXPECT_EQ(EVP_get_digestbyname("no such digest"), nullptr);
}

// One reported name: a record with an empty target, or an alias whose target is the name it stands
// for.
struct Entry {
  bool record;
  std::string name, target;
};

std::vector<Entry> walk(bool sorted) {
  std::vector<Entry> seen;
  // Captures nothing so that it converts to the plain callback type; the vector travels through
  // the void pointer instead. The names are copied into strings.
  auto fn = [](const EVP_MD *md, const char *from, const char *to, void *arg) {
    static_cast<std::vector<Entry> *>(arg)->push_back({md != nullptr, from, to != nullptr ? to : ""});
  };
  (sorted ? EVP_MD_do_all_sorted : EVP_MD_do_all)(fn, &seen);
  return seen;
}

TEST(EvpDigestNames, IterationReportsRecordsAndAliases) {
  const std::vector<Entry> all = walk(false), sorted = walk(true);
  EXPECT_EQ(all.size(), sorted.size());
  // Strictly less, so the check proves the order and also that no name is reported twice.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(sorted[i - 1].name, sorted[i].name);
  int md5_sha1_aliases = 0, records = 0;
  bool ssl3 = false;
  for (const Entry &e : all) {
    records += e.record;
    if (!e.record && e.target == "MD5-SHA1") ++md5_sha1_aliases;
    if (e.name == "ssl3-md5") ssl3 = !e.record && e.target == "MD5";
  }
  // 22 records; their short and long names differ only in case.
  EXPECT_EQ(records, 22);
  EXPECT_TRUE(ssl3);
  EXPECT_EQ(md5_sha1_aliases, 0);  // its key-type identifier is its own
}

TEST(EvpDigestNames, CloseEmptiesTheTable) {
  qtest::FreshOpener opener;
  // Shows that the name is present first, without which the empty answer after the cleanup would
  // prove nothing.
  EXPECT_EQ(EVP_get_digestbyname("SHA256"), EVP_sha256());
  evp_cleanup_int();
  // Asks the name table directly, not through EVP_get_digestbyname.
  EXPECT_EQ(OBJ_NAME_get("SHA256", OBJ_NAME_TYPE_MD_METH), nullptr);
}

}  // namespace
