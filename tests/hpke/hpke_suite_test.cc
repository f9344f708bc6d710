// The KDF and AEAD rows, the random picks, the suite parser and the size
// queries.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/hpke_util.h"
#include "include/korvane/err.h"
#include "include/korvane/hpke.h"
#include "include/korvane/proverr.h"
#include "tests/support/err_records.h"

namespace {

bool same(const KRVN_HPKE_SUITE &a, const KRVN_HPKE_SUITE &b) {
  return a.kem_id == b.kem_id && a.kdf_id == b.kdf_id && a.aead_id == b.aead_id;
}

TEST(HpkeTables, RowsAndUnknownIds) {
  const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_id(3);
  ASSERT_NE(kdf, nullptr);
  EXPECT_STREQ(kdf->mdname, "sha512");
  EXPECT_EQ(kdf->Nh, 64u);
  const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_id(2);
  ASSERT_NE(aead, nullptr);
  EXPECT_STREQ(aead->name, "aes-256-gcm");
  EXPECT_EQ(aead->Nk, 32u);
  EXPECT_EQ(aead->Nn, 12u);
  const KRVN_HPKE_AEAD_INFO *exp = krvn_HPKE_AEAD_INFO_find_id(0xFFFF);
  ASSERT_NE(exp, nullptr);
  EXPECT_EQ(exp->name, nullptr);
  EXPECT_EQ(exp->taglen, 0u);
  ERR_clear_error();

  EXPECT_EQ(krvn_HPKE_KDF_INFO_find_id(4), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_KDF);
  EXPECT_EQ(krvn_HPKE_AEAD_INFO_find_id(0), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_AEAD);
  EXPECT_EQ(krvn_HPKE_KEM_INFO_find_id(0x0030), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_CURVE);
}

TEST(HpkeTables, RandomPicksStayInTheirRows) {
  bool seen_kem[0x22] = {}, seen_aead[4] = {};
  for (int i = 0; i < 200; ++i) {
    const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_random(nullptr);
    const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_random(nullptr);
    const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_random(nullptr);
    ASSERT_NE(kem, nullptr);
    ASSERT_NE(kdf, nullptr);
    ASSERT_NE(aead, nullptr);
    ASSERT_NE(aead->aead_id, 0xFFFF);
    ASSERT_EQ(krvn_HPKE_KEM_INFO_find_id(kem->kem_id), kem);
    ASSERT_EQ(krvn_HPKE_KDF_INFO_find_id(kdf->kdf_id), kdf);
    seen_kem[kem->kem_id] = true;
    seen_aead[aead->aead_id] = true;
  }
  // Every row is reachable: 200 draws miss one of five with odds near 1e-19.
  for (int id : {0x10, 0x11, 0x12, 0x20, 0x21}) EXPECT_TRUE(seen_kem[id]) << id;
  for (int id : {1, 2, 3}) EXPECT_TRUE(seen_aead[id]) << id;
}

TEST(HpkeSuiteText, Parses) {
  const struct {
    const char *text;
    KRVN_HPKE_SUITE want;
  } cases[] = {
      {"x25519,hkdf-sha256,aes-128-gcm", {0x20, 1, 1}},
      {"X25519,HKDF-SHA256,AES-128-GCM", {0x20, 1, 1}},
      {"0x10,0x01,0xff", {0x10, 1, 0xFFFF}},
      {"16,1,255", {0x10, 1, 0xFFFF}},
      {"p-521,hkdf-sha512,chacha20-poly1305", {0x12, 3, 3}},
      {"33,0x2,exporter", {0x21, 2, 0xFFFF}},
      {"x448,3,ff", {0x21, 3, 0xFFFF}},
  };
  for (const auto &c : cases) {
    KRVN_HPKE_SUITE got{7, 7, 7};
    EXPECT_EQ(KRVN_HPKE_str2suite(c.text, &got), 1) << c.text;
    EXPECT_TRUE(same(got, c.want)) << c.text;
  }
}

TEST(HpkeSuiteText, LengthLimit) {
  // No suite name is 37 characters long: 37 are split and looked up (no
  // record), 38 are refused before that with a record.
  KRVN_HPKE_SUITE got{};
  ERR_clear_error();
  const std::string s37 = std::string("0x20,hkdf-sha256,chacha20-poly1305") + "zzz";
  ASSERT_EQ(s37.size(), 37u);
  EXPECT_EQ(KRVN_HPKE_str2suite(s37.c_str(), &got), 0);
  EXPECT_EQ(ERR_peek_last_error(), 0u) << "37 characters are looked at, not refused";
  const std::string s38 = s37 + "z";
  EXPECT_EQ(KRVN_HPKE_str2suite(s38.c_str(), &got), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
}

TEST(HpkeSuiteText, RefusedWithoutRecord) {
  ERR_clear_error();
  for (const char *text : {"x25519,hkdf-sha256", "x25519,hkdf-sha256,aes-128-gcm,", "x25519,sha256,aes-128-gcm",
                           "x25519,hkdf-sha256,aes-128-gcm,1", "x25519,,aes-128-gcm", "x25519 ,1,1"}) {
    KRVN_HPKE_SUITE got{1, 2, 3};
    EXPECT_EQ(KRVN_HPKE_str2suite(text, &got), 0) << text;
    EXPECT_TRUE(same(got, KRVN_HPKE_SUITE{1, 2, 3})) << text;
  }
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  KRVN_HPKE_SUITE got{};
  EXPECT_EQ(KRVN_HPKE_str2suite("", &got), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(KRVN_HPKE_str2suite("x25519,1,1", nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST(HpkeSizes, FromTheTables) {
  const KRVN_HPKE_SUITE x25519{0x20, 1, 1}, p521{0x12, 3, 2}, exporter{0x21, 3, 0xFFFF}, bad{0x20, 4, 1};
  EXPECT_EQ(KRVN_HPKE_get_ciphertext_size(x25519, 10), 26u);
  EXPECT_EQ(KRVN_HPKE_get_ciphertext_size(exporter, 10), 10u);
  EXPECT_EQ(KRVN_HPKE_get_public_encap_size(x25519), 32u);
  EXPECT_EQ(KRVN_HPKE_get_public_encap_size(p521), 133u);
  EXPECT_EQ(KRVN_HPKE_get_recommended_ikmelen(p521), 66u);
  EXPECT_EQ(KRVN_HPKE_get_recommended_ikmelen(exporter), 56u);
  EXPECT_EQ(KRVN_HPKE_suite_check(exporter), 1);
  ERR_clear_error();
  EXPECT_EQ(KRVN_HPKE_suite_check(bad), 0);
  EXPECT_EQ(KRVN_HPKE_get_ciphertext_size(bad, 10), 0u);
  EXPECT_EQ(KRVN_HPKE_get_public_encap_size(bad), 0u);
  EXPECT_EQ(KRVN_HPKE_get_recommended_ikmelen(bad), 0u);
  ERR_clear_error();
}

}  // namespace
