// Safe bags: the accessors answer only for the kind they read, attributes
// take their stored forms, and encrypted safes carry the identifier their
// number asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/legacy_provider.h"

namespace {

void free_bags(KORVANE_STACK_OF(PKCS12_SAFEBAG) *b) { sk_PKCS12_SAFEBAG_pop_free(b, PKCS12_SAFEBAG_free); }

// The bag decoded again from its encoding, as a file would give it.
PKCS12_SAFEBAG *reread(const PKCS12_SAFEBAG *bag) {
  unsigned char *der = nullptr;
  const int len = i2d_PKCS12_SAFEBAG(bag, &der);
  const unsigned char *p = der;
  PKCS12_SAFEBAG *out = d2i_PKCS12_SAFEBAG(nullptr, &p, len);
  KRVN_free(der);
  return out;
}

// An EC private key as a PrivateKeyInfo (tests/vectors/pbe).
PKCS8_PRIV_KEY_INFO *sample_p8() {
  const auto der = qtest::unhex(
      "308194020100301306072a8648ce3d020106082a8648ce3d030107047a3078020101042100d9255b6fa31dacd0b82fe771b18af148"
      "3d88206a75c514f93ccbb21bdaaca81fa00a06082a8648ce3d030107a144034200045b785704fe17b84221790dc243b6284185ceaa8a"
      "cf3b309fab1a18721d266144cee8f217201122355ed7591a1747e22cefb4d63dbdb1be9564299ce4d1fa1bce");
  const unsigned char *p = der.data();
  return d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
}

TEST(Pkcs12Bags, InnerBagAccessorsAnswerOnlyForBagsThatHoldOne) {
  PKCS12_SAFEBAG *key = PKCS12_SAFEBAG_create0_p8inf(sample_p8());
  PKCS8_PRIV_KEY_INFO *p8 = sample_p8();
  PKCS12_SAFEBAG *shrouded = PKCS12_SAFEBAG_create_pkcs8_encrypt(146, "pw", -1, nullptr, 0, 3, p8);
  ASSERT_NE(shrouded, nullptr);
  // The shrouded key opens with its password.
  PKCS8_PRIV_KEY_INFO *back = PKCS12_decrypt_skey(shrouded, "pw", 2);
  ASSERT_NE(back, nullptr);
  unsigned char *a = nullptr, *b = nullptr;
  const int la = i2d_PKCS8_PRIV_KEY_INFO(p8, &a), lb = i2d_PKCS8_PRIV_KEY_INFO(back, &b);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a), la), std::string(reinterpret_cast<char *>(b), lb));
  KRVN_free(a);
  KRVN_free(b);
  PKCS8_PRIV_KEY_INFO_free(back);
  PKCS8_PRIV_KEY_INFO_free(p8);
  PKCS12_SAFEBAG *nested = PKCS12_SAFEBAG_new();
  ASN1_OBJECT_free(nested->type);
  nested->type = OBJ_nid2obj(155);
  nested->value.safes = sk_PKCS12_SAFEBAG_new_null();
  const unsigned char bytes[] = {1, 2, 3};
  PKCS12_SAFEBAG *secret = PKCS12_SAFEBAG_create_secret(NID_undef + 157, V_ASN1_OCTET_STRING, bytes, 3);
  ASSERT_NE(secret, nullptr);
  for (PKCS12_SAFEBAG *made : {key, shrouded, nested}) {
    PKCS12_SAFEBAG *bag = reread(made);
    ASSERT_NE(bag, nullptr);
    SCOPED_TRACE(PKCS12_SAFEBAG_get_nid(bag));
    EXPECT_EQ(PKCS12_SAFEBAG_get0_bag_type(bag), nullptr);
    EXPECT_EQ(PKCS12_SAFEBAG_get0_bag_obj(bag), nullptr);
    EXPECT_EQ(PKCS12_SAFEBAG_get_bag_nid(bag), -1);
    EXPECT_EQ(PKCS12_SAFEBAG_get1_cert(bag), nullptr);
    PKCS12_SAFEBAG_free(bag);
  }
  EXPECT_NE(PKCS12_SAFEBAG_get0_p8inf(key), nullptr);
  EXPECT_EQ(PKCS12_SAFEBAG_get0_p8inf(shrouded), nullptr);
  EXPECT_NE(PKCS12_SAFEBAG_get0_pkcs8(shrouded), nullptr);
  EXPECT_NE(PKCS12_SAFEBAG_get0_safes(nested), nullptr);
  PKCS12_SAFEBAG *s2 = reread(secret);
  EXPECT_EQ(PKCS12_SAFEBAG_get_bag_nid(s2), 157);
  const ASN1_TYPE *v = PKCS12_SAFEBAG_get0_bag_obj(s2);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->type, V_ASN1_OCTET_STRING);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(v->value.octet_string->data), 3), std::string("\1\2\3"));
  for (PKCS12_SAFEBAG *b : {key, shrouded, nested, secret, s2}) PKCS12_SAFEBAG_free(b);
  EXPECT_EQ(PKCS12_SAFEBAG_create_secret(157, V_ASN1_UTF8STRING, bytes, 3), nullptr);
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_INVALID_TYPE);
}

TEST(Pkcs12Bags, FriendlyNamesAreBmpStrings) {
  PKCS12_SAFEBAG *bag = PKCS12_SAFEBAG_create0_p8inf(sample_p8());
  ASSERT_EQ(PKCS12_add_friendlyname_utf8(bag, "\xf0\x9f\x98\x80 key", -1), 1);
  const ASN1_TYPE *t = PKCS12_SAFEBAG_get0_attr(bag, 156);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, V_ASN1_BMPSTRING);
  char *name = PKCS12_get_friendlyname(bag);
  EXPECT_STREQ(name, "\xf0\x9f\x98\x80 key");
  KRVN_free(name);
  unsigned char id[] = {0xAB, 0xCD};
  EXPECT_EQ(PKCS12_add_localkeyid(bag, id, 2), 1);
  EXPECT_EQ(PKCS12_get_attr(bag, 157)->type, V_ASN1_OCTET_STRING);
  PKCS12_SAFEBAG_free(bag);
  // A friendlyName that is not a BMPString gives no name.
  PKCS12_SAFEBAG *odd = PKCS12_SAFEBAG_create0_p8inf(sample_p8());
  ASSERT_EQ(PKCS12_add1_attr_by_NID(odd, 156, V_ASN1_UTF8STRING, reinterpret_cast<const unsigned char *>("n"), 1),
            1);
  EXPECT_EQ(PKCS12_get_friendlyname(odd), nullptr);
  PKCS12_SAFEBAG_free(odd);
}

TEST(Pkcs12Safes, EncryptedSafesCarryTheSchemeTheirNumberNames) {
  // RC2 lives in the legacy provider.
  ASSERT_TRUE(qtest::keep_legacy_loaded());
  KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags = sk_PKCS12_SAFEBAG_new_null();
  const unsigned char bytes[] = {7};
  sk_PKCS12_SAFEBAG_push(bags, PKCS12_SAFEBAG_create_secret(157, V_ASN1_OCTET_STRING, bytes, 1));
  struct Case {
    int nid, outer, salt;
  };
  for (const Case c : {Case{427, 161, 16}, Case{149, 149, 8}}) {
    SCOPED_TRACE(c.nid);
    PKCS7 *p7 = PKCS12_pack_p7encdata(c.nid, "pw", -1, nullptr, 0, 5, bags);
    ASSERT_NE(p7, nullptr);
    const X509_ALGOR *alg = p7->d.encrypted->enc_data->algorithm;
    EXPECT_EQ(OBJ_obj2nid(alg->algorithm), c.outer);
    int nid = 0, iter = 0, saltlen = 0, cipher = 0;
    ASSERT_EQ(pkcs12_alg_get(alg, &nid, &iter, &saltlen, &cipher), 1);
    EXPECT_EQ(saltlen, c.salt);
    EXPECT_EQ(iter, 5);
    KORVANE_STACK_OF(PKCS12_SAFEBAG) *back = PKCS12_unpack_p7encdata(p7, "pw", -1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(sk_PKCS12_SAFEBAG_num(back), 1);
    free_bags(back);
    // A data safe is not read as an encrypted one, and says nothing.
    PKCS7 *data = PKCS12_pack_p7data(bags);
    ERR_clear_error();
    EXPECT_EQ(PKCS12_unpack_p7encdata(data, "pw", -1), nullptr);
    EXPECT_EQ(ERR_peek_error(), 0u);
    PKCS7_free(data);
    PKCS7_free(p7);
  }
  free_bags(bags);
}

TEST(Pkcs12Safes, ContainerModesAndTypes) {
  EXPECT_EQ(PKCS12_init(26), nullptr);
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_UNSUPPORTED_PKCS12_MODE);
  PKCS12 *p12 = PKCS12_init(21);
  ASSERT_NE(p12, nullptr);
  ASN1_OCTET_STRING_free(p12->authsafes->d.data);
  p12->authsafes->d.data = nullptr;
  ASN1_OBJECT_free(p12->authsafes->type);
  p12->authsafes->type = OBJ_nid2obj(26);
  EXPECT_EQ(PKCS12_unpack_authsafes(p12), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), PKCS12_R_CONTENT_TYPE_NOT_DATA);
  PKCS12_free(p12);
}

}  // namespace
