// Which decrypted packets a client channel takes: its state, the server's
// address and source ID, versions, Version Negotiation, header bits and
// tokens; a silent client leaves its receiver alone; closing answers each
// burst once, draining sends nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/quic/quic_txp_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel_rxtx/pair_env.h"
#include "tests/ssl/quic/rstream/rx_packets.h"

namespace qtest::rxtx {
namespace {

using Bytes = std::vector<unsigned char>;

class QuicChannelRx : public RuntimeTest {};

const QUIC_CONN_ID kServerId{5, {1, 2, 3, 4, 5}}, kOtherId{5, {9, 9, 9, 9, 9}};

// One packet handed to a started client as its receive step would: its
// payload a PING unless given, its header set by the row.
struct Feeder {
  RxPackets pk;
  BIO_ADDR peer{};
  bool processed(QUIC_CHANNEL *ch, uint32_t type, uint32_t version = 1, const QUIC_CONN_ID &scid = kServerId,
                 const Bytes &payload = {0x01}, const BIO_ADDR *from = nullptr, unsigned reserved = 0,
                 bool token = false) {
    Bytes padded = payload;
    padded.resize(payload.size() + 24, 0);
    KRVN_QRX_PKT *pkt = pk.open(padded);
    pkt->hdr->len = static_cast<uint32_t>(payload.size());
    pkt->hdr->set_type(type);
    pkt->hdr->version = version;
    pkt->hdr->src_conn_id = scid;
    pkt->hdr->set_reserved(reserved);
    static const unsigned char kToken[] = {7};
    if (token) {
      pkt->hdr->token = kToken;
      pkt->hdr->token_len = 1;
    }
    pkt->peer = from;
    ch->txp->want_ack = 0;
    ch->qrx_pkt = pkt;
    ch_rx_handle_packet(ch, QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY);
    ch->qrx_pkt = nullptr;
    krvn_qrx_pkt_release(pkt);
    return ch->txp->want_ack != 0;
  }
};

BIO_ADDR ipv4(unsigned char last, unsigned short port) {
  BIO_ADDR a{};
  const unsigned char ip[4] = {10, 0, 0, last};
  EXPECT_EQ(BIO_ADDR_rawmake(&a, BSD_AF_INET, ip, 4, port), 1);
  return a;
}

TEST_F(QuicChannelRx, VersionNegotiation) {
  const struct {
    const char *name;
    Bytes versions;
    bool refused;
  } rows[] = {
      {"version 1 listed", {0, 0, 0, 2, 0, 0, 0, 1}, false},
      {"only others", {0, 0, 0, 2, 0xff, 0, 0, 0x1d}, true},
      {"empty", {}, true},
      {"a piece short of 4 bytes", {0, 0, 0, 2, 0}, true},
      {"version 1 before a short piece", {0, 0, 0, 1, 0}, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    Feeder f;
    f.processed(env.cli.ch, KRVN_QUIC_PKT_TYPE_VERSION_NEG, 0, kServerId, r.versions);
    if (r.refused) {
      // At once, without a closing period.
      EXPECT_TRUE(krvn_quic_channel_is_terminated(env.cli.ch));
      const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(env.cli.ch);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->error_code, KRVN_QUIC_ERR_CONNECTION_REFUSED);
      EXPECT_EQ(std::string(c->reason, c->reason_len), "version negotiation failure");
    } else {
      EXPECT_TRUE(krvn_quic_channel_is_active(env.cli.ch));
    }
  }
  // After any packet was processed it is ignored.
  PairEnv env("TLS_AES_128_GCM_SHA256");
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  Feeder f;
  EXPECT_TRUE(f.processed(env.cli.ch, KRVN_QUIC_PKT_TYPE_INITIAL));
  f.processed(env.cli.ch, KRVN_QUIC_PKT_TYPE_VERSION_NEG, 0, kServerId, {0, 0, 0, 2});
  EXPECT_TRUE(krvn_quic_channel_is_active(env.cli.ch));
}

TEST_F(QuicChannelRx, ClientTakesOnlyItsServersPackets) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  QUIC_CHANNEL *ch = env.cli.ch;
  const BIO_ADDR server = ipv4(1, 443), other_host = ipv4(2, 443), other_port = ipv4(1, 444);
  ASSERT_EQ(krvn_quic_channel_start(ch), 1);
  // The memory pair has no addresses to send to: the peer is given only
  // once the first flight is out.
  ch->cur_peer_addr = server;
  Feeder f;
  // The first encrypted packet names the server's ID.
  EXPECT_TRUE(f.processed(ch, KRVN_QUIC_PKT_TYPE_INITIAL, 1, kServerId, {0x01}, &server));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->init_scid, &kServerId));
  EXPECT_TRUE(krvn_quic_conn_id_eq(&ch->txp->args.cur_dcid, &kServerId));
  const struct {
    const char *name;
    uint32_t type, version;
    const QUIC_CONN_ID &scid;
    const BIO_ADDR *from;
    bool taken;
  } rows[] = {
      {"Handshake from the server", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, kServerId, &server, true},
      {"no address given", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, kServerId, nullptr, true},
      {"another host", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, kServerId, &other_host, false},
      {"another port", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, kServerId, &other_port, false},
      {"Handshake with another source ID", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, kOtherId, &server, false},
      {"1-RTT carries no source ID", KRVN_QUIC_PKT_TYPE_1RTT, 0, kOtherId, &server, true},
      {"version 2", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 2, kServerId, &server, false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(f.processed(ch, r.type, r.version, r.scid, {0x01}, r.from), r.taken);
  }
  EXPECT_TRUE(krvn_quic_channel_is_active(ch));
}

TEST_F(QuicChannelRx, HeaderFaults) {
  const struct {
    const char *name;
    uint32_t type;
    unsigned reserved;
    bool token;
    const char *reason;
  } rows[] = {
      {"reserved bits", KRVN_QUIC_PKT_TYPE_HANDSHAKE, 1, false, "packet header reserved bits"},
      {"token in a server's Initial", KRVN_QUIC_PKT_TYPE_INITIAL, 0, true, "client received initial token"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    Feeder f;
    EXPECT_FALSE(f.processed(env.cli.ch, r.type, 1, kServerId, {0x01}, nullptr, r.reserved, r.token));
    const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(env.cli.ch);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->error_code, KRVN_QUIC_ERR_PROTOCOL_VIOLATION);
    EXPECT_EQ(std::string(c->reason, c->reason_len), r.reason);
  }
}

TEST_F(QuicChannelRx, SilentClientLeavesItsReceiverAlone) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  QUIC_CHANNEL *ch = env.cli.ch;
  // Keys to open an Initial with, as a start would give; nothing sent.
  ASSERT_EQ(krvn_quic_provide_initial_secret(nullptr, nullptr, &ch->init_dcid, 0, &ch->qrx->sink, &ch->qtx->sink), 1);
  // An Initial for the client (its ID is empty) that will not open.
  Bytes d = {0xc3, 0, 0, 0, 1, 0, 0, 0, 0x40, 30};
  d.resize(d.size() + 30, 0x55);
  ASSERT_EQ(BIO_write(env.cli.wire, d.data(), static_cast<int>(d.size())), static_cast<int>(d.size()));
  env.cli.port->flags |= KRVN_QUIC_PORT_HAVE_SENT_ANY_PKT;  // the port reads
  env.tick(env.cli);
  EXPECT_EQ(krvn_qrx_unprocessed_read_pending(ch->qrx), 1);
  ch->have_sent_any_pkt = 1;
  ch_rx(ch, QUIC_CHANNEL_TICK_FLAG_CHANNEL_ONLY);
  EXPECT_EQ(krvn_qrx_unprocessed_read_pending(ch->qrx), 0);
  EXPECT_EQ(krvn_qrx_get_cur_forged_pkt_count(ch->qrx), 1u);
}

// The datagrams waiting at a side's wire, taken off it.
int waiting(PairEnv::Side &s) {
  static unsigned char buf[65536];
  int n = 0;
  while (BIO_read(s.wire, buf, sizeof buf) > 0) ++n;
  return n;
}

TEST_F(QuicChannelRx, ClosingAnswersEachBurstOnceAndDrainingIsSilent) {
  PairEnv env("TLS_AES_128_GCM_SHA256");
  ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
  ASSERT_TRUE(env.run([&] { return env.both_active(); }));
  krvn_quic_channel_local_close(env.cli.ch, 7, nullptr);
  env.tick(env.cli);
  EXPECT_GE(waiting(env.cli), 1);  // the CONNECTION_CLOSE
  env.tick(env.cli);
  EXPECT_EQ(waiting(env.cli), 0);
  // A burst from the server: one more pass.
  for (int i = 0; i < 3; ++i) {
    krvn_quic_channel_ping(env.srv.ch);
    env.tick(env.srv);
  }
  EXPECT_GE(env.carry(env.srv, env.cli), 1);
  env.tick(env.cli);
  // The answer reaches the server, which drains.
  EXPECT_GE(env.carry(env.cli, env.srv), 1);
  env.tick(env.cli);
  EXPECT_EQ(waiting(env.cli), 0);
  EXPECT_TRUE(krvn_quic_channel_is_closing(env.cli.ch));
  env.tick(env.srv);
  EXPECT_EQ(env.srv.ch->state, static_cast<unsigned>(QUIC_CHANNEL_STATE_TERMINATING_DRAINING));
  EXPECT_EQ(env.srv.ch->terminate_cause.error_code, 7u);
  waiting(env.srv);
  krvn_quic_channel_ping(env.srv.ch);
  env.tick(env.srv);
  EXPECT_EQ(waiting(env.srv), 0);
}

}  // namespace
}  // namespace qtest::rxtx
