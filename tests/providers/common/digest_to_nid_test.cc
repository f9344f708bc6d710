// Digest object numbers of fetched digests and of built-in records, by the
// names the digests are known by.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "providers/common/digest_to_nid.h"

namespace {

class DigestToNid : public ::testing::Test {
 protected:
  void SetUp() override {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    deflt_ = KRVN_PROVIDER_load(libctx_, "default");
    legacy_ = KRVN_PROVIDER_load(libctx_, "legacy");
    ASSERT_TRUE(deflt_ && legacy_);
  }
  void TearDown() override {
    KRVN_PROVIDER_unload(legacy_);
    KRVN_PROVIDER_unload(deflt_);
    KRVN_LIB_CTX_free(libctx_);
  }
  // Both numbers of the digest fetched by name.
  std::pair<int, int> nids(const char *name) {
    EVP_MD *md = EVP_MD_fetch(libctx_, name, nullptr);
    EXPECT_NE(md, nullptr) << name;
    std::pair<int, int> r = {krvn_digest_get_accepted_nid(md), krvn_digest_rsa_sign_get_md_nid(md)};
    EVP_MD_free(md);
    return r;
  }
  KRVN_LIB_CTX *libctx_ = nullptr;
  KRVN_PROVIDER *deflt_ = nullptr, *legacy_ = nullptr;
};

// By any of a digest's names: the accepted ones for every signature, the
// older ones for RSA alone.
TEST_F(DigestToNid, FetchedDigests) {
  const struct {
    const char *name;
    int accepted, rsa;
  } cases[] = {
      {"SHA1", 64, 64},           {"SHA-224", 675, 675},       {"SHA256", 672, 672},
      {"SHA2-384", 673, 673},     {"2.16.840.1.101.3.4.2.3", 674, 674}, {"SHA512-224", 1094, 1094},
      {"SHA2-512/256", 1095, 1095}, {"SHA3-224", 1096, 1096},  {"SHA3-256", 1097, 1097},
      {"SHA3-384", 1098, 1098},   {"SHA3-512", 1099, 1099},    {"MD5", 0, 4},
      {"MD5-SHA1", 0, 114},       {"MD2", 0, 3},               {"MD4", 0, 257},
      {"MDC2", 0, 95},            {"RMD160", 0, 117},          {"SM3", 0, 1143},
      {"SHAKE-256", 0, 0},        {"BLAKE2B-512", 0, 0},       {"NULL", 0, 0},
  };
  for (auto &k : cases) EXPECT_EQ(nids(k.name), std::make_pair(k.accepted, k.rsa)) << k.name;
}

TEST_F(DigestToNid, BuiltInRecordsAndNone) {
  EXPECT_EQ(krvn_digest_rsa_sign_get_md_nid(EVP_md5_sha1()), 114);
  EXPECT_EQ(krvn_digest_get_accepted_nid(EVP_sha3_256()), 1097);
  EXPECT_EQ(krvn_digest_get_accepted_nid(nullptr), 0);
  EXPECT_EQ(krvn_digest_rsa_sign_get_md_nid(nullptr), 0);
  // The first row the digest is known by, whatever the others say.
  const KRVN_ITEM table[] = {{1, const_cast<char *>("MD5")}, {2, const_cast<char *>("SHA-256")},
                             {3, const_cast<char *>("SHA256")}};
  EVP_MD *md = EVP_MD_fetch(libctx_, "SHA2-256", nullptr);
  EXPECT_EQ(krvn_digest_md_to_nid(md, table, 3), 2);
  EXPECT_EQ(krvn_digest_md_to_nid(md, table, 1), 0);
  EVP_MD_free(md);
}

}  // namespace
