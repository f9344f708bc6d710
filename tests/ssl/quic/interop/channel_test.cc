// The built channel as a client of the HTTP/3 example server, below the
// connection objects: a client channel on its own engine and port over
// the shuttle, the test playing the application on the channel's streams
// (the request stream and our control stream, the server's three
// streams drained). A row that fails here and in the connection rows is
// the channel's; one that fails only there is the layer's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/internal/quic_channel.h"
#include "include/internal/quic_engine.h"
#include "include/internal/quic_port.h"
#include "include/internal/time.h"
#include "ssl/quic/quic_channel_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/handshake/stepped_pair.h"
#include "tests/ssl/quic/interop/quic_client.h"

namespace qtest::interop {
namespace {

class QuicChannelInterop : public RuntimeTest {};

// A client channel of our own over the shuttle, on the real clock.
struct ChannelClient {
  hs::Contexts ctx{nullptr, nullptr};
  QUIC_ENGINE *eng = nullptr;
  QUIC_PORT *port = nullptr;
  QUIC_CHANNEL *ch = nullptr;
  SSL *tls = nullptr;
  BIO *net = nullptr;

  ChannelClient(UdpShuttle &shuttle, const char *suites) {
    SSL_CTX_set_verify(ctx.client.get(), SSL_VERIFY_NONE, nullptr);
    EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx.client.get(), suites), 1);
    QUIC_ENGINE_ARGS ea{};
    eng = krvn_quic_engine_new(&ea);
    QUIC_PORT_ARGS pa{};
    pa.channel_ctx = ctx.client.get();
    port = krvn_quic_engine_create_port(eng, &pa);
    tls = SSL_new(ctx.client.get());
    static const unsigned char h3[] = {2, 'h', '3'};
    EXPECT_EQ(SSL_set_alpn_protos(tls, h3, sizeof h3), 0);
    ch = krvn_quic_port_create_outgoing(port, tls);
    net = shuttle.take_client_bio();
    EXPECT_EQ(krvn_quic_port_set_net_rbio(port, net), 1);
    EXPECT_EQ(krvn_quic_port_set_net_wbio(port, net), 1);
  }
  ~ChannelClient() {
    krvn_quic_channel_free(ch);
    krvn_quic_port_free(port);
    krvn_quic_engine_free(eng);
    SSL_free(tls);
    BIO_free(net);
  }
  // One tick; the time until the next deadline in milliseconds (capped).
  int tick() {
    QUIC_TICK_RESULT res{};
    krvn_quic_port_subtick(port, &res, 0);
    if (krvn_time_is_infinite(res.tick_deadline)) return 20;
    const KRVN_TIME now = krvn_time_now();
    const uint64_t ms = res.tick_deadline > now ? (res.tick_deadline - now) / 1000000 : 0;
    return ms > 20 ? 20 : static_cast<int>(ms);
  }
  std::string describe() {
    std::string out = "state " + std::to_string(ch->state);
    if (const QUIC_TERMINATE_CAUSE *c = krvn_quic_channel_get_terminate_cause(ch)) {
      out += " code " + std::to_string(c->error_code) + " frame " + std::to_string(c->frame_type) + " \"";
      if (c->reason != nullptr) out.append(c->reason, c->reason_len);
      out += "\"";
    }
    krvn_quic_channel_restore_err_state(ch);
    return out + " " + hs::drain_errors();
  }
};

void append(QUIC_CHANNEL *ch, QUIC_STREAM *qs, const std::vector<unsigned char> &d, bool fin) {
  size_t took = 0;
  ASSERT_EQ(krvn_quic_sstream_append(qs->sstream, d.data(), d.size(), &took), 1);
  ASSERT_EQ(took, d.size());
  if (fin) krvn_quic_sstream_fin(qs->sstream);
  krvn_quic_stream_map_update_state(&ch->qsm, qs);
}

// Reads what waits on a stream; true once its end was read.
bool drain(QUIC_CHANNEL *ch, QUIC_STREAM *qs, h3::Response *into) {
  unsigned char buf[16384];
  for (;;) {
    size_t got = 0;
    int fin = 0;
    if (qs->rstream == nullptr || krvn_quic_rstream_read(qs->rstream, buf, sizeof buf, &got, &fin) != 1) return false;
    if (into != nullptr) {
      EXPECT_TRUE(into->take(buf, got));
    }
    if (got > 0 || fin) {
      EXPECT_EQ(krvn_quic_recv_fc_on_retire(&qs->rxfc, got, ch->statm.smoothed_rtt), 1);
      if (fin) krvn_quic_stream_map_notify_totally_read(&ch->qsm, qs);
      krvn_quic_stream_map_update_state(&ch->qsm, qs);
    }
    if (fin) return true;
    if (got == 0) return false;
  }
}

struct Row {
  const char *title;
  size_t length;
  const char *server_options;
  const char *suites;
  uint64_t window;  // our stream window, a quarter of the connection's (0: the defaults)
};



TEST_F(QuicChannelInterop, ChannelFetchesFromExampleServer) {
  QUORIX_NEED_QUIC_PEERS();
  const Row rows[] = {
      {"AES-128-GCM", 100000, "", "TLS_AES_128_GCM_SHA256", 0},
      {"ChaCha20-Poly1305, Retry", 100000, "-V", "TLS_CHACHA20_POLY1305_SHA256", 0},
      {"10 MB", 10000000, "", "TLS_AES_256_GCM_SHA384", 0},
      {"5% lost both ways", 1000000, "-t 0.05 -r 0.05", "TLS_AES_128_GCM_SHA256", 0},
      {"4 KiB stream window", 300000, "", "TLS_AES_128_GCM_SHA256", 4096},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.title);
    QuicServer server;
    const std::vector<unsigned char> file = server.add_file("f.bin", row.length, 3);
    ASSERT_TRUE(server.start(row.server_options, row.window != 0)) << server.output();
    UdpShuttle shuttle(server.port());
    ChannelClient c(shuttle, row.suites);
    if (row.window != 0) shrink_windows(c.ch, row.window);
    ASSERT_EQ(krvn_quic_channel_start(c.ch), 1) << c.describe();
    const KRVN_TIME give_up = krvn_time_now() + KRVN_TIME{120} * 1000000000;
    auto run = [&](auto done) {
      while (!done() && krvn_time_now() < give_up && !krvn_quic_channel_is_term_any(c.ch)) {
        const int wait = c.tick();
        shuttle.pump(wait);
      }
      return krvn_time_now() < give_up && !krvn_quic_channel_is_term_any(c.ch);
    };
    ASSERT_TRUE(run([&] { return c.ch->handshake_complete != 0; })) << c.describe() << server.output();
    QUIC_STREAM *control = krvn_quic_channel_new_stream_local(c.ch, 1);
    QUIC_STREAM *request = krvn_quic_channel_new_stream_local(c.ch, 0);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(request, nullptr);
    append(c.ch, control, h3::control_stream(), false);
    append(c.ch, request, h3::get_request("/f.bin", "127.0.0.1"), true);
    h3::Response response;
    std::vector<QUIC_STREAM *> theirs;
    bool ended = false;
    ASSERT_TRUE(run([&] {
      while (QUIC_STREAM *qs = krvn_quic_stream_map_peek_accept_queue(&c.ch->qsm)) {
        krvn_quic_stream_map_remove_from_accept_queue(&c.ch->qsm, qs, 0);
        theirs.push_back(qs);
      }
      for (QUIC_STREAM *qs : theirs) drain(c.ch, qs, nullptr);
      return ended = ended || drain(c.ch, request, &response);
    })) << c.describe() << server.output();
    EXPECT_EQ(response.status(), 200);
    EXPECT_TRUE(response.whole());
    EXPECT_TRUE(response.body() == file) << response.body().size() << " bytes of " << file.size();
    EXPECT_EQ(theirs.size(), 3u);
    if (row.window != 0) {
      // The windows grow as they are used (within a few times their
      // start), so each few windows' worth came only after a
      // MAX_STREAM_DATA of ours.
      EXPECT_GE(server.frames_received("MAX_STREAM_DATA"), 4u);
      EXPECT_GT(server.frames_received("MAX_DATA"), 0u);
    }
  }
}

}  // namespace
}  // namespace qtest::interop
