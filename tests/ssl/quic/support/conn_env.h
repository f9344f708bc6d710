// A QUIC client connection object, made by SSL_new on a context of the
// QUIC client method, whose network BIOs are one end of a memory datagram
// pair; on the other end a server port and channel in the same process.
// Both run on one settable test clock (the client's through its time
// source override), and run() ticks both sides until a condition holds,
// moving the clock to the nearer deadline whenever no datagram is on the
// way.
#ifndef QUORIX_TESTS_SSL_QUIC_SUPPORT_CONN_ENV_H
#define QUORIX_TESTS_SSL_QUIC_SUPPORT_CONN_ENV_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "include/korvane/bio.h"
#include "include/korvane/ssl.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/ssl/handshake/stepped_pair.h"

namespace qtest::quic {

struct ConnEnv {
  // The server's context, as the handshake tests make it; the client's
  // is the QUIC method's, trusting the server's certificate.
  hs::Contexts ctx{hs::kEcCert, hs::kEcKey};
  hs::CtxPtr client_ctx{SSL_CTX_new(KRVN_QUIC_client_method())};
  KRVN_TIME now = 1000000000;
  SSL *client = nullptr;
  BIO *client_net = nullptr;  // the client's end, owned by the client
  BIO *server_net = nullptr;  // the server port's end, owned here
  QUIC_ENGINE *server_eng = nullptr;
  QUIC_PORT *server_port = nullptr;
  QUIC_CHANNEL *server_ch = nullptr;

  static KRVN_TIME clock(void *arg) { return static_cast<ConnEnv *>(arg)->now; }
  static int select_h3(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
                       unsigned int inlen, void *) {
    for (unsigned int i = 0; i + 3 <= inlen; i += 1u + in[i])
      if (in[i] == 2 && in[i + 1] == 'h' && in[i + 2] == '3') {
        *out = in + i + 1;
        *outlen = 2;
        return SSL_TLSEXT_ERR_OK;
      }
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  }

  // With wire false the client gets no BIOs (the test sets its own).
  explicit ConnEnv(bool wire = true) {
    SSL_CTX *cc = client_ctx.get();
    EXPECT_NE(cc, nullptr);
    EXPECT_TRUE(hs::trust(cc, hs::kEcCert)) << hs::drain_errors();
    SSL_CTX_set_verify(cc, SSL_VERIFY_PEER, nullptr);
    static const unsigned char h3[] = {2, 'h', '3'};
    EXPECT_EQ(SSL_CTX_set_alpn_protos(cc, h3, sizeof h3), 0);
    SSL_CTX_set_alpn_select_cb(ctx.server.get(), select_h3, nullptr);

    client = SSL_new(cc);
    EXPECT_NE(client, nullptr) << hs::drain_errors();
    if (client == nullptr) return;
    EXPECT_EQ(krvn_quic_conn_set_override_now_cb(client, clock, this), 1);

    QUIC_ENGINE_ARGS ea{};
    ea.now_cb = clock;
    ea.now_cb_arg = this;
    server_eng = krvn_quic_engine_new(&ea);
    EXPECT_NE(server_eng, nullptr);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = ctx.server.get();
    pa.flags = KRVN_QUIC_PORT_FLAG_MULTI_CONN;
    server_port = krvn_quic_engine_create_port(server_eng, &pa);
    EXPECT_NE(server_port, nullptr);
    server_ch = krvn_quic_port_create_incoming(server_port, nullptr);
    EXPECT_NE(server_ch, nullptr);

    EXPECT_EQ(BIO_new_bio_dgram_pair(&client_net, 0, &server_net, 0), 1);
    EXPECT_EQ(krvn_quic_port_set_net_rbio(server_port, server_net), 1);
    EXPECT_EQ(krvn_quic_port_set_net_wbio(server_port, server_net), 1);
    if (wire) {
      SSL_set_bio(client, client_net, client_net);
    } else {
      BIO_free(client_net);
    }
    client_net = nullptr;
  }
  ~ConnEnv() {
    SSL_free(client);
    krvn_quic_channel_free(server_ch);
    krvn_quic_port_free(server_port);
    krvn_quic_engine_free(server_eng);
    BIO_free(server_net);
  }
  ConnEnv(const ConnEnv &) = delete;
  ConnEnv &operator=(const ConnEnv &) = delete;

  QUIC_CONNECTION *qc() const { return reinterpret_cast<QUIC_CONNECTION *>(client); }
  QUIC_CHANNEL *client_ch() const { return qc()->ch; }

  // One tick of each side; the nearer of their deadlines.
  KRVN_TIME tick() {
    SSL_handle_events(client);
    const KRVN_TIME dc = krvn_quic_reactor_get_tick_deadline(krvn_quic_engine_get0_reactor(qc()->engine));
    QUIC_TICK_RESULT res{};
    krvn_quic_port_subtick(server_port, &res, 0);
    return dc < res.tick_deadline ? dc : res.tick_deadline;
  }

  bool in_flight() const {
    BIO *client_bio = SSL_get_rbio(client);
    return BIO_ctrl_pending(server_net) > 0 || (client_bio != nullptr && BIO_ctrl_pending(client_bio) > 0);
  }

  // Ticks both sides until done() holds or the rounds run out; when no
  // datagram is on the way the clock moves to the nearer deadline.
  template <typename Done>
  bool run(Done done, int max_rounds = 4000) {
    for (int round = 0; round < max_rounds; ++round) {
      if (done()) return true;
      const KRVN_TIME next = tick();
      if (in_flight()) continue;
      if (krvn_time_is_infinite(next)) return done();
      if (next > now) now = next;
    }
    return done();
  }

  // The client's handshake run to its end; true when it completed.
  bool handshake() {
    return run([&] { return SSL_do_handshake(client) == 1 && krvn_quic_channel_is_active(server_ch); });
  }

  // Each side's channel state and cause, and the errors kept, for a failure.
  std::string describe() {
    std::string out;
    for (QUIC_CHANNEL *ch : {client_ch(), server_ch}) {
      out += ch == server_ch ? "; server: state " : "client: state ";
      out += std::to_string(ch->state);
      if (const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch)) {
        out += " code " + std::to_string(c->error_code) + " \"";
        if (c->reason != nullptr) out.append(c->reason, c->reason_len);
        out += "\"";
      }
    }
    return out + " " + hs::drain_errors();
  }
};

}  // namespace qtest::quic

#endif
