// Stream data between a client channel and a server channel over memory
// datagram pairs: the client writes a known pattern on each stream with
// FIN, the server reads it in order and echoes it back, also through
// loss and a small stream window; and each side's reset and stop
// reaching the other's stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/channel_rxtx/pair_env.h"

namespace qtest::rxtx {
namespace {

class QuicChannelTransfer : public RuntimeTest {};

constexpr size_t kTotal = size_t{1} << 20;

unsigned char pattern(uint64_t stream_id, uint64_t i) {
  return static_cast<unsigned char>(i * 7 + stream_id * 13 + (i >> 9));
}

// One end of one stream as the application sees it.
struct End {
  QUIC_STREAM *qs = nullptr;
  uint64_t written = 0, read = 0;
  bool fin_sent = false, fin_read = false, bad = false;
  std::vector<unsigned char> echo;  // read but not yet written back (server)
};

// Data taken by the application, and the stream told of it.
void retire(QUIC_CHANNEL *ch, QUIC_STREAM *qs, size_t n, int fin) {
  EXPECT_EQ(krvn_quic_recv_fc_on_retire(&qs->rxfc, n, ch->statm.smoothed_rtt), 1);
  if (fin) krvn_quic_stream_map_notify_totally_read(&ch->qsm, qs);
  krvn_quic_stream_map_update_state(&ch->qsm, qs);
}

// Reads what waits on e's stream into out (or checks it against the
// pattern when out is null).
void read_some(QUIC_CHANNEL *ch, End &e, std::vector<unsigned char> *out, size_t room) {
  if (e.fin_read || e.qs->rstream == nullptr) return;
  unsigned char buf[8192];
  size_t want = room < sizeof buf ? room : sizeof buf;
  if (want == 0) return;
  size_t got = 0;
  int fin = 0;
  ASSERT_EQ(krvn_quic_rstream_read(e.qs->rstream, buf, want, &got, &fin), 1);
  for (size_t i = 0; i < got; ++i)
    if (buf[i] != pattern(e.qs->id, e.read + i)) e.bad = true;
  if (out != nullptr) out->insert(out->end(), buf, buf + got);
  e.read += got;
  if (fin) e.fin_read = true;
  if (got > 0 || fin) retire(ch, e.qs, got, fin);
}

// Appends what the send buffer takes of data from its front.
void write_some(QUIC_CHANNEL *ch, End &e, std::vector<unsigned char> &data, bool fin) {
  if (e.fin_sent) return;
  if (!data.empty()) {
    size_t took = 0;
    ASSERT_EQ(krvn_quic_sstream_append(e.qs->sstream, data.data(), data.size(), &took), 1);
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(took));
    e.written += took;
  }
  if (fin && data.empty()) {
    krvn_quic_sstream_fin(e.qs->sstream);
    e.fin_sent = true;
  }
  krvn_quic_stream_map_update_state(&ch->qsm, e.qs);
}

struct Transfer {
  PairEnv &env;
  size_t per_stream;
  std::vector<End> cli, srv;
  std::vector<std::vector<unsigned char>> to_send;

  Transfer(PairEnv &e, int n) : env(e), per_stream(kTotal / static_cast<size_t>(n)) {
    cli.resize(static_cast<size_t>(n));
    for (End &c : cli) {
      c.qs = krvn_quic_channel_new_stream_local(env.cli.ch, 0);
      EXPECT_NE(c.qs, nullptr);
      std::vector<unsigned char> d(per_stream);
      for (size_t i = 0; i < per_stream; ++i) d[i] = pattern(c.qs->id, i);
      to_send.push_back(std::move(d));
    }
  }

  // The application's part of one round; true when every stream is done.
  bool step() {
    for (size_t k = 0; k < cli.size(); ++k)
      if (cli[k].qs != nullptr) write_some(env.cli.ch, cli[k], to_send[k], true);
    QUIC_STREAM_MAP *qsm = &env.srv.ch->qsm;
    while (QUIC_STREAM *qs = krvn_quic_stream_map_peek_accept_queue(qsm)) {
      krvn_quic_stream_map_remove_from_accept_queue(qsm, qs, 0);
      End e;
      e.qs = qs;
      srv.push_back(std::move(e));
    }
    for (End &s : srv) {
      // Read only what can be echoed, so the echo holds the pace.
      read_some(env.srv.ch, s, &s.echo, krvn_quic_sstream_get_buffer_avail(s.qs->sstream));
      write_some(env.srv.ch, s, s.echo, s.fin_read);
    }
    bool done = srv.size() == cli.size();
    for (End &c : cli) {
      if (c.qs == nullptr) return false;
      read_some(env.cli.ch, c, nullptr, SIZE_MAX);
      done = done && c.fin_read;
    }
    return done;
  }

  void expect_complete() {
    ASSERT_EQ(srv.size(), cli.size());
    for (size_t k = 0; k < cli.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "stream " << cli[k].qs->id);
      EXPECT_EQ(srv[k].qs->id, cli[k].qs->id);  // accepted in the order opened
      EXPECT_EQ(cli[k].written, per_stream);
      EXPECT_EQ(srv[k].read, per_stream);
      EXPECT_EQ(srv[k].written, per_stream);
      EXPECT_EQ(cli[k].read, per_stream);
      EXPECT_TRUE(srv[k].fin_read);
      EXPECT_TRUE(cli[k].fin_read);
      EXPECT_FALSE(srv[k].bad);
      EXPECT_FALSE(cli[k].bad);
    }
  }
};

struct Case {
  int streams;
  bool lossy;
  uint64_t window;  // 0: the default
};

TEST_F(QuicChannelTransfer, EchoesEveryByteInOrder) {
  const Case cases[] = {
      {1, false, 0}, {4, false, 0}, {40, false, 0}, {1, true, 0},  {4, true, 0},
      {40, true, 0}, {1, false, 4096}, {4, false, 4096}, {40, true, 4096},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.streams << " streams" << (c.lossy ? ", 10% lost" : "") << ", window "
                                    << c.window);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    if (c.window != 0)
      for (QUIC_CHANNEL *ch : {env.cli.ch, env.srv.ch}) {
        ch->tx_init_max_stream_data_bidi_local = c.window;
        ch->tx_init_max_stream_data_bidi_remote = c.window;
        ch->tx_init_max_stream_data_uni = c.window;
      }
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    ASSERT_TRUE(env.run([&] { return env.both_active(); }, 4000)) << env.describe();
    if (c.lossy) {
      env.rng = 7;
      env.drop = PairEnv::drop_one_in_ten;
    }
    Transfer t(env, c.streams);
    EXPECT_TRUE(env.run([&] { return t.step(); }, 200000)) << env.describe();
    t.expect_complete();
    if (c.lossy) {
      EXPECT_GT(env.dropped, 0);
    }
    if (c.window != 0) {
      // Only MAX_STREAM_DATA from the peer lifts a sender's stream limit.
      for (const std::vector<End> *side : {&t.cli, &t.srv})
        for (const End &e : *side) EXPECT_GT(krvn_quic_send_fc_get_limit(&e.qs->txfc), c.window);
    }
    EXPECT_TRUE(krvn_quic_channel_is_active(env.cli.ch));
    EXPECT_TRUE(krvn_quic_channel_is_active(env.srv.ch));
  }
}

// A reset of one side's send part and a stop of its receive part reach
// the peer's copy of the stream, from the client and from the server.
TEST_F(QuicChannelTransfer, ResetAndStopReachPeer) {
  for (const bool from_client : {true, false}) {
    SCOPED_TRACE(from_client ? "from the client" : "from the server");
    PairEnv env("TLS_AES_128_GCM_SHA256");
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    ASSERT_TRUE(env.run([&] { return env.both_active(); }, 4000)) << env.describe();
    // Two streams with a little data each, so the server has both.
    QUIC_STREAM *c[2], *s[2] = {nullptr, nullptr};
    static const unsigned char hello[] = "hello";
    for (QUIC_STREAM *&qs : c) {
      qs = krvn_quic_channel_new_stream_local(env.cli.ch, 0);
      ASSERT_NE(qs, nullptr);
      size_t took = 0;
      ASSERT_EQ(krvn_quic_sstream_append(qs->sstream, hello, sizeof hello, &took), 1);
      krvn_quic_stream_map_update_state(&env.cli.ch->qsm, qs);
    }
    ASSERT_TRUE(env.run([&] {
      return (s[0] = krvn_quic_channel_get_stream_by_id(env.srv.ch, c[0]->id)) != nullptr &&
             (s[1] = krvn_quic_channel_get_stream_by_id(env.srv.ch, c[1]->id)) != nullptr;
    })) << env.describe();
    QUIC_CHANNEL *from = from_client ? env.cli.ch : env.srv.ch;
    QUIC_STREAM **mine = from_client ? c : s, **theirs = from_client ? s : c;
    ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(&from->qsm, mine[0], 0x11), 1);
    ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(&from->qsm, mine[1], 0x22), 1);
    EXPECT_TRUE(env.run([&] {
      return theirs[0]->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD && theirs[1]->peer_stop_sending;
    })) << env.describe();
    EXPECT_EQ(theirs[0]->recv_state, QUIC_RSTREAM_STATE_RESET_RECVD);
    EXPECT_EQ(theirs[0]->peer_reset_stream_aec, 0x11u);
    EXPECT_EQ(theirs[1]->peer_stop_sending_aec, 0x22u);
    // A stop asks the peer to reset with the same code, which comes back.
    EXPECT_EQ(theirs[1]->send_state, QUIC_SSTREAM_STATE_RESET_SENT);
    EXPECT_EQ(theirs[1]->reset_stream_aec, 0x22u);
    EXPECT_TRUE(env.run([&] { return mine[1]->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; })) << env.describe();
    EXPECT_EQ(mine[1]->peer_reset_stream_aec, 0x22u);
    // The reset's final size is what was sent before it.
    uint64_t final_size = 0;
    ASSERT_EQ(krvn_quic_recv_fc_get_final_size(&theirs[0]->rxfc, &final_size), 1);
    EXPECT_EQ(final_size, from_client ? sizeof hello : 0u);
    EXPECT_TRUE(krvn_quic_channel_is_active(env.cli.ch));
    EXPECT_TRUE(krvn_quic_channel_is_active(env.srv.ch));
  }
}

// A peer breaking the limits: frames built by the test, sent as one
// 1-RTT packet through the server channel's own record layer.
void send_as_server(PairEnv &env, const unsigned char *payload, size_t len) {
  QUIC_PKT_HDR h{};
  h.set_type(KRVN_QUIC_PKT_TYPE_1RTT);
  h.set_pn_len(4);
  h.set_fixed(1);
  krvn_quic_channel_get_diag_local_cid(env.cli.ch, &h.dst_conn_id);
  h.len = static_cast<uint32_t>(len);
  const KRVN_QTX_IOVEC iov = {payload, len};
  // Well past what the server's packetiser has used, so no number repeats.
  const uint64_t pn = krvn_quic_tx_packetiser_get_next_pn(env.srv.ch->txp, KRVN_QUIC_PN_SPACE_APP) + 1000;
  const KRVN_QTX_PKT pkt = {&h, &iov, 1, nullptr, nullptr, pn, 0};
  ASSERT_EQ(krvn_qtx_write_pkt(env.srv.ch->qtx, &pkt), 1);
  krvn_qtx_finish_dgram(env.srv.ch->qtx);
  ASSERT_EQ(krvn_qtx_flush_net(env.srv.ch->qtx), 1);
}

struct Violation {
  const char *what;
  uint64_t code, frame_type;
  const char *reason;
  KRVN_QUIC_FRAME_STREAM stream;
  bool reset;  // a RESET_STREAM after the STREAM frame
  uint64_t reset_final_size;
};

TEST_F(QuicChannelTransfer, PeerBreakingLimitsIsClosed) {
  static const unsigned char data[16] = {};
  constexpr uint64_t kWindow = 524288;  // the client's default stream window
  static const char kFc[] = "flow control violation";
  // The client grants the server 100 bidirectional streams: ordinals 0 to 99.
  const Violation rows[] = {
      {"data past the stream window", 0x03, 0x0e, kFc, {1, kWindow - 8, 16, data, 1, 0}, false, 0},
      {"data past the window on a later stream", 0x03, 0x0e, kFc, {5, kWindow, 1, data, 1, 0}, false, 0},
      {"a reset changing the final size", 0x06, 0x04, kFc, {1, 0, 16, data, 1, 1}, true, 8},
      {"a reset below the data received", 0x06, 0x04, kFc, {1, 0, 16, data, 1, 0}, true, 4},
      {"a stream past the stream limit", 0x04, 0x0a, "exceeded maximum allowed streams", {100 * 4 + 1, 0, 1, data, 1, 0}, false, 0},
  };
  for (const Violation &v : rows) {
    SCOPED_TRACE(v.what);
    PairEnv env("TLS_AES_128_GCM_SHA256");
    ASSERT_EQ(krvn_quic_channel_start(env.cli.ch), 1);
    ASSERT_TRUE(env.run([&] { return env.both_active(); }, 4000)) << env.describe();
    unsigned char payload[128];
    WPACKET w;
    ASSERT_EQ(wpacket_init_static_len(&w, payload, sizeof payload, 0), 1);
    ASSERT_NE(krvn_quic_wire_encode_frame_stream(&w, &v.stream), nullptr);
    if (v.reset) {
      const KRVN_QUIC_FRAME_RESET_STREAM r = {v.stream.stream_id, 9, v.reset_final_size};
      ASSERT_EQ(krvn_quic_wire_encode_frame_reset_stream(&w, &r), 1);
    }
    size_t len = 0;
    ASSERT_EQ(wpacket_get_total_written(&w, &len), 1);
    ASSERT_EQ(wpacket_finish(&w), 1);
    send_as_server(env, payload, len);
    env.carry(env.srv, env.cli);
    env.tick(env.cli);
    const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(env.cli.ch);
    ASSERT_NE(c, nullptr) << env.describe();
    EXPECT_TRUE(krvn_quic_channel_is_term_any(env.cli.ch));
    EXPECT_EQ(c->error_code, v.code) << env.describe();
    EXPECT_EQ(c->frame_type, v.frame_type);
    EXPECT_EQ(std::string(c->reason, c->reason_len), v.reason);
    EXPECT_EQ(c->remote, 0u);
    EXPECT_EQ(c->app, 0u);
    // The server hears it in the client's CONNECTION_CLOSE.
    ASSERT_TRUE(env.run([&] { return krvn_quic_channel_is_term_any(env.srv.ch) != 0; })) << env.describe();
    const QUIC_TERMINATE_CAUSE *sc = krvn_quic_channel_get_terminate_cause(env.srv.ch);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->remote, 1u);
    EXPECT_EQ(sc->app, 0u);
    EXPECT_EQ(sc->error_code, v.code);
    EXPECT_EQ(sc->frame_type, v.frame_type);
    EXPECT_EQ(std::string(sc->reason, sc->reason_len), v.reason);
  }
}

}  // namespace
}  // namespace qtest::rxtx
