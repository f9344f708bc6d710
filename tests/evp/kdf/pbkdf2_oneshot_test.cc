// PBKDF2 in one call: the provider's lower bounds are off (short salts, one
// iteration, short keys pass), null inputs stand for empty ones, and the
// SHA-1 form is the general one with SHA-1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/provider.h"
#include "tests/support/cipher_support.h"

namespace {

struct MdFree {
  void operator()(EVP_MD *md) const { EVP_MD_free(md); }
};

std::string pbkdf2(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter, const EVP_MD *md,
                   int keylen) {
  ctest::Bytes out(static_cast<size_t>(keylen));
  if (PKCS5_PBKDF2_HMAC(pass, passlen, salt, saltlen, iter, md, keylen, out.data()) != 1) return "";
  return ctest::hex(out);
}

TEST(Pbkdf2OneCall, BoundsOffNullsAndTheSha1Form) {
  // Another test of this program loads a provider of its own, which ends
  // the default provider's loading on demand.
  KRVN_PROVIDER *deflt = KRVN_PROVIDER_load(nullptr, "default");
  ASSERT_NE(deflt, nullptr);
  std::unique_ptr<EVP_MD, MdFree> sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  ASSERT_NE(sha1, nullptr);
  const auto *salt = reinterpret_cast<const unsigned char *>("salt");
  // RFC 6070's first case: a 4-byte salt and one iteration.
  EXPECT_EQ(pbkdf2("password", 8, salt, 4, 1, sha1.get(), 20), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  EXPECT_EQ(pbkdf2("password", -1, salt, 4, 1, sha1.get(), 20), "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  EXPECT_EQ(pbkdf2("password", 8, salt, 4, 1, sha1.get(), 5), "0c60c80f96");
  ctest::Bytes via_sha1(20);
  ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1("password", 8, salt, 4, 2, 20, via_sha1.data()), 1);
  EXPECT_EQ(ctest::hex(via_sha1), pbkdf2("password", 8, salt, 4, 2, sha1.get(), 20));
  // A null password is the empty one whatever its length; a null salt of
  // length 0 is the empty salt.
  const std::string empty = pbkdf2("", 0, salt, 4, 3, sha1.get(), 20);
  ASSERT_EQ(empty.size(), 40u);
  EXPECT_EQ(pbkdf2(nullptr, 5, salt, 4, 3, sha1.get(), 20), empty);
  EXPECT_EQ(pbkdf2("pw", 2, nullptr, 0, 3, sha1.get(), 20),
            pbkdf2("pw", 2, reinterpret_cast<const unsigned char *>(""), 0, 3, sha1.get(), 20));
  EXPECT_EQ(pbkdf2("pw", 2, salt, 4, 3, nullptr, 20), "");
  sha1.reset();
  KRVN_PROVIDER_unload(deflt);
}

}  // namespace
