// Digested data: the identifier written for the digest, the digest stored
// after the content passes, and the checks of a stored digest.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::ChainPtr;
using qtest::CiPtr;

// The SHA-256 of tests/vectors/cms/signing/content.txt, from
// tests/support/builtin_hash.py.
const char kContentSha256[] = "31428a93746a21c28c369c68c377d0320841fb4590ebb1ab82b2527681056067";

// The result of checking the message's stored digest against content.
int check(const CMS_ContentInfo *ci, const Bytes &content) {
  ChainPtr chain(krvn_cms_DigestedData_init_bio(ci));
  if (chain == nullptr) return -1;
  BIO_push(chain.get(), BIO_new(BIO_s_null()));
  BIO_write(chain.get(), content.data(), static_cast<int>(content.size()));
  return krvn_cms_DigestedData_do_final(ci, chain.get(), 1);
}

TEST(CmsDigest, StoresTheContentDigestAndChecksIt) {
  CiPtr ci(krvn_cms_DigestedData_create(EVP_sha256(), nullptr, nullptr));
  ASSERT_NE(ci, nullptr);
  const CMS_DigestedData *dd = ci->d.digestedData;
  EXPECT_EQ(dd->version, 0);
  EXPECT_EQ(OBJ_obj2nid(dd->digestAlgorithm->algorithm), OBJ_sn2nid("SHA256"));
  // The parameter is NULL unless the digest asks for it to be left out,
  // as this toolkit's SHA-256 does.
  if ((EVP_MD_get_flags(EVP_sha256()) & EVP_MD_FLAG_DIGALGID_ABSENT) != 0) {
    EXPECT_EQ(dd->digestAlgorithm->parameter, nullptr);
  } else {
    ASSERT_NE(dd->digestAlgorithm->parameter, nullptr);
    EXPECT_EQ(dd->digestAlgorithm->parameter->type, V_ASN1_NULL);
  }
  EXPECT_EQ(OBJ_obj2nid(CMS_get0_eContentType(ci.get())), 21);

  ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
  const Bytes content = qtest::read_vector("cms/signing/content.txt");
  ASSERT_TRUE(qtest::write_through(ci.get(), content));
  EXPECT_EQ(qtest::octets(dd->digest), qtest::unhex(kContentSha256));
  EXPECT_EQ(qtest::octets(*CMS_get0_content(ci.get())), content);
  EXPECT_EQ(check(ci.get(), content), 1);

  Bytes changed = content;
  changed[3] ^= 0x01;
  ERR_clear_error();
  EXPECT_EQ(check(ci.get(), changed), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_VERIFICATION_FAILURE);

  ASN1_STRING_set(dd->digest, qtest::unhex(kContentSha256).data(), 20);
  ERR_clear_error();
  EXPECT_EQ(check(ci.get(), content), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_MESSAGEDIGEST_WRONG_LENGTH);
}

TEST(CmsDigest, ChainWithoutItsDigestIsRefused) {
  CiPtr ci(krvn_cms_DigestedData_create(EVP_sha256(), nullptr, nullptr));
  ChainPtr sink(BIO_new(BIO_s_null()));
  ERR_clear_error();
  EXPECT_EQ(krvn_cms_DigestedData_do_final(ci.get(), sink.get(), 0), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_MATCHING_DIGEST);
}

}  // namespace
