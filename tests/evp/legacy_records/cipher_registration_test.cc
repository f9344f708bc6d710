// The whole cipher registration: every built-in record under its names, the
// fixed aliases, and the RC2, RC4 and RC5 families' names in particular.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "include/korvane/evp.h"

namespace {

using Getter = const EVP_CIPHER *(*)(void);

// 140 records and 55 aliases are registered; the aliases come in pairs
// that differ only in case (DES and des), and such a pair is one entry,
// which leaves 33 alias entries.
TEST(CipherRegistration, HoldsEveryRecordAndAlias) {
  struct Seen {
    std::set<const EVP_CIPHER *> records;
    std::set<std::string> aliases;
  } seen;
  EVP_CIPHER_do_all(
      [](const EVP_CIPHER *c, const char *from, const char *to, void *arg) {
        auto *s = static_cast<Seen *>(arg);
        if (c != nullptr) s->records.insert(c);
        if (to != nullptr) s->aliases.insert(from);
      },
      &seen);
  EXPECT_EQ(seen.records.size(), 140u);
  EXPECT_EQ(seen.aliases.size(), 33u);
}

TEST(CipherRegistration, RcNamesReachTheirRecords) {
  struct Case {
    const char *name;
    Getter want;
  };
  const Case cases[] = {
      {"RC4", EVP_rc4},
      {"rc4-40", EVP_rc4_40},
      {"RC4-HMAC-MD5", EVP_rc4_hmac_md5},
      {"rc4-hmac-md5", EVP_rc4_hmac_md5},
      {"RC2-ECB", EVP_rc2_ecb},
      {"rc2-cfb", EVP_rc2_cfb64},
      {"RC2-OFB", EVP_rc2_ofb},
      {"RC2-CBC", EVP_rc2_cbc},
      {"RC2", EVP_rc2_cbc},
      {"rc2-128", EVP_rc2_cbc},
      {"RC2-40-CBC", EVP_rc2_40_cbc},
      {"rc2-40", EVP_rc2_40_cbc},
      {"rc2-64-cbc", EVP_rc2_64_cbc},
      {"rc2-64", EVP_rc2_64_cbc},
      {"RC5-ECB", EVP_rc5_32_12_16_ecb},
      {"rc5-cfb", EVP_rc5_32_12_16_cfb64},
      {"RC5-OFB", EVP_rc5_32_12_16_ofb},
      {"RC5-CBC", EVP_rc5_32_12_16_cbc},
      {"rc5", EVP_rc5_32_12_16_cbc},
      {"RC5", EVP_rc5_32_12_16_cbc},
  };
  for (const Case &c : cases) EXPECT_EQ(EVP_get_cipherbyname(c.name), c.want()) << c.name;
}

}  // namespace
