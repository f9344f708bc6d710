// What a suite shows as text: names, version, bits, the algorithm texts and
// the one-line description.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/crypto.h"
#include "ssl/ssl_local.h"

namespace {

// Turns a two-byte code into its row. The check does not stop the test and null is returned for an
// unknown code; the accessors accept null, so the caller's comparison then fails as well.
const SSL_CIPHER *suite(uint32_t code) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_id(0x03000000u | code);
  EXPECT_NE(c, nullptr) << code;
  return c;
}

TEST(CipherText, Versions) {
  struct Case {
    uint32_t code;
    const char *version;
  };
  // The text names the lowest version a suite may be used with, not the newest: AES128-SHA reads
  // "SSLv3" though later versions allow it too.
  const Case cases[] = {
      {0x002F, "SSLv3"},   // AES128-SHA
      {0xC013, "TLSv1.0"}, // ECDHE-RSA-AES128-SHA: the accessor alone says ".0"
      {0x009C, "TLSv1.2"}, // AES128-GCM-SHA256
      {0x1301, "TLSv1.3"},
      {0x5600, "unknown"}, // a signalling suite has no versions
  };
  for (const Case &t : cases) EXPECT_STREQ(SSL_CIPHER_get_version(suite(t.code)), t.version) << t.code;
  // For a null row the accessors return "(NONE)", never a null pointer. That differs from a real
  // row without a standard name, for which SSL_CIPHER_standard_name returns null.
  EXPECT_STREQ(SSL_CIPHER_get_version(nullptr), "(NONE)");
  EXPECT_STREQ(SSL_CIPHER_get_name(nullptr), "(NONE)");
  EXPECT_STREQ(SSL_CIPHER_standard_name(nullptr), "(NONE)");
  // Wrapping one side in std::string makes these comparisons of contents, not of addresses. The
  // DTLS numbers count downwards, 0xFEFF for 1.0 and 0xFEFD for 1.2, with 0x0100 standing apart as
  // 0.9.
  EXPECT_EQ(ssl_protocol_to_string(0xFEFF), std::string("DTLSv1"));
  EXPECT_EQ(ssl_protocol_to_string(0xFEFD), std::string("DTLSv1.2"));
  EXPECT_EQ(ssl_protocol_to_string(0x0100), std::string("DTLSv0.9"));
  EXPECT_EQ(ssl_protocol_to_string(0x0302), std::string("TLSv1.1"));
  EXPECT_EQ(ssl_protocol_to_string(0), std::string("unknown"));
}

TEST(CipherText, Bits) {
  int alg_bits = -1;
  // The return value is the effective strength and the out-parameter the algorithm's own size.
  // They part for CCM8, with 64 against 128, and for the integrity-only suite below, with 0
  // against 384.
  EXPECT_EQ(SSL_CIPHER_get_bits(suite(0xC0A8), &alg_bits), 64);  // PSK-AES128-CCM8
  EXPECT_EQ(alg_bits, 128);
  EXPECT_EQ(SSL_CIPHER_get_bits(suite(0xC0B5), &alg_bits), 0);  // integrity only
  EXPECT_EQ(alg_bits, 384);
  // The out-parameter may be null when only the strength is wanted.
  EXPECT_EQ(SSL_CIPHER_get_bits(suite(0x1302), nullptr), 256);
  // Still holds 384 from the earlier call, so it is reset to a value that shows whether the null
  // row writes anything.
  alg_bits = -1;
  EXPECT_EQ(SSL_CIPHER_get_bits(nullptr, &alg_bits), 0);
  EXPECT_EQ(alg_bits, -1) << "a null row stores nothing";
}

// One row per distinct look: every key-exchange, authentication,
// encryption and MAC text a row of the tables can show.
TEST(CipherText, Descriptions) {
  struct Case {
    uint32_t code;
    const char *line;
  };
  // Fields are padded to fixed widths: 30 for the name, 7 for the version, 8 for Kx, 5 for Au, 22
  // for Enc and 4 for Mac. A longer value is not cut but pushes the rest along, as GOST01 and the
  // 33-character renegotiation name do. The number after a cipher is its algorithm size, not its
  // strength: AES256-CCM8 shows 256, though its strength is 64. The version here is "TLSv1" where
  // the accessor says "TLSv1.0".
  const Case cases[] = {
      {0x0001, "NULL-MD5                       SSLv3   Kx=RSA      Au=RSA   Enc=None                   Mac=MD5 \n"},
      {0x0007, "IDEA-CBC-SHA                   SSLv3   Kx=RSA      Au=RSA   Enc=IDEA(128)              Mac=SHA1\n"},
      {0xC013, "ECDHE-RSA-AES128-SHA           TLSv1   Kx=ECDH     Au=RSA   Enc=AES(128)               Mac=SHA1\n"},
      {0x0039, "DHE-RSA-AES256-SHA             SSLv3   Kx=DH       Au=RSA   Enc=AES(256)               Mac=SHA1\n"},
      {0x0044, "DHE-DSS-CAMELLIA128-SHA        SSLv3   Kx=DH       Au=DSS   Enc=Camellia(128)          Mac=SHA1\n"},
      {0x0089, "ADH-CAMELLIA256-SHA            SSLv3   Kx=DH       Au=None  Enc=Camellia(256)          Mac=SHA1\n"},
      {0x0096, "SEED-SHA                       SSLv3   Kx=RSA      Au=RSA   Enc=SEED(128)              Mac=SHA1\n"},
      {0x00A8, "PSK-AES128-GCM-SHA256          TLSv1.2 Kx=PSK      Au=PSK   Enc=AESGCM(128)            Mac=AEAD\n"},
      {0x00B1, "PSK-NULL-SHA384                TLSv1   Kx=PSK      Au=PSK   Enc=None                   Mac=SHA384\n"},
      {0x00B8, "RSA-PSK-NULL-SHA256            TLSv1   Kx=RSAPSK   Au=RSA   Enc=None                   Mac=SHA256\n"},
      {0xC030, "ECDHE-RSA-AES256-GCM-SHA384    TLSv1.2 Kx=ECDH     Au=RSA   Enc=AESGCM(256)            Mac=AEAD\n"},
      {0xC02B, "ECDHE-ECDSA-AES128-GCM-SHA256  TLSv1.2 Kx=ECDH     Au=ECDSA Enc=AESGCM(128)            Mac=AEAD\n"},
      {0xC021, "SRP-RSA-AES-256-CBC-SHA        SSLv3   Kx=SRP      Au=RSA   Enc=AES(256)               Mac=SHA1\n"},
      {0xC020, "SRP-AES-256-CBC-SHA            SSLv3   Kx=SRP      Au=SRP   Enc=AES(256)               Mac=SHA1\n"},
      {0xC036, "ECDHE-PSK-AES256-CBC-SHA       TLSv1   Kx=ECDHEPSK Au=PSK   Enc=AES(256)               Mac=SHA1\n"},
      {0x00AB, "DHE-PSK-AES256-GCM-SHA384      TLSv1.2 Kx=DHEPSK   Au=PSK   Enc=AESGCM(256)            Mac=AEAD\n"},
      {0xC09D, "AES256-CCM                     TLSv1.2 Kx=RSA      Au=RSA   Enc=AESCCM(256)            Mac=AEAD\n"},
      {0xC0A1, "AES256-CCM8                    TLSv1.2 Kx=RSA      Au=RSA   Enc=AESCCM8(256)           Mac=AEAD\n"},
      {0xC051, "ARIA256-GCM-SHA384             TLSv1.2 Kx=RSA      Au=RSA   Enc=ARIAGCM(256)           Mac=AEAD\n"},
      {0xC050, "ARIA128-GCM-SHA256             TLSv1.2 Kx=RSA      Au=RSA   Enc=ARIAGCM(128)           Mac=AEAD\n"},
      {0xC0AC, "ECDHE-ECDSA-AES128-CCM         TLSv1.2 Kx=ECDH     Au=ECDSA Enc=AESCCM(128)            Mac=AEAD\n"},
      {0xC0A2, "DHE-RSA-AES128-CCM8            TLSv1.2 Kx=DH       Au=RSA   Enc=AESCCM8(128)           Mac=AEAD\n"},
      {0xCCA8, "ECDHE-RSA-CHACHA20-POLY1305    TLSv1.2 Kx=ECDH     Au=RSA   Enc=CHACHA20/POLY1305(256) Mac=AEAD\n"},
      {0x1303, "TLS_CHACHA20_POLY1305_SHA256   TLSv1.3 Kx=any      Au=any   Enc=CHACHA20/POLY1305(256) Mac=AEAD\n"},
      {0xC0B4, "TLS_SHA256_SHA256              TLSv1.3 Kx=any      Au=any   Enc=None                   Mac=SHA256\n"},
      {0x0081, "GOST2001-GOST89-GOST89         TLSv1   Kx=GOST     Au=GOST01 Enc=GOST89(256)            Mac=GOST89\n"},
      {0x0083, "GOST2001-NULL-GOST94           TLSv1   Kx=GOST     Au=GOST01 Enc=None                   Mac=GOST94\n"},
      {0xC102, "IANA-GOST2012-GOST8912-GOST8912 TLSv1   Kx=GOST     Au=GOST12 Enc=GOST89(256)            Mac=GOST89\n"},
      {0xFF87, "GOST2012-NULL-GOST12           TLSv1   Kx=GOST     Au=GOST12 Enc=None                   Mac=GOST2012\n"},
      // The 2018 suites' authentication and MACs have no text.
      {0xC100, "GOST2012-KUZNYECHIK-KUZNYECHIKOMAC TLSv1.2 Kx=GOST18   Au=unknown Enc=KUZNYECHIK             Mac=unknown\n"},
      {0xC101, "GOST2012-MAGMA-MAGMAOMAC       TLSv1.2 Kx=GOST18   Au=unknown Enc=MAGMA                  Mac=unknown\n"},
      {0x00FF, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV unknown Kx=any      Au=any   Enc=unknown                Mac=unknown\n"},
  };
  // 128 bytes is the smallest size the call accepts; DescriptionBuffers shows 127 being refused.
  char buf[128];
  for (const Case &t : cases) {
    // The call returns the caller's own buffer on success. The fatal check matters because the
    // buffer is reused, and after a failure it would still hold the previous suite's line.
    ASSERT_EQ(SSL_CIPHER_description(suite(t.code), buf, sizeof buf), buf);
    EXPECT_STREQ(buf, t.line);
  }
}

// The size limit is fixed and does not depend on the text: this suite's line has 96 characters and
// would fit in 127 bytes with its terminator, yet that buffer is refused.
TEST(CipherText, DescriptionBuffers) {
  const SSL_CIPHER *c = suite(0xC02F);
  char small[127];
  EXPECT_EQ(SSL_CIPHER_description(c, small, sizeof small), nullptr);
  // With a null buffer the call allocates the line itself, and the given length of 0 is not held
  // against it. The caller owns the result and releases it with CRYPTO_free.
  char *made = SSL_CIPHER_description(c, nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made, "ECDHE-RSA-AES128-GCM-SHA256    TLSv1.2 Kx=ECDH     Au=RSA   Enc=AESGCM(128)            Mac=AEAD\n");
  CRYPTO_free(made, __FILE__, __LINE__);
}

}  // namespace
