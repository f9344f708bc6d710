// The server's NewSessionTicket: the lifetime it announces, the layout of
// a stateless ticket under the context's own keys and the session it
// opens to with the ticket decryption of the session lookup, the
// application's ticket-key callback declining, the size limit of the
// session encoding, and the fresh session, PSK and nonce of each TLS 1.3
// ticket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/ssl/statem_srvr/kex_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
using MethodFn = const SSL_METHOD *(*)();

constexpr uint64_t kSecond = 1000000000;

const SSL_CIPHER *suite(uint32_t id) { return ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | id); }

// A server in the middle of its handshake, with a session to issue.
struct Server : qtest::Endpoint {
  explicit Server(MethodFn m, uint32_t cipher) : Endpoint(m()) {
    const bool tls13 = krvn::ssl::treat_as_tls13(sc);
    sc->version = tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
    sc->s3.tmp.new_cipher = suite(cipher);
    SSL_SESSION *sess = qtest::session_with_id(sc->version, 0x42);
    EXPECT_NE(sess, nullptr);
    SSL_SESSION_set_cipher(sess, suite(cipher));
    const unsigned char mk[48] = {1, 2, 3, 4, 5};
    SSL_SESSION_set1_master_key(sess, mk, sizeof mk);
    SSL_SESSION_free(sc->session);
    sc->session = sess;
    for (size_t i = 0; i < 32; ++i) sc->resumption_master_secret[i] = static_cast<unsigned char>(0xA0 + i);
  }

  // The message body and the constructor's result.
  int construct(Bytes *body) { return qtest::construct_body(sc, tls_construct_new_session_ticket, body); }
};

uint32_t be(const Bytes &b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
  return v;
}

Bytes encoding(const SSL_SESSION *s) {
  const int n = i2d_SSL_SESSION(s, nullptr);
  Bytes out(static_cast<size_t>(n > 0 ? n : 0));
  unsigned char *p = out.data();
  i2d_SSL_SESSION(s, &p);
  return out;
}

TEST(Prequel, Lifetimes) {
  const struct {
    const char *name;
    MethodFn method;
    uint32_t cipher;
    uint64_t timeout_s;
    int hit;
    uint32_t lifetime;
  } rows[] = {
      {"tls12", tlsv1_2_server_method, 0xC02F, 300, 0, 300},
      {"tls12 resumed", tlsv1_2_server_method, 0xC02F, 300, 1, 0},
      // 2^32 + 10 seconds is not 10 seconds.
      {"tls12 beyond 32 bits", tlsv1_2_server_method, 0xC02F, (uint64_t{1} << 32) + 10, 0, 0xFFFFFFFF},
      {"tls13 eight days", tlsv1_3_server_method, 0x1301, 8 * 86400, 0, 604800},
      {"tls13 a day", tlsv1_3_server_method, 0x1301, 86400, 1, 86400},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(r.method, r.cipher);
    s.sc->session->timeout = r.timeout_s * kSecond;
    s.sc->hit = r.hit;
    BUF_MEM *buf = BUF_MEM_new();
    WPACKET pkt;
    ASSERT_EQ(wpacket_init(&pkt, buf), 1);
    unsigned char nonce[8] = {0, 0, 0, 0, 0, 0, 0, 9};
    ASSERT_EQ(create_ticket_prequel(s.sc, &pkt, 0x01020304, nonce), 1);
    ASSERT_EQ(wpacket_close(&pkt), 1);
    size_t len = 0;
    wpacket_get_total_written(&pkt, &len);
    ASSERT_EQ(wpacket_finish(&pkt), 1);
    const Bytes b(buf->data, buf->data + len);
    BUF_MEM_free(buf);
    EXPECT_EQ(be(b, 0, 4), r.lifetime);
    if (r.cipher == 0x1301) {
      EXPECT_EQ(b, (Bytes{b[0], b[1], b[2], b[3], 1, 2, 3, 4, 8, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0}));
    } else {
      EXPECT_EQ(b.size(), 6u) << "below TLS 1.3 only the lifetime and the empty ticket field";
    }
  }
}

// The ticket is what the session lookup opens: same layout, same session.
TEST(StatelessTicket, OpensToTheSameSession) {
  Server s(tlsv1_2_server_method, 0xC02F);
  Bytes body;
  ASSERT_EQ(s.construct(&body), KRVN_CONSTRUCT_SUCCESS);
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(be(body, 0, 4), 300u);
  const size_t tlen = be(body, 4, 2);
  ASSERT_EQ(body.size(), 6 + tlen);
  const Bytes tick(body.begin() + 6, body.end());
  // key name, IV, whole AES blocks, HMAC-SHA256
  ASSERT_GE(tlen, 16u + 16u + 16u + 32u);
  EXPECT_EQ((tlen - 16 - 16 - 32) % 16, 0u);
  EXPECT_EQ(Bytes(tick.begin(), tick.begin() + 16),
            Bytes(s.sc->session_ctx->ext.tick_key_name, s.sc->session_ctx->ext.tick_key_name + 16));

  SSL_SESSION *opened = nullptr;
  ASSERT_EQ(tls_decrypt_ticket(s.sc, tick.data(), tick.size(), nullptr, 0, &opened), SSL_TICKET_SUCCESS);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(encoding(opened), encoding(s.sc->session));
  SSL_SESSION_free(opened);

  // Each ticket has its own IV.
  Bytes again;
  ASSERT_EQ(s.construct(&again), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_NE(Bytes(again.begin() + 22, again.begin() + 38), Bytes(tick.begin() + 16, tick.begin() + 32));
}

int declining_key_cb(SSL *, unsigned char *, unsigned char *, EVP_CIPHER_CTX *, EVP_MAC_CTX *, int) { return 0; }
int failing_key_cb(SSL *, unsigned char *, unsigned char *, EVP_CIPHER_CTX *, EVP_MAC_CTX *, int) { return -1; }

TEST(StatelessTicket, KeyCallbackDeclines) {
  Server t12(tlsv1_2_server_method, 0xC02F);
  ASSERT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(t12.ctx, declining_key_cb), 1);
  Bytes body;
  ASSERT_EQ(t12.construct(&body), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(body, (Bytes{0, 0, 0, 0, 0, 0})) << "an empty TLS 1.2 ticket, lifetime 0";

  // In TLS 1.3 nothing is sent, but the ticket counts as sent.
  Server t13(tlsv1_3_server_method, 0x1301);
  ASSERT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(t13.ctx, declining_key_cb), 1);
  t13.sc->extra_tickets_expected = 1;
  EXPECT_EQ(t13.construct(&body), KRVN_CONSTRUCT_DONT_SEND);
  EXPECT_EQ(t13.sc->sent_tickets, 1u);
  EXPECT_EQ(t13.sc->next_ticket_nonce, 1u);
  EXPECT_EQ(t13.sc->extra_tickets_expected, 0u);
  EXPECT_EQ(t13.alert(), -1);

  Server bad(tlsv1_2_server_method, 0xC02F);
  ASSERT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(bad.ctx, failing_key_cb), 1);
  EXPECT_EQ(bad.construct(&body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(bad.alert(), SSL_AD_INTERNAL_ERROR);
}

// The 2-byte ticket field must hold key name, IV, padding and MAC too.
TEST(StatelessTicket, SessionTooLargeForATicket) {
  Server s(tlsv1_2_server_method, 0xC02F);
  const std::string big(65300, 'x');
  ASSERT_EQ(SSL_SESSION_set1_ticket_appdata(s.sc->session, big.data(), big.size()), 1);
  Bytes body;
  EXPECT_EQ(s.construct(&body), KRVN_CONSTRUCT_ERROR);
  EXPECT_EQ(s.alert(), SSL_AD_INTERNAL_ERROR);
}

// Each TLS 1.3 ticket is a new session: its own id, age_add and PSK from
// the resumption secret and the ticket's nonce. (The application's
// callback declines to seal them, which leaves the sessions to compare.)
TEST(Tls13Ticket, EachTicketANewSession) {
  Server s(tlsv1_3_server_method, 0x1301);
  ASSERT_EQ(SSL_CTX_set_tlsext_ticket_key_evp_cb(s.ctx, declining_key_cb), 1);
  SSL_SESSION *first_session = s.sc->session;
  SSL_SESSION_up_ref(first_session);
  Bytes body;
  ASSERT_EQ(s.construct(&body), KRVN_CONSTRUCT_DONT_SEND);
  const Bytes id0(s.sc->session->session_id, s.sc->session->session_id + s.sc->session->session_id_length);
  const Bytes psk0(s.sc->session->master_key, s.sc->session->master_key + s.sc->session->master_key_length);
  EXPECT_EQ(s.sc->session, first_session) << "the first ticket of a full handshake takes its session";
  ASSERT_EQ(s.construct(&body), KRVN_CONSTRUCT_DONT_SEND);
  EXPECT_NE(s.sc->session, first_session) << "a later ticket takes a copy";
  const Bytes id1(s.sc->session->session_id, s.sc->session->session_id + s.sc->session->session_id_length);
  const Bytes psk1(s.sc->session->master_key, s.sc->session->master_key + s.sc->session->master_key_length);
  SSL_SESSION_free(first_session);
  EXPECT_EQ(psk0.size(), 32u);
  EXPECT_EQ(psk1.size(), 32u);
  EXPECT_NE(psk0, psk1);
  EXPECT_NE(id0, id1);
  EXPECT_EQ(s.sc->next_ticket_nonce, 2u);
  EXPECT_EQ(s.sc->sent_tickets, 2u);
}

// The whole TLS 1.3 message: lifetime, age_add, the nonce counter in 8
// bytes, the ticket; with early data under anti-replay the ticket is the
// session id, for the cache to strike off once used.
TEST(Tls13Ticket, MessageAndStatefulTicket) {
  Server s(tlsv1_3_server_method, 0x1301);
  s.sc->session->timeout = 7200 * kSecond;
  s.sc->max_early_data = 16384;
  s.sc->options &= ~SSL_OP_NO_ANTI_REPLAY;
  Bytes first;
  ASSERT_EQ(s.construct(&first), KRVN_CONSTRUCT_SUCCESS);
  Bytes second;
  ASSERT_EQ(s.construct(&second), KRVN_CONSTRUCT_SUCCESS);
  for (const Bytes *m : {&first, &second}) {
    ASSERT_GE(m->size(), 4u + 4u + 9u + 2u + 32u);
    EXPECT_EQ(be(*m, 0, 4), 7200u);
    EXPECT_EQ(m->at(8), 8) << "an 8-byte nonce";
    EXPECT_EQ(be(*m, 17, 2), 32u) << "a stateful ticket is the session id";
  }
  EXPECT_EQ(Bytes(first.begin() + 9, first.begin() + 17), Bytes(8, 0));
  EXPECT_EQ(Bytes(second.begin() + 9, second.begin() + 17), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Bytes(second.begin() + 19, second.begin() + 51),
            Bytes(s.sc->session->session_id, s.sc->session->session_id + 32));
  EXPECT_EQ(s.sc->sent_tickets, 2u);

  // Without early data the ticket carries the session itself.
  Server stateless(tlsv1_3_server_method, 0x1301);
  stateless.sc->max_early_data = 0;
  Bytes m;
  ASSERT_EQ(stateless.construct(&m), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_GT(be(m, 17, 2), 16u + 16u + 32u);
}

}  // namespace
