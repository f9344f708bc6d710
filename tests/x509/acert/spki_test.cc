// Signed public keys and challenges as Base64 text: a round trip keeps the
// DER, "=" completion decodes, a character outside the alphabet is refused
// with its reason, and the key reads back.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::Bytes;

TEST(Spki, Base64RoundTripAndRefusals) {
  qtest::CertPtr cert = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(cert, nullptr);
  NETSCAPE_SPKI *spki = NETSCAPE_SPKI_new();
  ASSERT_EQ(NETSCAPE_SPKI_set_pubkey(spki, X509_PUBKEY_get0(X509_get0_public_key_info(cert.get()))), 1);
  ASN1_STRING_set(spki->spkac->challenge, "challenge", -1);
  X509_ALGOR_set0(&spki->sig_algor, OBJ_txt2obj("sha256WithRSAEncryption", 0), V_ASN1_NULL, nullptr);
  ASN1_BIT_STRING_set(spki->signature, const_cast<unsigned char *>(reinterpret_cast<const unsigned char *>("sig")), 3);
  const Bytes der = qtest::der_with(i2d_NETSCAPE_SPKI, static_cast<const NETSCAPE_SPKI *>(spki));

  char *text = NETSCAPE_SPKI_b64_encode(spki);
  ASSERT_NE(text, nullptr);
  const std::string b64(text);
  EXPECT_EQ(b64.find('\n'), std::string::npos);
  NETSCAPE_SPKI *back = NETSCAPE_SPKI_b64_decode(text, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qtest::der_with(i2d_NETSCAPE_SPKI, static_cast<const NETSCAPE_SPKI *>(back)), der);
  EVP_PKEY *key = NETSCAPE_SPKI_get_pubkey(back);
  EXPECT_EQ(EVP_PKEY_eq(key, X509_PUBKEY_get0(X509_get0_public_key_info(cert.get()))), 1);
  EVP_PKEY_free(key);
  NETSCAPE_SPKI_free(back);

  // The record is 1 byte past a multiple of 3: its text ends in "==".
  ASSERT_EQ(der.size() % 3, 1u) << "the fixture no longer needs completion";
  EXPECT_EQ(b64.substr(b64.size() - 2), "==");

  std::string bad = b64;
  bad[4] = '*';
  ERR_clear_error();
  EXPECT_EQ(NETSCAPE_SPKI_b64_decode(bad.c_str(), static_cast<int>(bad.size())), nullptr);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_BASE64_DECODE_ERROR, ""}));

  EXPECT_EQ(NETSCAPE_SPKI_get_pubkey(nullptr), nullptr);
  NETSCAPE_SPKI empty{};
  EXPECT_EQ(NETSCAPE_SPKI_set_pubkey(&empty, nullptr), 0);
  // The dump: algorithm long names, the key, the challenge, and the
  // signature bytes six spaces in.
  BIO *out = BIO_new(BIO_s_mem());
  ASSERT_EQ(NETSCAPE_SPKI_print(out, spki), 1);
  char *data = nullptr;
  const long dumped_len = BIO_get_mem_data(out, &data);
  const std::string dumped(data, static_cast<size_t>(dumped_len));
  BIO_free(out);
  EXPECT_EQ(dumped.rfind("Netscape SPKI:\n  Public Key Algorithm: rsaEncryption\n", 0), 0u) << dumped;
  const std::string tail = "  Challenge String: challenge\n  Signature Algorithm: sha256WithRSAEncryption\n      73:69:67\n";
  ASSERT_GE(dumped.size(), tail.size());
  EXPECT_EQ(dumped.substr(dumped.size() - tail.size()), tail);
  KRVN_free(text);
  NETSCAPE_SPKI_free(spki);
}

}  // namespace
