// The algorithms a suite's bits stand for, its handshake digest and the
// overhead of its records.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_local.h"

namespace {

// Looks suites up by their two-byte code and holds what the library derives from a suite's
// algorithm bits against hand-written rows. suite() supplies the library's table entry and sn()
// turns an identifier into a name, so that a mismatch reads as text. Each test walks rows of its
// own and shares no state with the others. No SSL_CTX is created here, so the answers come without
// any algorithm fetch by a context.
const SSL_CIPHER *suite(uint32_t code) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_id(0x03000000u | code);
  EXPECT_NE(c, nullptr) << code;
  return c;
}

// Identifier 0 is answered before the lookup and becomes an empty string, which is how a row says
// that a field has no identifier. An identifier the object table does not know would read the
// same.
std::string sn(int nid) {
  const char *s = nid != 0 ? OBJ_nid2sn(nid) : nullptr;
  return s != nullptr ? s : "";
}

// The identifiers are checked through their short names, so a wrong
// number shows as a wrong name.
TEST(CipherAlgorithms, IdentifiersOfEachField) {
  struct Case {
    uint32_t code;
    const char *cipher, *digest, *kx, *auth;
  };
  const Case cases[] = {
      {0x002F, "AES-128-CBC", "SHA1", "KxRSA", "AuthRSA"},
      {0x0035, "AES-256-CBC", "SHA1", "KxRSA", "AuthRSA"},
      {0x0001, "", "MD5", "KxRSA", "AuthRSA"},  // no encryption has no identifier
      {0xC02F, "id-aes128-GCM", "", "KxECDHE", "AuthRSA"},  // AEAD has no digest row
      {0xC02C, "id-aes256-GCM", "", "KxECDHE", "AuthECDSA"},
      {0xC0AE, "id-aes128-CCM", "", "KxECDHE", "AuthECDSA"},  // the 8-byte tag shares the cipher
      {0xC09D, "id-aes256-CCM", "", "KxRSA", "AuthRSA"},
      {0x00AB, "id-aes256-GCM", "", "KxDHE-PSK", "AuthPSK"},
      {0x003C, "AES-128-CBC", "SHA256", "KxRSA", "AuthRSA"},
      {0xC028, "AES-256-CBC", "SHA384", "KxECDHE", "AuthRSA"},
      {0x0044, "CAMELLIA-128-CBC", "SHA1", "KxDHE", "AuthDSS"},
      {0x0089, "CAMELLIA-256-CBC", "SHA1", "KxDHE", "AuthNULL"},
      {0x0096, "SEED-CBC", "SHA1", "KxRSA", "AuthRSA"},
      {0x0007, "IDEA-CBC", "SHA1", "KxRSA", "AuthRSA"},
      {0xC050, "ARIA-128-GCM", "", "KxRSA", "AuthRSA"},
      {0xCCAC, "ChaCha20-Poly1305", "", "KxECDHE-PSK", "AuthPSK"},
      {0x00B8, "", "SHA256", "KxRSA_PSK", "AuthRSA"},
      {0x008C, "AES-128-CBC", "SHA1", "KxPSK", "AuthPSK"},
      {0xC020, "AES-256-CBC", "SHA1", "KxSRP", "AuthSRP"},
      {0x0081, "gost89-cnt", "gost-mac", "KxGOST", "AuthGOST01"},
      {0x0083, "", "md_gost94", "KxGOST", "AuthGOST01"},
      {0xC102, "gost89-cnt-12", "gost-mac-12", "KxGOST", ""},  // a combined authentication names none
      {0xFF87, "", "md_gost12_256", "KxGOST", ""},
      {0xC100, "kuznyechik-ctr-acpkm", "kuznyechik-mac", "KxGOST18", "AuthGOST12"},
      {0xC101, "magma-ctr-acpkm", "magma-mac", "KxGOST18", "AuthGOST12"},
      {0x1301, "id-aes128-GCM", "", "KxANY", "AuthANY"},
      {0x1303, "ChaCha20-Poly1305", "", "KxANY", "AuthANY"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.code);
    const SSL_CIPHER *c = suite(t.code);
    EXPECT_EQ(sn(SSL_CIPHER_get_cipher_nid(c)), t.cipher);
    EXPECT_EQ(sn(SSL_CIPHER_get_digest_nid(c)), t.digest);
    EXPECT_EQ(sn(SSL_CIPHER_get_kx_nid(c)), t.kx);
    EXPECT_EQ(sn(SSL_CIPHER_get_auth_nid(c)), t.auth);
    // The masked bit is turned into 1 or 0 because the function's int is compared exactly, not as
    // a truth value.
    EXPECT_EQ(SSL_CIPHER_is_aead(c), (c->algorithm_mac & SSL_AEAD) != 0 ? 1 : 0);
  }
  EXPECT_EQ(SSL_CIPHER_get_cipher_nid(nullptr), 0);
  EXPECT_EQ(SSL_CIPHER_get_digest_nid(nullptr), 0);
  EXPECT_EQ(SSL_CIPHER_get_kx_nid(nullptr), 0);
  EXPECT_EQ(SSL_CIPHER_get_auth_nid(nullptr), 0);
  EXPECT_EQ(SSL_CIPHER_is_aead(suite(0xC0B4)), 0) << "integrity only";
}

TEST(CipherAlgorithms, DigestRows) {
  // The rows a digest index reaches, MD5+SHA-1 among them.
  const char *const rows[] = {"MD5",    "SHA1",          "md_gost94", "gost-mac",   "SHA256",
                              "SHA384", "md_gost12_256", "gost-mac-12", "md_gost12_512", "MD5-SHA1",
                              "SHA224", "SHA512",        "magma-mac", "kuznyechik-mac"};
  // The loop runs to the library's count while the array holds 14 names, so a new digest index
  // needs its name added at the same position.
  for (int i = 0; i < KRVN_SSL_MD_NUM_IDX; ++i) {
    int nid = OBJ_sn2nid(rows[i]);
    ASSERT_NE(nid, 0) << rows[i];
    EXPECT_EQ(ssl_get_md_idx(nid), i) << rows[i];
  }
  EXPECT_EQ(ssl_get_md_idx(0), -1);
  EXPECT_EQ(ssl_get_md_idx(OBJ_sn2nid("SHA3-256")), -1);
}

TEST(CipherAlgorithms, HandshakeDigest) {
  struct Case {
    uint32_t code;
    const char *digest;
  };
  const Case cases[] = {{0x1302, "SHA384"}, {0x1301, "SHA256"}, {0xC02F, "SHA256"},
                        {0xC030, "SHA384"}, {0x002F, "MD5-SHA1"}};
  for (const Case &t : cases) {
    // The answer depends on the suite alone: 0x002F gives MD5-SHA1 here, whereas a TLS 1.2
    // connection using it hashes with SHA256.
    const EVP_MD *md = SSL_CIPHER_get_handshake_digest(suite(t.code));
    ASSERT_NE(md, nullptr) << t.code;
    EXPECT_EQ(EVP_MD_get_type(md), OBJ_sn2nid(t.digest)) << t.code;
  }
}

TEST(CipherAlgorithms, RecordOverhead) {
  struct Case {
    uint32_t code;
    int ok;
    // MAC bytes, padding-length byte, cipher block size and bytes outside the encrypted part.
    // 0x002F has a 20-byte SHA-1 MAC, 1 length byte, 16-byte blocks and a 16-byte IV. GCM has 8
    // bytes of nonce plus a 16-byte tag, 24; the short CCM tag makes it 8 + 8 = 16;
    // ChaCha20-Poly1305 sends no nonce, so its 16 is the tag.
    size_t mac, in, block, out;
  };
  const Case cases[] = {
      {0x002F, 1, 20, 1, 16, 16},  // AES128-SHA
      {0x003D, 1, 32, 1, 16, 16},  // AES256-SHA256
      {0xC024, 1, 48, 1, 16, 16},  // ECDHE-ECDSA-AES256-SHA384
      {0x0041, 1, 20, 1, 16, 16},  // CAMELLIA128-SHA
      {0xC02F, 1, 0, 0, 0, 24},    // GCM: explicit nonce and tag
      {0xC09C, 1, 0, 0, 0, 24},    // CCM
      {0xC051, 1, 0, 0, 0, 24},    // ARIA-GCM
      {0xC0A0, 1, 0, 0, 0, 16},    // CCM with the 8-byte tag
      {0xCCA8, 1, 0, 0, 0, 16},    // ChaCha20-Poly1305
      {0x0002, 1, 20, 0, 0, 0},    // NULL-SHA
      {0x0001, 1, 16, 0, 0, 0},    // NULL-MD5
      {0x1301, 1, 0, 0, 0, 24},
      {0x0081, 0, 0, 0, 0, 0},     // GOST: not known here
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.code);
    // No row expects 99, so an output the call leaves unwritten fails its comparison.
    size_t mac = 99, in = 99, block = 99, out = 99;
    ASSERT_EQ(ssl_cipher_get_overhead(suite(t.code), &mac, &in, &block, &out), t.ok);
    // For a refused suite only the return value is checked, not the outputs.
    if (t.ok == 0) continue;
    EXPECT_EQ(mac, t.mac);
    EXPECT_EQ(in, t.in);
    EXPECT_EQ(block, t.block);
    EXPECT_EQ(out, t.out);
  }
}

}  // namespace
