// A client channel and a server channel, each on its own engine and port
// over a memory datagram pair, on one test clock. The test carries the
// datagrams between the two pairs itself, so it can drop some.
#ifndef QUORIX_TESTS_SSL_QUIC_CHANNEL_RXTX_PAIR_ENV_H
#define QUORIX_TESTS_SSL_QUIC_CHANNEL_RXTX_PAIR_ENV_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "include/korvane/bio.h"
#include "ssl/quic/quic_channel_local.h"
#include "tests/ssl/handshake/stepped_pair.h"

namespace qtest::rxtx {

struct PairEnv {
  struct Side {
    QUIC_ENGINE *eng = nullptr;
    QUIC_PORT *port = nullptr;
    QUIC_CHANNEL *ch = nullptr;
    BIO *net = nullptr;   // the port's end
    BIO *wire = nullptr;  // the test's end
  };
  hs::Contexts ctx{hs::kEcCert, hs::kEcKey};
  KRVN_TIME now = 1000000000;
  Side cli, srv;
  SSL *cli_tls = nullptr;
  // Drop a datagram when this says so (null: none dropped).
  bool (*drop)(PairEnv *env) = nullptr;
  uint32_t rng = 12345;
  int carried = 0, dropped = 0;
  int sent_by_client = 0, sent_by_server = 0;
  bool from_client = false;  // the direction carry() is working on

  static KRVN_TIME clock(void *arg) { return static_cast<PairEnv *>(arg)->now; }
  static int select_h3(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
                       unsigned int inlen, void *) {
    for (unsigned int i = 0; i + 1 <= inlen; i += 1u + in[i])
      if (in[i] == 2 && i + 3 <= inlen && in[i + 1] == 'h' && in[i + 2] == '3') {
        *out = in + i + 1;
        *outlen = 2;
        return SSL_TLSEXT_ERR_OK;
      }
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  }

  void make_side(Side &s, bool server) {
    QUIC_ENGINE_ARGS ea{};
    ea.now_cb = clock;
    ea.now_cb_arg = this;
    s.eng = krvn_quic_engine_new(&ea);
    ASSERT_NE(s.eng, nullptr);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = server ? ctx.server.get() : ctx.client.get();
    pa.flags = server ? KRVN_QUIC_PORT_FLAG_MULTI_CONN : 0;
    s.port = krvn_quic_engine_create_port(s.eng, &pa);
    ASSERT_NE(s.port, nullptr);
    if (server) {
      s.ch = krvn_quic_port_create_incoming(s.port, nullptr);
    } else {
      cli_tls = SSL_new(ctx.client.get());
      static const unsigned char h3[] = {2, 'h', '3'};
      EXPECT_EQ(SSL_set_alpn_protos(cli_tls, h3, sizeof h3), 0);
      s.ch = krvn_quic_port_create_outgoing(s.port, cli_tls);
    }
    ASSERT_NE(s.ch, nullptr);
    // The channel first: the port hands its write BIO to the channels it has.
    ASSERT_EQ(BIO_new_bio_dgram_pair(&s.net, 0, &s.wire, 0), 1);
    ASSERT_EQ(krvn_quic_port_set_net_rbio(s.port, s.net), 1);
    ASSERT_EQ(krvn_quic_port_set_net_wbio(s.port, s.net), 1);
  }

  explicit PairEnv(const char *suite) {
    SSL_CTX_set_alpn_select_cb(ctx.server.get(), select_h3, nullptr);
    EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.client.get(), suite), 1);
    make_side(cli, false);
    make_side(srv, true);
  }
  ~PairEnv() {
    SSL_free(cli_tls);
    for (Side *s : {&cli, &srv}) {
      krvn_quic_channel_free(s->ch);
      krvn_quic_port_free(s->port);
      krvn_quic_engine_free(s->eng);
      BIO_free(s->net);
      BIO_free(s->wire);
    }
  }

  // A fixed-seed draw of one in ten.
  static bool drop_one_in_ten(PairEnv *env) {
    env->rng = env->rng * 1103515245u + 12345u;
    return (env->rng >> 16) % 10 == 0;
  }

  static bool drop_first_of_client(PairEnv *env) { return env->from_client && env->sent_by_client++ == 0; }
  static bool drop_first_of_server(PairEnv *env) { return !env->from_client && env->sent_by_server++ == 0; }

  // Every datagram waiting at from's wire goes to to's wire, or is dropped;
  // the count carried.
  int carry(Side &from, Side &to) {
    int n = 0;
    from_client = &from == &cli;
    unsigned char buf[65536];
    for (;;) {
      const int len = BIO_read(from.wire, buf, sizeof buf);
      if (len <= 0) break;
      ++n;
      if (drop != nullptr && drop(this)) {
        ++dropped;
        continue;
      }
      EXPECT_EQ(BIO_write(to.wire, buf, len), len);
      ++carried;
    }
    return n;
  }

  KRVN_TIME tick(Side &s) {
    QUIC_TICK_RESULT res{};
    krvn_quic_port_subtick(s.port, &res, 0);
    return res.tick_deadline;
  }

  // Ticks both sides and carries their datagrams until done says so or
  // the rounds run out; when nothing moves, the clock goes to the nearer
  // deadline.
  template <typename Done>
  bool run(Done done, int max_rounds = 400) {
    for (int round = 0; round < max_rounds; ++round) {
      if (done()) return true;
      const KRVN_TIME dc = tick(cli);
      const int moved_c = carry(cli, srv);
      const KRVN_TIME ds = tick(srv);
      const int moved_s = carry(srv, cli);
      if (moved_c + moved_s == 0) {
        const KRVN_TIME next = dc < ds ? dc : ds;
        if (krvn_time_is_infinite(next)) return done();
        if (next > now) now = next;
      }
    }
    return done();
  }

  // Each side's state and cause, and the errors it kept, for a failure.
  std::string describe() {
    std::string out;
    for (Side *s : {&cli, &srv}) {
      out += s == &cli ? "client: state " : "; server: state ";
      out += std::to_string(s->ch->state);
      if (const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(s->ch)) {
        out += " code " + std::to_string(c->error_code) + " \"";
        if (c->reason != nullptr) out.append(c->reason, c->reason_len);
        out += "\"";
      }
      krvn_quic_channel_restore_err_state(s->ch);
      out += " " + hs::drain_errors();
    }
    return out;
  }

  bool both_active() const {
    return krvn_quic_channel_is_active(cli.ch) && krvn_quic_channel_is_active(srv.ch) &&
           cli.ch->handshake_confirmed && srv.ch->handshake_confirmed;
  }
};

}  // namespace qtest::rxtx

#endif
