// Tickets Nettle seals in the test under the keys the context made itself,
// read back through the ticket-key control: opened here, and a fresh
// session resumed from one through the server's previous-session step.
#include <gtest/gtest.h>

#include "include/internal/ssl_ctrl.h"
#include "tests/ssl/sess/sess_der.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/ssl/sess/ticket_seal.h"

namespace {

using qtest::Bytes;

// The 80-byte block is split as 16 bytes of key name, 32 of HMAC key and 32 of AES key, the order
// TicketKeys declares them in.
qtest::TicketKeys context_keys(SSL_CTX *ctx) {
  Bytes block(80);
  EXPECT_EQ(SSL_CTX_control(ctx, krvn::ssl::ctrl::GET_TLSEXT_TICKET_KEYS, 80, block.data()), 1);
  return {Bytes(block.begin(), block.begin() + 16), Bytes(block.begin() + 16, block.begin() + 48),
          Bytes(block.begin() + 48, block.end())};
}

// The padding is worked out from the session's size: a 100-byte session leaves 4 over a block and
// gets 12 bytes of value 12.
Bytes seal(SSL_CTX *ctx, const Bytes &session) {
  return qtest::seal_ticket(context_keys(ctx), Bytes(16, 0x6B), session, qtest::pkcs7_padding(session.size()));
}

TEST(TicketNettle, ContextKeysOpenNettleTickets) {
  for (const SSL_METHOD *(*method)() : {tlsv1_2_server_method, tlsv1_3_server_method}) {
    qtest::Endpoint e(method());
    const Bytes plain = qtest::session_der("every field");
    Bytes t = seal(e.ctx, plain);
    SSL_SESSION *sess = nullptr;
    // The same plaintext asks for renewal in TLS 1.3 but not in TLS 1.2.
    const int want = method == tlsv1_3_server_method ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_SUCCESS;
    EXPECT_EQ(tls_decrypt_ticket(e.sc, t.data(), t.size(), nullptr, 0, &sess), want);
    ASSERT_NE(sess, nullptr);
    EXPECT_EQ(qtest::encode_session(sess), plain);
    SSL_SESSION_free(sess);
    // Cleared so the null check after the failed decrypt cannot see the freed pointer.
    sess = nullptr;
    // The last byte belongs to the HMAC tag, so the MAC check has to reject the ticket.
    t.at(t.size() - 1) ^= 1;
    EXPECT_EQ(tls_decrypt_ticket(e.sc, t.data(), t.size(), nullptr, 0, &sess), SSL_TICKET_NO_DECRYPT);
    EXPECT_EQ(sess, nullptr);
  }
}

TEST(TicketNettle, FreshTicketResumes) {
  qtest::Endpoint e(tlsv1_2_server_method());
  SSL_SESSION *s = qtest::decode_session(qtest::session_der("the fields always written"));
  ASSERT_NE(s, nullptr);
  // The decoded session carries a fixed old start time; without a new one it would count as
  // expired and not resume.
  SSL_SESSION_set_time_ex(s, time(nullptr));
  SSL_SESSION_set_timeout(s, 3600);
  const Bytes t = seal(e.ctx, qtest::encode_session(s));
  SSL_SESSION_free(s);

  RAW_EXTENSION exts[29] = {};
  packet_buf_init(&exts[TLSEXT_IDX_session_ticket].data, t.data(), t.size());
  exts[TLSEXT_IDX_session_ticket].present = 1;
  CLIENTHELLO_MSG hello{};
  hello.session_id_len = 32;
  // A byte the session's own id does not start with, so the echoed id can be told from the
  // ticket's.
  memset(hello.session_id, 0x77, 32);
  hello.pre_proc_exts = exts;
  hello.pre_proc_exts_len = 29;
  e.sc->s3.flags &= ~TLS1_FLAGS_RECEIVED_EXTMS;
  ASSERT_EQ(ssl_get_prev_session(e.sc, &hello), 1);
  ASSERT_NE(e.sc->session, nullptr);
  EXPECT_EQ(e.sc->session->session_id[0], 0x77) << "the id the client sent is echoed";
  EXPECT_EQ(e.sc->ticket_expected, 0);
  EXPECT_EQ(e.ctx->stats.sess_hit, 1);
  EXPECT_EQ(e.ctx->stats.sess_miss, 0) << "a ticket is no cache lookup";
}

}  // namespace
