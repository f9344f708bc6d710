// The MAC: PBMAC1 files made by an independent writer and the RFC 9579
// appendix files verify (and their refused parameters fail cleanly), the
// classic MAC round trips, refuses iteration counts no loop can run, and the
// null and empty passwords are told apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "crypto/pkcs12/p12_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "tests/pkcs12/pfx/pfx_support.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::p12::Pfx;

class Pkcs12MacFiles : public ::testing::TestWithParam<const char *> {};

TEST_P(Pkcs12MacFiles, Pbmac1Verdicts) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pkcs12/" + GetParam())) {
    SCOPED_TRACE(c["Name"]);
    const auto der = qtest::unhex(c["Pfx"]);
    const unsigned char *p = der.data();
    Pfx p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_TRUE(p12);
    ERR_clear_error();
    const int r = PKCS12_verify_mac(p12.get(), c["Password"].c_str(), -1);
    const auto errs = qtest::drain_errors();
    if (c["Verify"] == "error") {
      EXPECT_EQ(r, 0);
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs.back().func, "PKCS12_verify_mac");
      EXPECT_EQ(ERR_GET_REASON(errs.back().code), PKCS12_R_MAC_GENERATION_ERROR);
      EXPECT_EQ(errs.front().func, "PBMAC1_PBKDF2_HMAC");
    } else {
      EXPECT_EQ(r, std::stoi(c["Verify"]));
      EXPECT_TRUE(errs.empty());
    }
    if (c["Verify"] == "1") {
      EXPECT_EQ(PKCS12_verify_mac(p12.get(), "1235", -1), 0);
    }
    if (c.has("Open")) {
      EVP_PKEY *key = nullptr;
      X509 *cert = nullptr;
      EXPECT_EQ(PKCS12_parse(p12.get(), c["Password"].c_str(), &key, &cert, nullptr), 1);
      EXPECT_NE(key, nullptr);
      ASSERT_NE(cert, nullptr);
      EXPECT_EQ(X509_check_private_key(cert, key), 1);
      EVP_PKEY_free(key);
      X509_free(cert);
      EXPECT_EQ(ERR_peek_error(), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Pkcs12MacFiles, ::testing::Values("pbmac1.txt", "rfc9579.txt"));

// A file whose container holds no safes.
PKCS12 *empty_file() {
  PKCS12 *p12 = PKCS12_init(21);
  KORVANE_STACK_OF(PKCS7) *none = sk_PKCS7_new_null();
  EXPECT_EQ(PKCS12_pack_authsafes(p12, none), 1);
  sk_PKCS7_free(none);
  return p12;
}

TEST(Pkcs12Mac, ClassicRoundTripIterationsAndPasswords) {
  Pfx p12(empty_file());
  EXPECT_EQ(PKCS12_mac_present(p12.get()), 0);
  EXPECT_EQ(PKCS12_verify_mac(p12.get(), "pw", -1), 0);
  EXPECT_EQ(qtest::one_error().reason, PKCS12_R_MAC_ABSENT);

  ASSERT_EQ(PKCS12_set_mac(p12.get(), "pw", -1, nullptr, 0, 2048, nullptr), 1);
  const ASN1_OCTET_STRING *mac = nullptr, *salt = nullptr;
  const X509_ALGOR *alg = nullptr;
  const ASN1_INTEGER *iter = nullptr;
  PKCS12_get0_mac(&mac, &alg, &salt, &iter, p12.get());
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_undef + 672);  // SHA-256
  EXPECT_EQ(salt->length, 8);
  EXPECT_EQ(ASN1_INTEGER_get(iter), 2048);
  EXPECT_EQ(mac->length, 32);
  EXPECT_EQ(PKCS12_verify_mac(p12.get(), "pw", -1), 1);
  // A wrong password is no error: the caller may try another.
  EXPECT_EQ(PKCS12_verify_mac(p12.get(), "pW", -1), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The MAC covers the container's bytes.
  Pfx copy(qtest::p12::from_der(qtest::p12::to_der(p12.get())));
  copy->authsafes->d.data->data[0] ^= 1;
  EXPECT_EQ(PKCS12_verify_mac(copy.get(), "pw", -1), 0);

  // One iteration writes no count; an absent count reads as one.
  ASSERT_EQ(PKCS12_set_mac(p12.get(), nullptr, 0, nullptr, 0, 1, EVP_sha1()), 1);
  PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12.get());
  EXPECT_EQ(iter, nullptr);
  Pfx reread(qtest::p12::from_der(qtest::p12::to_der(p12.get())));
  EXPECT_EQ(PKCS12_verify_mac(reread.get(), nullptr, 0), 1);
  EXPECT_EQ(PKCS12_verify_mac(reread.get(), "", 0), 0);
}

// A count below one would run no rounds and one beyond an int would wrap:
// the file is refused as badly encoded, not checked with some other count.
TEST(Pkcs12Mac, ClassicMacRefusesCountsNoLoopRuns) {
  Pfx made(empty_file());
  ASSERT_EQ(PKCS12_set_mac(made.get(), "pw", -1, nullptr, 0, 2048, nullptr), 1);
  for (const int64_t count : {int64_t{0}, int64_t{-1}, int64_t{-2048}, int64_t{1} << 31}) {
    SCOPED_TRACE(count);
    Pfx p12(qtest::p12::from_der(qtest::p12::to_der(made.get())));
    ASSERT_EQ(ASN1_INTEGER_set_int64(p12->mac->iter, count), 1);
    Pfx reread(qtest::p12::from_der(qtest::p12::to_der(p12.get())));
    ASSERT_TRUE(reread);
    ERR_clear_error();
    EXPECT_EQ(PKCS12_verify_mac(reread.get(), "pw", -1), 0);
    const auto errs = qtest::drain_errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(ERR_GET_REASON(errs.front().code), PKCS12_R_DECODE_ERROR);
    EXPECT_EQ(errs.back().func, "PKCS12_verify_mac");
  }
}

TEST(Pkcs12Mac, Pbmac1Written) {
  Pfx p12(empty_file());
  ASSERT_EQ(PKCS12_set_pbmac1_pbkdf2(p12.get(), "1234", -1, nullptr, 16, 1000, EVP_sha512(), nullptr), 1);
  const X509_ALGOR *alg = nullptr;
  const ASN1_OCTET_STRING *salt = nullptr;
  PKCS12_get0_mac(nullptr, &alg, &salt, nullptr, p12.get());
  EXPECT_EQ(OBJ_obj2nid(alg->algorithm), 162);
  PBMAC1PARAM *param = static_cast<PBMAC1PARAM *>(ASN1_TYPE_unpack_sequence(PBMAC1PARAM_it(), alg->parameter));
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(OBJ_obj2nid(param->messageAuthScheme->algorithm), 801);  // hmacWithSHA512
  PBMAC1PARAM_free(param);
  PBKDF2PARAM *kdf = PBMAC1_get1_pbkdf2_param(alg);
  ASSERT_NE(kdf, nullptr);
  EXPECT_EQ(OBJ_obj2nid(kdf->prf->algorithm), 801);
  EXPECT_EQ(ASN1_INTEGER_get(kdf->keylength), 64);
  EXPECT_EQ(ASN1_STRING_cmp(kdf->salt->value.octet_string, salt), 0);
  PBKDF2PARAM_free(kdf);
  Pfx reread(qtest::p12::from_der(qtest::p12::to_der(p12.get())));
  EXPECT_EQ(PKCS12_verify_mac(reread.get(), "1234", -1), 1);
  EXPECT_EQ(PKCS12_verify_mac(reread.get(), "123", -1), 0);
}

}  // namespace
