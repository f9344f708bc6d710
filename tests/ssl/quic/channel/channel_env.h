// An engine on a test clock with one port and its channels, over the
// contexts and P-256 certificate of the whole-handshake tests. Client
// channels get a TLS connection offering ALPN "h3"; every connection is
// freed before its channel, as the connection object does.
#ifndef QUORIX_TESTS_SSL_QUIC_CHANNEL_CHANNEL_ENV_H
#define QUORIX_TESTS_SSL_QUIC_CHANNEL_CHANNEL_ENV_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "ssl/quic/quic_channel_local.h"
#include "ssl/quic/quic_txp_local.h"
#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/ssl/quic/channel/standins.h"
#include "tests/support/err_records.h"

namespace qtest::chan {

struct ChannelEnv {
  hs::Contexts ctx{hs::kEcCert, hs::kEcKey};
  KRVN_TIME now = 1000000000;
  QUIC_ENGINE *eng = nullptr;
  QUIC_PORT *port = nullptr;
  struct Owned {
    SSL *tls;
    QUIC_CHANNEL *ch;
  };
  std::vector<Owned> owned;

  static KRVN_TIME clock(void *arg) { return static_cast<ChannelEnv *>(arg)->now; }

  // The port's context: the client's, or the server's for incoming
  // channels it makes itself.
  explicit ChannelEnv(bool multi_conn = false, bool server_ctx = false) {
    steps() = StepCounts{};
    QUIC_ENGINE_ARGS ea{};
    ea.now_cb = clock;
    ea.now_cb_arg = this;
    eng = krvn_quic_engine_new(&ea);
    EXPECT_NE(eng, nullptr);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = server_ctx ? ctx.server.get() : ctx.client.get();
    pa.flags = multi_conn ? KRVN_QUIC_PORT_FLAG_MULTI_CONN : 0;
    port = krvn_quic_engine_create_port(eng, &pa);
    EXPECT_NE(port, nullptr);
  }
  ~ChannelEnv() {
    for (Owned &o : owned) SSL_free(o.tls);
    for (Owned &o : owned) krvn_quic_channel_free(o.ch);
    krvn_quic_port_free(port);
    krvn_quic_engine_free(eng);
  }

  QUIC_CHANNEL *client() {
    SSL *s = SSL_new(ctx.client.get());
    static const unsigned char h3[] = {2, 'h', '3'};
    EXPECT_EQ(SSL_set_alpn_protos(s, h3, sizeof h3), 0);
    QUIC_CHANNEL *ch = krvn_quic_port_create_outgoing(port, s);
    EXPECT_NE(ch, nullptr);
    owned.push_back({s, ch});
    return ch;
  }
  // A client that has run its start: active, its ClientHello queued.
  QUIC_CHANNEL *started_client() {
    QUIC_CHANNEL *ch = client();
    EXPECT_EQ(krvn_quic_channel_start(ch), 1);
    return ch;
  }
  QUIC_TX_PACKETISER *txp(QUIC_CHANNEL *ch) { return ch->txp; }
};

// The reason a channel terminated with, and its code.
inline std::string reason_of(const QUIC_CHANNEL *ch) {
  const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch);
  return c == nullptr ? "(not terminated)" : std::string(c->reason != nullptr ? c->reason : "", c->reason_len);
}
inline uint64_t code_of(const QUIC_CHANNEL *ch) {
  const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch);
  return c == nullptr ? ~uint64_t{0} : c->error_code;
}

// The text of the error a channel kept when it failed (a raise moves the
// queue into the channel), put back on the queue and taken off again.
inline std::string kept_text(QUIC_CHANNEL *ch) {
  krvn_quic_channel_restore_err_state(ch);
  const auto errs = drain_errors();
  return errs.size() == 1 ? errs[0].data : std::to_string(errs.size()) + " errors";
}

}  // namespace qtest::chan

#endif
