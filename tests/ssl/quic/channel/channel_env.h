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
#include "tests/ssl/quic/txp/txp_fixture.h"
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

// What a channel sent, as its server reads it: the datagrams its QTX
// holds, opened with the server's Initial keys for a destination ID.
struct SentInitial {
  size_t datagram_len = 0;
  QUIC_CONN_ID dcid{};
  std::vector<unsigned char> token, crypto;  // CRYPTO bytes from offset 0
  uint64_t pn = 0;
  int packets = 0;
};
inline std::vector<SentInitial> sent_initials(QUIC_CHANNEL *ch, const QUIC_CONN_ID &keys_dcid) {
  std::vector<SentInitial> out;
  QUIC_DEMUX *demux = krvn_quic_demux_new(nullptr, 0, nullptr, nullptr);
  KRVN_QRX_ARGS qa{};
  qa.demux = demux;
  qa.max_deferred = 4;
  KRVN_QRX *qrx = krvn_qrx_new(&qa);
  EXPECT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &keys_dcid, 1, &qrx->sink, nullptr), 1);
  krvn_quic_demux_set_default_handler(
      demux, [](QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *) { krvn_qrx_inject_urxe(static_cast<KRVN_QRX *>(arg), e); },
      qrx);
  BIO_MSG m{};
  while (krvn_qtx_pop_net(ch->qtx, &m)) {
    SentInitial s;
    s.datagram_len = m.data_len;
    EXPECT_EQ(krvn_quic_demux_inject(demux, static_cast<unsigned char *>(m.data), m.data_len, nullptr, nullptr), 1);
    KRVN_QRX_PKT *pkt = nullptr;
    while (krvn_qrx_read_pkt(qrx, &pkt)) {
      s.packets++;
      EXPECT_EQ(pkt->hdr->type(), static_cast<unsigned>(KRVN_QUIC_PKT_TYPE_INITIAL));
      s.dcid = pkt->hdr->dst_conn_id;
      s.pn = pkt->pn;
      if (pkt->hdr->token != nullptr) s.token.assign(pkt->hdr->token, pkt->hdr->token + pkt->hdr->token_len);
      for (const txp_test::Frame &f : txp_test::decode_frames(pkt->hdr->data, pkt->hdr->len))
        if (f.type == KRVN_QUIC_FRAME_TYPE_CRYPTO && f.offset == s.crypto.size())
          s.crypto.insert(s.crypto.end(), f.data.begin(), f.data.end());
      krvn_qrx_pkt_release(pkt);
    }
    out.push_back(s);
  }
  krvn_qrx_free(qrx);
  krvn_quic_demux_free(demux);
  return out;
}

// The channel's packetiser builds what it may send now.
inline QUIC_TXP_STATUS generate(QUIC_CHANNEL *ch) {
  QUIC_TXP_STATUS st{};
  EXPECT_EQ(krvn_quic_tx_packetiser_generate(ch->txp, &st), 1);
  return st;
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
