// Keys to and from PKCS#8: the key methods with certtool's RSA and EC
// keys, and the decoder and encoder routes over the mock provider, with
// the fallback between them and the names a key answers to.
#include <gtest/gtest.h>

#include "der_fixtures.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/pkey_der.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"

namespace {

using namespace dertest;

EVP_PKEY *legacy_rsa(const Bytes &traditional) {
  const unsigned char *p = traditional.data();
  RSA *rsa = d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(traditional.size()));
  EVP_PKEY *pk = EVP_PKEY_new();
  if (rsa == nullptr || pk == nullptr || EVP_PKEY_assign(pk, EVP_PKEY_RSA, rsa) == 0) {
    RSA_free(rsa);
    EVP_PKEY_free(pk);
    return nullptr;
  }
  return pk;
}

// A structure for a key type no one knows.
PKCS8_PRIV_KEY_INFO *unknown_p8() {
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  unsigned char *key = static_cast<unsigned char *>(KRVN_malloc(3));
  key[0] = 0x04;
  key[1] = 0x01;
  key[2] = 0x00;
  if (p8 == nullptr || PKCS8_pkey_set0(p8, OBJ_txt2obj("1.2.3.4", 1), 0, V_ASN1_NULL, nullptr, key, 3) == 0) {
    PKCS8_PRIV_KEY_INFO_free(p8);
    return nullptr;
  }
  return p8;
}

TEST(Pkcs8Legacy, CerttoolsRsaKeyConvertsBothWaysByteForByte) {
  const RsaForms rsa = rsa_forms();
  EVP_PKEY *pk = legacy_rsa(rsa.traditional);
  ASSERT_NE(pk, nullptr);
  PKCS8_PRIV_KEY_INFO *p8 = EVP_PKEY2PKCS8(pk);
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(encode(i2d_PKCS8_PRIV_KEY_INFO, p8), hex(rsa.pkcs8));

  EVP_PKEY *back = evp_pkcs82pkey_legacy(p8, nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->keymgmt, nullptr);
  EXPECT_EQ(encode(i2d_PrivateKey, back), hex(rsa.traditional));
  EXPECT_EQ(EVP_PKEY_eq(pk, back), 1);
  // A legacy key is named by its method and has no provider.
  EXPECT_STREQ(EVP_PKEY_get0_type_name(back), "RSA");
  EXPECT_EQ(EVP_PKEY_get0_provider(back), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_PKEY_free(back);
  PKCS8_PRIV_KEY_INFO_free(p8);
  EVP_PKEY_free(pk);
}

TEST(Pkcs8Legacy, CerttoolsEcKeysSurviveTheRoundTrip) {
  for (const qtest::KatCase &c : qtest::read_kat(vector_path("ec_keyio/certtool_pkcs8.txt"))) {
    SCOPED_TRACE(c.where());
    PKCS8_PRIV_KEY_INFO *p8 = p8_from(qtest::unhex(c["Pkcs8"]));
    ASSERT_NE(p8, nullptr);
    EVP_PKEY *pk = EVP_PKCS82PKEY(p8);
    ASSERT_NE(pk, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(pk, "EC"));
    PKCS8_PRIV_KEY_INFO *again = EVP_PKEY2PKCS8(pk);
    ASSERT_NE(again, nullptr);
    EVP_PKEY *pk2 = EVP_PKCS82PKEY(again);
    ASSERT_NE(pk2, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(pk, pk2), 1);
    EVP_PKEY_free(pk2);
    PKCS8_PRIV_KEY_INFO_free(again);
    EVP_PKEY_free(pk);
    PKCS8_PRIV_KEY_INFO_free(p8);
  }
}

TEST(Pkcs8Legacy, RefusalsNameTheirReason) {
  ERR_clear_error();
  EXPECT_EQ(EVP_PKCS82PKEY(nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);

  PKCS8_PRIV_KEY_INFO *p8 = unknown_p8();
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(EVP_PKCS82PKEY(p8), nullptr);
  EXPECT_EQ(last_error(), std::to_string(ERR_LIB_EVP) + "/" + std::to_string(EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM) +
                              ":TYPE=1.2.3.4");
  PKCS8_PRIV_KEY_INFO_free(p8);

  // A key method without a private-key encoder.
  EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_new(EVP_PKEY_RSA, 0, "BARE", "bare");
  ASSERT_NE(ameth, nullptr);
  EVP_PKEY *pk = EVP_PKEY_new();
  ASSERT_NE(pk, nullptr);
  pk->ameth = ameth;
  pk->type = EVP_PKEY_RSA;
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY2PKCS8(pk), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_METHOD_NOT_SUPPORTED);
  EXPECT_STREQ(EVP_PKEY_get0_type_name(pk), "BARE");
  pk->ameth = nullptr;
  EVP_PKEY_free(pk);
  EVP_PKEY_asn1_free(ameth);
  ERR_clear_error();
}

using Pkcs8Providers = MockProvider;

TEST_F(Pkcs8Providers, ADecoderThatTakesTheStructureWinsOverTheKeyMethod) {
  const RsaForms rsa = rsa_forms();
  // Taken: the decoder looks for nothing; else for bytes the input lacks.
  decoder(0, "PrivateKeyInfo", "");
  pc.load(0, "t0");
  PKCS8_PRIV_KEY_INFO *p8 = p8_from(rsa.pkcs8);
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken);
    dermock::g_decoders[0].needle = taken ? "" : "not taken";
    const int asked = dermock::g_decoders[0].decodes;
    EVP_PKEY *pk = EVP_PKCS82PKEY_ex(p8, pc.ctx, nullptr);
    ASSERT_NE(pk, nullptr);
    if (taken) {
      ASSERT_NE(pk->keymgmt, nullptr);
      // The decoder read the whole structure as DER.
      EXPECT_EQ(pkeymock::key_value(pk->keydata), static_cast<int>(rsa.pkcs8.size()));
      EXPECT_EQ(EVP_PKEY_get0_provider(pk), pc.prov[0]);
      EXPECT_STREQ(EVP_PKEY_get0_type_name(pk), "RSA");
    } else {
      // The decoder had its look before the key method read it.
      EXPECT_EQ(dermock::g_decoders[0].decodes - asked, 1);
      EXPECT_EQ(pk->keymgmt, nullptr);
      EXPECT_EQ(encode(i2d_PrivateKey, pk), hex(rsa.traditional));
    }
    // The decoders' refusals do not outlive a key that was read.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EVP_PKEY_free(pk);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(Pkcs8Providers, AnUnknownTypeIsOfferedToEveryDecoderBeforeItFails) {
  decoder(0, "PrivateKeyInfo", "no such bytes");
  pc.load(0, "t0");
  PKCS8_PRIV_KEY_INFO *p8 = unknown_p8();
  EXPECT_EQ(EVP_PKCS82PKEY_ex(p8, pc.ctx, nullptr), nullptr);
  // No decoder is for "1.2.3.4": the one for any type was asked.
  EXPECT_EQ(dermock::g_decoders[0].decodes, 1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM);
  PKCS8_PRIV_KEY_INFO_free(p8);
  ERR_clear_error();
}

TEST_F(Pkcs8Providers, AProviderKeyIsWrittenByItsPrivateKeyInfoEncoderOnly) {
  const RsaForms rsa = rsa_forms();
  encoder(0, "DER", "PrivateKeyInfo", rsa.pkcs8);
  EVP_PKEY *pk = provider_key(7);
  ASSERT_NE(pk, nullptr);
  PKCS8_PRIV_KEY_INFO *p8 = EVP_PKEY2PKCS8(pk);
  ASSERT_NE(p8, nullptr);
  EXPECT_EQ(encode(i2d_PKCS8_PRIV_KEY_INFO, p8), hex(rsa.pkcs8));
  EXPECT_EQ(dermock::g_encoders[0].selection, KRVN_KEYMGMT_SELECT_ALL);
  PKCS8_PRIV_KEY_INFO_free(p8);
  EVP_PKEY_free(pk);
}

TEST_F(Pkcs8Providers, AProviderKeyWithoutAnEncoderGivesNothing) {
  const RsaForms rsa = rsa_forms();
  encoder(0, "DER", "type-specific", rsa.traditional);
  EVP_PKEY *pk = provider_key(7);
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(EVP_PKEY2PKCS8(pk), nullptr);
  EXPECT_EQ(dermock::g_encoders[0].encodes, 0);
  EVP_PKEY_free(pk);
  ERR_clear_error();
}

}  // namespace
