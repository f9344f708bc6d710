// The client's reading of a ServerHello or HelloRetryRequest: the
// refusals of the fields themselves, and the suite check against what was
// offered, a HelloRetryRequest's choice and a resumed session.
#include <gtest/gtest.h>

#include "include/korvane/sslerr.h"
#include "ssl/statem/statem_clnt.h"
#include "tests/ssl/clnt_hello/clnt_fixture.h"

namespace {

using clnt::Bytes;
using clnt::cat;
using clnt::Client;
using clnt::reader;
using clnt::u16;

// The random that makes a ServerHello a HelloRetryRequest. Cases built with it are read as a
// retry, and those with 32 bytes of 2 as an ordinary ServerHello.
const Bytes kHrrRandom =
    qtest::unhex("cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c");

// legacy version, random, session id, suite, compression, then the rest.
Bytes hello(const Bytes &random, const Bytes &sid, unsigned suite, unsigned char comp, const Bytes &rest) {
  // The session id's length byte is taken from the vector itself, so length and bytes agree. With
  // an empty session id the fields before the rest take 2 + 32 + 1 + 2 + 1 = 38 bytes.
  Bytes b = cat({u16(0x0303), random, {static_cast<unsigned char>(sid.size())}, sid, u16(suite), {comp}, rest});
  return b;
}

struct FieldCase {
  const char *name;
  bool second_retry;
  Bytes body;
  int alert;
  int reason;
};

// Each of these fails before any extension is looked at.
TEST(ServerHelloFields, Refusals) {
  // A well-formed block: 6 bytes follow, which are extension 43 (supported_versions), its length 2
  // and the value 0x0304 for TLS 1.3. A case that carries it intact fails for the field under
  // test.
  const Bytes ext = cat({u16(6), u16(43), u16(2), u16(0x0304)});
  // One byte over the limit of 32. The 33 bytes are really there, so the refusal comes from the
  // limit and not from a truncated message.
  const Bytes sid33(33, 7);
  // The block {0, 9, 0} claims nine bytes and holds one. The last three bodies are put together
  // without hello(), which cannot leave a field out.
  const FieldCase cases[] = {
      {"a second HelloRetryRequest", true, hello(kHrrRandom, {}, 0x1301, 0, ext), SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_UNEXPECTED_MESSAGE},
      {"HelloRetryRequest without extensions", false, hello(kHrrRandom, {}, 0x1301, 0, {}), SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
      {"HelloRetryRequest with compression 1", false, hello(kHrrRandom, {}, 0x1301, 1, ext),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_COMPRESSION_ALGORITHM},
      {"HelloRetryRequest not echoing the session id", false, hello(kHrrRandom, Bytes(32, 1), 0x1301, 0, ext),
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_SESSION_ID},
      {"session id of 33 bytes", false, hello(Bytes(32, 2), sid33, 0x1301, 0, ext), SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_SSL3_SESSION_ID_TOO_LONG},
      {"data after the extensions", false, hello(Bytes(32, 2), {}, 0x1301, 0, cat({ext, {0}})), SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
      {"extension block too short", false, hello(Bytes(32, 2), {}, 0x1301, 0, {0, 9, 0}), SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
      {"no compression byte", false, cat({u16(0x0303), Bytes(32, 2), {0}, u16(0x1301)}), SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"short random", false, cat({u16(0x0303), Bytes(20, 2)}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"one byte", false, {3}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
  };
  for (const FieldCase &k : cases) {
    // A new client for each case, since a refusal leaves an alert and a state behind that the next
    // case must not see.
    Client c;
    c->version = TLS1_3_VERSION;
    if (k.second_retry) c->hello_retry_request = SSL_HRR_PENDING;
    PACKET p = reader(k.body);
    EXPECT_EQ(tls_process_server_hello(c.get(), &p), KRVN_PROCESS_ERROR) << k.name;
    EXPECT_EQ(c.alert(), k.alert) << k.name;
    EXPECT_EQ(clnt::reason(), k.reason) << k.name;
  }
}

// --- the suite ---

struct SuiteCase {
  const char *name;
  int version;
  const char *retry_suite;    // chosen by a HelloRetryRequest first
  const char *session_suite;  // of a resumed session
  // The suite's two-byte value as the server sends it.
  unsigned chosen;
  int reason;  // 0: accepted
};

// In TLS 1.3 a resumed session is bound to the hash, not the suite: 0x1301 and 0x1303 both use
// SHA-256, so one may follow the other, while 0x1302 uses SHA-384 and is refused. TLS 1.2 wants
// the very suite of the session, so 0xC030 passes only against the AES_256 session.
TEST(ClientCipherSuite, TheChoiceIsHeldAgainstOfferRetryAndSession) {
  const SuiteCase cases[] = {
      {"unknown", TLS1_3_VERSION, nullptr, nullptr, 0x13FF, SSL_R_UNKNOWN_CIPHER_RETURNED},
      {"signalling suite", TLS1_2_VERSION, nullptr, nullptr, 0x00FF, SSL_R_UNKNOWN_CIPHER_RETURNED},
      {"not offered", TLS1_3_VERSION, nullptr, nullptr, 0x1304, SSL_R_WRONG_CIPHER_RETURNED},
      {"TLS 1.3 suite in TLS 1.2", TLS1_2_VERSION, nullptr, nullptr, 0x1301, SSL_R_WRONG_CIPHER_RETURNED},
      {"another than the retry's", TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", nullptr, 0x1302,
       SSL_R_WRONG_CIPHER_RETURNED},
      {"the retry's", TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", nullptr, 0x1301, 0},
      {"resumed with another hash", TLS1_3_VERSION, nullptr, "TLS_AES_128_GCM_SHA256", 0x1302,
       SSL_R_CIPHERSUITE_DIGEST_HAS_CHANGED},
      {"resumed with the same hash", TLS1_3_VERSION, nullptr, "TLS_AES_128_GCM_SHA256", 0x1303, 0},
      {"TLS 1.2 resumed with another suite", TLS1_2_VERSION, nullptr, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0xC030,
       SSL_R_OLD_SESSION_CIPHER_NOT_RETURNED},
      {"TLS 1.2 resumed with its suite", TLS1_2_VERSION, nullptr, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0xC030, 0},
  };
  for (const SuiteCase &k : cases) {
    Client c(k.version == TLS1_3_VERSION ? tlsv1_3_client_method() : tlsv1_2_client_method());
    c->version = k.version;
    // Both bounds are pinned to the case's version. The TLS 1.3 suites are configured below for
    // the TLS 1.2 cases as well, so 0x1301 has to be refused there although it is in the
    // configuration.
    c->s3.tmp.min_ver = k.version;
    c->s3.tmp.max_ver = k.version;
    ASSERT_EQ(SSL_set_ciphersuites(c.ssl(), "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256"), 1);
    ASSERT_EQ(SSL_set_cipher_list(c.ssl(), "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-GCM-SHA384"), 1);
    ERR_clear_error();
    // The pending suite, set before the call, stands for the choice a HelloRetryRequest made.
    if (k.retry_suite != nullptr) c->s3.tmp.new_cipher = c.suite(k.retry_suite);
    if (k.session_suite != nullptr) {
      // The session's suite counts only for a resumption, which this flag marks.
      c->hit = 1;
      const SSL_CIPHER *was = c.suite(k.session_suite);
      ASSERT_NE(was, nullptr) << k.name;
      c->session->cipher = was;
    }
    const Bytes chars = u16(k.chosen);
    const int ok = set_client_ciphersuite(c.get(), chars.data());
    if (k.reason == 0) {
      EXPECT_EQ(ok, 1) << k.name << " " << clnt::reason();
      ASSERT_NE(c->s3.tmp.new_cipher, nullptr);
      // The low 16 bits of the id are the value on the wire, so the bits above them are masked off
      // before comparing.
      EXPECT_EQ(c->s3.tmp.new_cipher->id & 0xFFFF, k.chosen) << k.name;
      continue;
    }
    EXPECT_EQ(ok, 0) << k.name;
    EXPECT_EQ(c.alert(), SSL_AD_ILLEGAL_PARAMETER) << k.name;
    EXPECT_EQ(clnt::reason(), k.reason) << k.name;
  }
}

}  // namespace
