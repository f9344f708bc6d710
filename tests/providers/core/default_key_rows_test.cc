// The default provider's key managers, key exchanges and key
// encapsulations as its query hands them out: the names, properties and
// descriptions a fetch and a listing see, in order, and the rows that
// share one implementation sharing its table (a key made under one name is
// then a key of the others).
#include <gtest/gtest.h>

#include <initializer_list>

#include "include/korvane/core.h"
#include "providers/implementations/exchange/exchanges.h"
#include "providers/implementations/kem/kems.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

struct Row {
  const char *names;
  const char *description;
};

const Row kRows[] = {
    {"DH:dhKeyAgreement:1.2.840.113549.1.3.1", "Korvane PKCS#3 DH implementation"},
    {"DHX:X9.42 DH:dhpublicnumber:1.2.840.10046.2.1", "Korvane X9.42 DH implementation"},
    {"DSA:dsaEncryption:1.2.840.10040.4.1", "Korvane DSA implementation"},
    {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "Korvane RSA implementation"},
    {"RSA-PSS:RSASSA-PSS:1.2.840.113549.1.1.10", "Korvane RSA-PSS implementation"},
    {"EC:id-ecPublicKey:1.2.840.10045.2.1", "Korvane EC implementation"},
    {"X25519:1.3.101.110", "Korvane X25519 implementation"},
    {"X448:1.3.101.111", "Korvane X448 implementation"},
    {"ED25519:1.3.101.112", "Korvane ED25519 implementation"},
    {"ED448:1.3.101.113", "Korvane ED448 implementation"},
    {"TLS1-PRF", "Korvane TLS1_PRF via EVP_PKEY implementation"},
    {"HKDF", "Korvane HKDF via EVP_PKEY implementation"},
    {"SCRYPT:id-scrypt:1.3.6.1.4.1.11591.4.11", "Korvane SCRYPT via EVP_PKEY implementation"},
    {"HMAC", "Korvane HMAC via EVP_PKEY implementation"},
    {"SIPHASH", "Korvane SIPHASH via EVP_PKEY implementation"},
    {"POLY1305", "Korvane POLY1305 via EVP_PKEY implementation"},
    {"CMAC", "Korvane CMAC via EVP_PKEY implementation"},
    {"SM2:1.2.156.10197.1.301", "Korvane SM2 implementation"},
};

TEST(DefaultKeyManagers, RowsComeInOrderWithTheirDescriptions) {
  const KRVN_ALGORITHM *alg = krvn_default_keymgmt_algs;
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.names);
    ASSERT_NE(alg->algorithm_names, nullptr);
    EXPECT_STREQ(alg->algorithm_names, row.names);
    EXPECT_STREQ(alg->property_definition, "provider=default");
    EXPECT_STREQ(alg->algorithm_description, row.description);
    ++alg;
  }
  EXPECT_EQ(alg->algorithm_names, nullptr);
}

TEST(DefaultKeyManagers, RowsOfOneManagerShareItsTable) {
  const KRVN_ALGORITHM *alg = krvn_default_keymgmt_algs;
  EXPECT_EQ(alg[10].implementation, alg[11].implementation);  // the KDFs
  EXPECT_EQ(alg[11].implementation, alg[12].implementation);
  EXPECT_EQ(alg[13].implementation, alg[14].implementation);  // HMAC, SipHash, Poly1305
  EXPECT_EQ(alg[14].implementation, alg[15].implementation);
  EXPECT_NE(alg[15].implementation, alg[16].implementation);  // CMAC keys carry a cipher
  EXPECT_NE(alg[5].implementation, alg[17].implementation);   // SM2 keys are not EC keys
}

// Exchanges and encapsulations have no descriptions; a name is served
// where the key type of the same name has its manager.
void expect_rows(const KRVN_ALGORITHM *alg, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    SCOPED_TRACE(name);
    ASSERT_NE(alg->algorithm_names, nullptr);
    EXPECT_STREQ(alg->algorithm_names, name);
    EXPECT_STREQ(alg->property_definition, "provider=default");
    EXPECT_EQ(alg->algorithm_description, nullptr);
    ++alg;
  }
  EXPECT_EQ(alg->algorithm_names, nullptr);
}

TEST(DefaultKeyExchanges, RowsComeInOrder) {
  expect_rows(krvn_default_keyexch_algs,
              {"DH:dhKeyAgreement:1.2.840.113549.1.3.1", "ECDH", "X25519:1.3.101.110", "X448:1.3.101.111", "TLS1-PRF",
               "HKDF", "SCRYPT:id-scrypt:1.3.6.1.4.1.11591.4.11"});
}

TEST(DefaultKems, RowsComeInOrderAndTheMontgomeryCurvesShareOneTable) {
  expect_rows(krvn_default_kem_algs, {"RSA:rsaEncryption:1.2.840.113549.1.1.1", "X25519:1.3.101.110",
                                      "X448:1.3.101.111", "EC:id-ecPublicKey:1.2.840.10045.2.1"});
  EXPECT_EQ(krvn_default_kem_algs[1].implementation, krvn_default_kem_algs[2].implementation);
}

}  // namespace
