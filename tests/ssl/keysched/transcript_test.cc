// The handshake services of the key schedules: the transcript (messages
// buffered until the suite names its digest, then hashed; the buffer kept
// only on request; its failures) and the key log's lines.
#include "include/korvane/bio.h"
#include "ssl/statem/statem.h"
#include "tests/ssl/keysched/keysched_fixture.h"
#include "tests/support/err_records.h"

namespace {

using qtest::KsConnection;
using qtest::unhex;

long buffered(SSL_CONNECTION *s) {
  char *p = nullptr;
  return s->s3.handshake_buffer == nullptr ? -1 : BIO_get_mem_data(s->s3.handshake_buffer, &p);
}

std::string transcript_hash(SSL_CONNECTION *s) {
  unsigned char h[EVP_MAX_MD_SIZE];
  size_t n = 0;
  if (ssl_handshake_hash(s, h, sizeof h, &n) == 0) return "failed";
  return qtest::hex(h, n);
}

const auto *abc = reinterpret_cast<const unsigned char *>("abc");
// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Transcript, BuffersUntilTheDigestIsKnownThenHashesWhatCameBeforeAndAfter) {
  KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
  c.use_suite("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
  ASSERT_EQ(ssl3_finish_mac(c.get(), abc, 1), 1);
  EXPECT_EQ(buffered(c.get()), 1);

  // Kept: ending the buffering twice makes one digest; later messages go
  // to the digest alone.
  ASSERT_EQ(ssl3_digest_cached_records(c.get(), 1), 1);
  EVP_MD_CTX *first = c->s3.handshake_dgst;
  ASSERT_EQ(ssl3_digest_cached_records(c.get(), 1), 1);
  EXPECT_EQ(c->s3.handshake_dgst, first);
  ASSERT_EQ(ssl3_finish_mac(c.get(), abc + 1, 2), 1);
  EXPECT_EQ(buffered(c.get()), 1);
  EXPECT_EQ(transcript_hash(c.get()), kSha256Abc);
  // The running digest goes on after a hash is taken.
  EXPECT_EQ(transcript_hash(c.get()), kSha256Abc);

  ASSERT_EQ(ssl3_digest_cached_records(c.get(), 0), 1);
  EXPECT_EQ(c->s3.handshake_buffer, nullptr);
  EXPECT_EQ(transcript_hash(c.get()), kSha256Abc);
  ERR_clear_error();
}

TEST(Transcript, RefusesWhatItCannotHashOrBuffer) {
  struct Case {
    const char *name;
    const char *suite;  // null: no pending suite, so no digest
    bool feed;
    int reason;
  };
  const Case cases[] = {
      {"nothing buffered", "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", false, SSL_R_BAD_HANDSHAKE_LENGTH},
      {"no digest named", nullptr, true, SSL_R_NO_SUITABLE_DIGEST_ALGORITHM},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
    if (k.suite != nullptr) c.use_suite(k.suite);
    ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
    if (k.feed) {
      ASSERT_EQ(ssl3_finish_mac(c.get(), abc, 3), 1);
    }
    ERR_clear_error();
    EXPECT_EQ(ssl3_digest_cached_records(c.get(), 0), 0);
    EXPECT_EQ(qtest::take_last_reason(), k.reason);
    EXPECT_EQ(krvn_statem_in_error(c.get()), 1);
  }
  // An empty message is no message.
  KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
  ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
  EXPECT_EQ(ssl3_finish_mac(c.get(), abc, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

TEST(KeyLog, LinesCarryTheClientRandomOrTheEncryptedPremastersPrefix) {
  KsConnection c(tlsv1_2_server_method(), TLS1_2_VERSION);
  qtest::Bytes random(32);
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<unsigned char>(0xF0 + i);
  c.set_randoms(random, {});
  const unsigned char secret[] = {0xAB, 0x01};
  const unsigned char epms[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // No callback: nothing to do, and no failure.
  EXPECT_EQ(ssl_log_secret(c.get(), "LABEL", secret, sizeof secret), 1);
  EXPECT_TRUE(qtest::keylog_lines().empty());

  c.log_keys();
  EXPECT_EQ(ssl_log_secret(c.get(), "LABEL", secret, sizeof secret), 1);
  EXPECT_EQ(ssl_log_rsa_client_key_exchange(c.get(), epms, sizeof epms, secret, sizeof secret), 1);
  const std::vector<std::string> expected = {"LABEL " + qtest::hex(random.data(), 32) + " ab01",
                                             "RSA 0102030405060708 ab01"};
  EXPECT_EQ(qtest::keylog_lines(), expected);
  ERR_clear_error();
  EXPECT_EQ(ssl_log_rsa_client_key_exchange(c.get(), epms, 7, secret, sizeof secret), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(qtest::keylog_lines().size(), 2u);
}

}  // namespace
