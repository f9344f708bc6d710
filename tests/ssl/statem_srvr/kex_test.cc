// The client's ClientKeyExchange on the server, by kind of key exchange:
// the PSK identity and its limits, the framing of each share, SRP values
// out of range, and the PSK that does not outlive a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "include/korvane/bn.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/statem_srvr/kex_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

using Server = qtest::KexServer;

// Feeds hand-made ClientKeyExchange bodies to a TLS 1.2 server and checks how it answers. Each row
// of the table gives a suite, a setup step, a body, and the alert and reason expected; the loop
// builds a fresh server for it, so no state passes between rows. The PSK callback returns 0 for an
// unknown identity and otherwise a fixed 16-byte key. The last test sends an identity of the
// greatest length down the same path and expects success.
unsigned int psk_cb(SSL *, const char *identity, unsigned char *psk, unsigned int max) {
  if (strcmp(identity, "nobody") == 0 || max < 16) return 0;
  memset(psk, 0x5C, 16);
  return 16;
}

// A 16-bit length, high byte first, then that many copies of c: 257 gives 01 01 and 257 letters.
Bytes identity(size_t len, char c = 'i') {
  Bytes b = {static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  b.insert(b.end(), len, static_cast<unsigned char>(c));
  return b;
}

void with_psk_cb(Server &s) { SSL_set_psk_server_callback(s.ssl, psk_cb); }

// With a one-byte N, a one-byte A can reach both refused values: 0 and 0xC5 are each zero modulo
// N.
void with_srp_n(Server &s) {
  BN_free(s.sc->srp_ctx.N);
  s.sc->srp_ctx.N = BN_new();
  BN_set_word(s.sc->srp_ctx.N, 0xC5);
}

struct Row {
  const char *name;
  uint32_t cipher;
  std::function<void(Server &)> setup;
  Bytes body;
  int alert;
  int reason;
};

TEST(ClientKeyExchange, Refusals) {
  const auto none = [](Server &) {};
  const Bytes nobody = {0, 6, 'n', 'o', 'b', 'o', 'd', 'y'};
  Bytes trailing = identity(4);
  // The length still says 4 but five bytes follow it.
  trailing.push_back(0);
  // In the framing rows the length disagrees with the bytes: {3, 4, 1} claims three and has two.
  // Rows about a missing key or callback are framed correctly, as {1, 4} is, so that the failure
  // comes from the server's state.
  const std::vector<Row> rows = {
      {"psk identity of 257 bytes", 0x00A8, with_psk_cb, identity(257), SSL_AD_DECODE_ERROR,
       SSL_R_DATA_LENGTH_TOO_LONG},
      {"psk bytes after the identity", 0x00A8, with_psk_cb, trailing, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"psk identity cut short", 0x00A8, with_psk_cb, {0, 9, 'a'}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"psk without a server callback", 0x00A8, none, identity(4), SSL_AD_INTERNAL_ERROR, SSL_R_PSK_NO_SERVER_CB},
      {"psk identity unknown", 0x00A8, with_psk_cb, nobody, SSL_AD_UNKNOWN_PSK_IDENTITY,
       SSL_R_PSK_IDENTITY_NOT_FOUND},
      {"ecdhe without a share", 0xC02F, none, {}, SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_TMP_ECDH_KEY},
      {"ecdhe share cut short", 0xC02F, none, {3, 4, 1}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"ecdhe without an ephemeral key", 0xC02F, none, {1, 4}, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_ECDH_KEY},
      {"dhe length wrong", 0x009E, none, {0, 3, 1, 2}, SSL_AD_DECODE_ERROR, SSL_R_DH_PUBLIC_VALUE_LENGTH_IS_WRONG},
      {"dhe without an ephemeral key", 0x009E, none, {0, 1, 2}, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY},
      {"rsa without a key", 0x009C, none, {0, 1, 2}, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_RSA_CERTIFICATE},
      {"srp a zero", 0xC01D, with_srp_n, {0, 1, 0}, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS},
      {"srp a equal to n", 0xC01D, with_srp_n, {0, 1, 0xC5}, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS},
      {"srp a length wrong", 0xC01D, with_srp_n, {0, 2, 1}, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRP_A_LENGTH},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(r.cipher);
    ASSERT_NE(s.sc->s3.tmp.new_cipher, nullptr);
    r.setup(s);
    // Leaves only this row's errors for the reason check.
    ERR_clear_error();
    EXPECT_EQ(s.process(r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), r.reason);
    EXPECT_EQ(s.sc->s3.tmp.psk, nullptr);
  }
}

// 256 bytes of identity is the limit, not past it; the PSK then goes into
// the master secret and is kept nowhere.
TEST(ClientKeyExchange, PlainPskAtTheIdentityLimit) {
  Server s(0x00A8);
  with_psk_cb(s);
  ASSERT_EQ(s.process(identity(256)), KRVN_PROCESS_CONTINUE_PROCESSING);
  ASSERT_NE(s.sc->session->psk_identity, nullptr);
  // The identity is kept as a C string, so strlen shows that all 256 bytes are there and
  // terminated.
  EXPECT_EQ(strlen(s.sc->session->psk_identity), 256u);
  EXPECT_EQ(s.sc->s3.tmp.psk, nullptr);
  EXPECT_EQ(s.sc->session->master_key_length, 48u);
}

}  // namespace
