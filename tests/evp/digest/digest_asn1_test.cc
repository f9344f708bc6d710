// Digests of DER encodings, digest algorithm identifiers and the one-shots
// by name.
#include <gtest/gtest.h>

#include "evp_digest_support.h"
#include "include/internal/asn1_digest.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/sha.h"
#include "include/korvane/x509.h"

namespace {

// Checks how digest algorithm identifiers are built, encoded and read back, that digesting an
// ASN.1 value gives the digest of its DER, and what the one-shot calls return. The der helper
// turns an identifier into hex so that tests can compare encodings as text, and a failed encoding
// gives an empty string. The encoder allocates the buffer because the output pointer starts null,
// and der frees it. Each test frees the identifiers it makes.
std::string der(const X509_ALGOR *alg) {
  unsigned char *out = nullptr;
  const int len = i2d_X509_ALGOR(alg, &out);
  std::string hex = len > 0 ? qtest::hex(out, static_cast<size_t>(len)) : "";
  KRVN_free(out);
  return hex;
}

TEST(EvpDigestAlgor, IdentifiersOfDigests) {
  X509_ALGOR *alg = X509_ALGOR_new();
  X509_ALGOR_set_md(alg, EVP_sha256());  // written without parameters
  EXPECT_EQ(der(alg), "300b0609608648016503040201");
  X509_ALGOR_set_md(alg, EVP_md5());  // with a NULL
  // The same object is written over. Its length 0x0c is 12: ten bytes for the OID element and two
  // for the NULL, 05 00.
  EXPECT_EQ(der(alg), "300c06082a864886f70d02050500");
  EXPECT_EQ(krvn_x509_algor_get_md(alg), EVP_md5());
  // An absent identifier reads as SHA-1, the counterpart of leaving SHA-1 out when one is made
  // below.
  EXPECT_EQ(krvn_x509_algor_get_md(nullptr), EVP_sha1());
  X509_ALGOR_set_md(nullptr, EVP_md5());
  X509_ALGOR_free(alg);

  X509_ALGOR *made = nullptr;
  EXPECT_EQ(krvn_x509_algor_new_from_md(&made, EVP_sha1()), 1);
  EXPECT_EQ(made, nullptr);  // SHA-1 is the default, left out
  EXPECT_EQ(krvn_x509_algor_new_from_md(&made, EVP_sha384()), 1);
  EXPECT_EQ(der(made), "300b0609608648016503040202");
  X509_ALGOR_free(made);

  X509_ALGOR *mgf1 = nullptr;
  EXPECT_EQ(krvn_x509_algor_md_to_mgf1(&mgf1, nullptr), 1);
  EXPECT_EQ(mgf1, nullptr);
  EXPECT_EQ(krvn_x509_algor_md_to_mgf1(&mgf1, EVP_sha256()), 1);
  // The length 0x18 is 24: 11 bytes for the mgf1 OID element and 13 for the whole SHA-256
  // identifier nested as its parameter.
  EXPECT_EQ(der(mgf1), "301806092a864886f70d010108300b0609608648016503040201");
  X509_ALGOR_free(mgf1);
}

TEST(EvpDigestAlgor, AnIdentifierNamingNoDigest) {
  X509_ALGOR *alg = krvn_X509_ALGOR_from_nid(6, -1, nullptr);  // rsaEncryption
  ERR_clear_error();
  EXPECT_EQ(krvn_x509_algor_get_md(alg), nullptr);
  EXPECT_EQ(evptest::next_reason(), ASN1_R_UNKNOWN_DIGEST);
  X509_ALGOR_free(alg);
}

// The digest of a value is the digest of its DER.
TEST(EvpDigestAsn1, ItemDigestIsTheDigestOfTheEncoding) {
  X509_ALGOR *alg = X509_ALGOR_new();
  X509_ALGOR_set_md(alg, EVP_md5());
  const evptest::Bytes enc = qtest::unhex(der(alg));
  const std::string want = evptest::digest_hex(EVP_sha256(), enc, 32);
  ASSERT_EQ(want.size(), 64u);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ASSERT_EQ(ASN1_item_digest(X509_ALGOR_it(), EVP_sha256(), alg, md, &len), 1);
  EXPECT_EQ(qtest::hex(md, len), want);
  ASSERT_EQ(krvn_asn1_item_digest_ex(X509_ALGOR_it(), EVP_sha256(), alg, md, &len, nullptr, ""), 1);
  EXPECT_EQ(qtest::hex(md, len), want);
  // The earlier calls left 32 here, so zeroing it shows that ASN1_digest writes the length itself.
  len = 0;
  ASSERT_EQ(ASN1_digest(reinterpret_cast<i2d_of_void *>(i2d_X509_ALGOR), EVP_sha256(),
                        reinterpret_cast<char *>(alg), md, &len),
            1);
  EXPECT_EQ(qtest::hex(md, len), want);
  X509_ALGOR_free(alg);
}

TEST(EvpDigestOneShots, ShaOneShotsAndTheQuickDigest) {
  const unsigned char abc[] = {'a', 'b', 'c'};
  unsigned char *first = SHA256(abc, 3, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(qtest::hex(first, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(SHA256(abc, 2, nullptr), first);  // one buffer, overwritten
  unsigned char out[64];
  EXPECT_EQ(SHA1(abc, 3, out), out);
  EXPECT_EQ(qtest::hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_NE(SHA224(abc, 3, nullptr), nullptr);
  EXPECT_NE(SHA384(abc, 3, nullptr), nullptr);
  EXPECT_EQ(qtest::hex(SHA512(abc, 3, nullptr), 4), "ddaf35a1");

  // Starting from 99 shows that the failing call stores zero instead of leaving the length
  // untouched.
  size_t len = 99;
  ERR_clear_error();
  EXPECT_EQ(EVP_Q_digest(nullptr, "no such digest", nullptr, abc, 3, out, &len), 0);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(EVP_Q_digest(nullptr, "SHA2-256", nullptr, abc, 3, out, &len), 1);
  EXPECT_EQ(len, 32u);
  ERR_clear_error();
}

}  // namespace
