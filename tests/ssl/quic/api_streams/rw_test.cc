// Stream data through a client connection object against the in-process
// server: zero-length writes, write flags, the non-blocking write kinds
// within the peer's credit, reads to the end of a stream and after a
// reset, what is pending, concluding and resetting, and a megabyte each
// way (so reading gives the peer its credit back).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/ssl/quic/api_streams/stream_env.h"
#include "tests/support/err_records.h"

namespace qtest::api_streams {
namespace {

class QuicApiStreamData : public StreamEnv {
 protected:
  // A stream opened here whose first bytes the server has.
  SSL *open_stream(bool uni, QUIC_STREAM **peer) {
    SSL *s = SSL_new_stream(conn(), uni ? 1 : 0);
    EXPECT_NE(s, nullptr) << describe();
    if (s == nullptr) return nullptr;
    size_t n = 0;
    EXPECT_EQ(SSL_write_ex(s, "a", 1, &n), 1);
    EXPECT_TRUE(pump([&] {
      return (*peer = krvn_quic_channel_get_stream_by_id(srv(), SSL_get_stream_id(s))) != nullptr;
    })) << describe();
    return s;
  }

  static void set_mode(SSL *s, uint32_t bits) { reinterpret_cast<QUIC_XSO *>(s)->ssl_mode |= bits; }
};

std::vector<unsigned char> pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31 + seed + (i >> 11));
  return v;
}

TEST_F(QuicApiStreamData, ZeroLengthWrites) {
  ASSERT_TRUE(handshake());
  size_t n = 7;
  // Nothing to write makes no default stream.
  EXPECT_EQ(SSL_write_ex(conn(), "", 0, &n), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SSL_get_stream_type(conn()), SSL_STREAM_TYPE_BIDI);
  EXPECT_EQ(reinterpret_cast<QUIC_CONNECTION *>(conn())->default_xso, nullptr);
  // Nor does a conclusion of nothing: there is no stream to conclude.
  EXPECT_EQ(SSL_write_ex2(conn(), "", 0, 1, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  EXPECT_EQ(reinterpret_cast<QUIC_CONNECTION *>(conn())->default_xso, nullptr);
  // On a fresh stream it concludes it, and the FIN alone reaches the peer.
  SSL *s = SSL_new_stream(conn(), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_write_ex2(s, "", 0, 1, &n), 1);
  EXPECT_EQ(SSL_get_stream_write_state(s), 3);
  Received got;
  EXPECT_TRUE(pump([&] {
    srv_read(srv(), 0, &got);
    return got.fin;
  })) << describe();
  EXPECT_TRUE(got.bytes.empty());
  SSL_free(s);
}

TEST_F(QuicApiStreamData, OnlyTheConcludeFlagIsKnown) {
  ASSERT_TRUE(handshake());
  QUIC_STREAM *peer = nullptr;
  SSL *s = open_stream(false, &peer);
  ASSERT_NE(s, nullptr);
  size_t n = 0;
  for (const uint64_t flags : {uint64_t{2}, uint64_t{0x80000000u}}) {
    EXPECT_EQ(SSL_write_ex2(s, "x", 1, flags, &n), 0);
    EXPECT_EQ(take_last_reason(), SSL_R_UNSUPPORTED_WRITE_FLAG);
  }
  // The high word is not looked at.
  EXPECT_EQ(SSL_write_ex2(s, "x", 1, uint64_t{1} << 32, &n), 1);
  EXPECT_EQ(SSL_write_ex2(s, "yz", 2, 1, &n), 1);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(SSL_get_stream_write_state(s), 3);
  Received got;
  EXPECT_TRUE(pump([&] {
    srv_read(srv(), 0, &got);
    return got.fin;
  })) << describe();
  EXPECT_EQ(text_of(got), "axyz");
  EXPECT_EQ(SSL_write_ex(s, "more", 4, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_STREAM_FINISHED);
  SSL_free(s);
}

// The server lets the client's streams start with 4000 bytes of credit.
class QuicApiStreamCredit : public QuicApiStreamData {
 protected:
  void SetUp() override {
    QuicApiStreamData::SetUp();
    srv()->tx_init_max_stream_data_bidi_remote = 4000;
  }

  // Lets the server read what came, so its credit grows, until the
  // client's stream has more than it used.
  void grant_more(SSL *s, Received *got) {
    QUIC_STREAM *qs = reinterpret_cast<QUIC_XSO *>(s)->stream;
    const uint64_t limit = krvn_quic_send_fc_get_limit(&qs->txfc);
    EXPECT_TRUE(pump([&] {
      srv_read(srv(), qs->id, got);
      return krvn_quic_send_fc_get_limit(&qs->txfc) > limit;
    })) << describe();
  }
};

TEST_F(QuicApiStreamCredit, AllOrNothingWriteIsRetriedUntilIn) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "moving buffer allowed" : "same buffer");
    reset_pair();
    srv()->tx_init_max_stream_data_bidi_remote = 4000;
    ASSERT_TRUE(handshake());
    SSL *s = SSL_new_stream(conn(), 0);
    ASSERT_NE(s, nullptr);
    if (moving) set_mode(s, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const std::vector<unsigned char> data = pattern(10000, 3);
    std::vector<unsigned char> copy = data;
    size_t n = 99;
    ASSERT_EQ(SSL_write_ex(s, data.data(), data.size(), &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_WANT_WRITE);
    // Another length is never the same write.
    EXPECT_EQ(SSL_write_ex(s, data.data(), data.size() - 1, &n), 0);
    EXPECT_EQ(take_last_reason(), SSL_R_BAD_WRITE_RETRY);
    Received got;
    int rounds = 0;
    int ret = 0;
    do {
      grant_more(s, &got);
      // Another buffer with the same bytes is a retry only when moving
      // buffers are allowed; a refusal keeps the write in progress.
      ret = SSL_write_ex(s, copy.data(), copy.size(), &n);
      if (!moving) {
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(take_last_reason(), SSL_R_BAD_WRITE_RETRY);
        ret = SSL_write_ex(s, data.data(), data.size(), &n);
      }
      if (ret == 0) {
        EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_WANT_WRITE);
      }
    } while (ret == 0 && ++rounds < 20);
    ASSERT_EQ(ret, 1) << describe();
    EXPECT_EQ(n, data.size());
    EXPECT_TRUE(pump([&] {
      srv_read(srv(), 0, &got);
      return got.bytes.size() == data.size();
    })) << describe();
    EXPECT_EQ(got.bytes, data);
    SSL_free(s);
  }
}

TEST_F(QuicApiStreamCredit, PartialWriteTakesWhatTheCreditAllows) {
  ASSERT_TRUE(handshake());
  SSL *s = SSL_new_stream(conn(), 0);
  ASSERT_NE(s, nullptr);
  set_mode(s, SSL_MODE_ENABLE_PARTIAL_WRITE);
  const std::vector<unsigned char> data = pattern(10000, 5);
  size_t n = 0;
  ASSERT_EQ(SSL_write_ex(s, data.data(), data.size(), &n), 1);
  EXPECT_EQ(n, 4000u);
  // No credit left: want read, as callers of this mode know it.
  EXPECT_EQ(SSL_write_ex(s, data.data() + n, data.size() - n, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_WANT_READ);
  SSL_free(s);
}

TEST_F(QuicApiStreamData, ReadToTheEndThenZeroReturnEachTime) {
  ASSERT_TRUE(handshake());
  QUIC_STREAM *qs = srv_open(srv(), false, "last words", true);
  ASSERT_NE(qs, nullptr);
  ASSERT_TRUE(pump([&] {
    QUIC_STREAM *c = cli_stream(1);
    return c != nullptr && c->recv_state == QUIC_RSTREAM_STATE_DATA_RECVD;
  })) << describe();
  SSL *s = SSL_accept_stream(conn(), 0);
  ASSERT_NE(s, nullptr);
  char buf[4];
  size_t n = 0;
  std::string all;
  // Peeking leaves the bytes where they are.
  ASSERT_EQ(SSL_peek_ex(s, buf, sizeof buf, &n), 1);
  EXPECT_EQ(std::string(buf, n), "last");
  while (SSL_read_ex(s, buf, sizeof buf, &n) == 1) all.append(buf, n);
  EXPECT_EQ(all, "last words");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_ZERO_RETURN);
    EXPECT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
    EXPECT_EQ(SSL_peek_ex(s, buf, sizeof buf, &n), 0);
  }
  EXPECT_EQ(SSL_get_stream_read_state(s), 3);
  EXPECT_EQ(ERR_peek_error(), 0u);
  SSL_free(s);
}

TEST_F(QuicApiStreamData, PendingCountsDataAndHasPendingMore) {
  // Two peer streams, one after the other.
  ASSERT_EQ(SSL_set_incoming_stream_policy(conn(), 1, 0), 1);
  ASSERT_TRUE(handshake());
  QUIC_STREAM *qs = srv_open(srv(), false, "12345", false);
  ASSERT_NE(qs, nullptr);
  ASSERT_TRUE(pump([&] { return SSL_get_accept_stream_queue_len(conn()) == 1; }));
  SSL *s = SSL_accept_stream(conn(), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_pending(s), 5);
  EXPECT_EQ(SSL_has_pending(s), 1);
  char buf[5];
  size_t n = 0;
  ASSERT_EQ(SSL_peek_ex(s, buf, 5, &n), 1);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(SSL_pending(s), 5);
  ASSERT_EQ(SSL_read_ex(s, buf, 5, &n), 1);
  EXPECT_EQ(SSL_pending(s), 0);
  EXPECT_EQ(SSL_has_pending(s), 0);
  // The end alone, readable but no data.
  srv_write(srv(), qs, "", true);
  ASSERT_TRUE(pump([&] { return cli_stream(1)->recv_state == QUIC_RSTREAM_STATE_DATA_RECVD; })) << describe();
  EXPECT_EQ(SSL_pending(s), 0);
  EXPECT_EQ(SSL_has_pending(s), 1);
  EXPECT_EQ(SSL_read_ex(s, buf, 5, &n), 0);
  EXPECT_EQ(SSL_get_error_kind(s, 0), SSL_ERROR_ZERO_RETURN);
  EXPECT_EQ(SSL_has_pending(s), 0);
  SSL_free(s);

  // A reset received counts for has_pending only.
  QUIC_STREAM *r = srv_open(srv(), false, "gone", false);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(pump([&] { return SSL_get_accept_stream_queue_len(conn()) == 1; }));
  s = SSL_accept_stream(conn(), 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(krvn_quic_channel_get_qsm(srv()), r, 3), 1);
  ASSERT_TRUE(pump([&] { return cli_stream(r->id)->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; }));
  EXPECT_EQ(SSL_pending(s), 0);
  EXPECT_EQ(SSL_has_pending(s), 1);
  ASSERT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_STREAM_RESET);
  // Read once, the reset no longer waits.
  EXPECT_EQ(cli_stream(r->id)->recv_state, QUIC_RSTREAM_STATE_RESET_READ);
  EXPECT_EQ(SSL_has_pending(s), 0);
  EXPECT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_STREAM_RESET);
  SSL_free(s);
}

struct RefusalRow {
  const char *what;
  bool uni;
  bool peer_opened;
  int (*act)(SSL *s);  // 1 when the call under test is a write
  int reason;
};

TEST_F(QuicApiStreamData, DirectionsAndEndsRefuse) {
  auto write1 = [](SSL *s) {
    size_t n = 0;
    return SSL_write_ex(s, "x", 1, &n);
  };
  auto read1 = [](SSL *s) {
    char b[4];
    size_t n = 0;
    return SSL_read_ex(s, b, sizeof b, &n);
  };
  auto conclude_then_reset = [](SSL *s) {
    if (SSL_stream_conclude(s, 0) != 1) return -1;
    return SSL_stream_reset(s, nullptr, 0);
  };
  auto reset_then_write = [](SSL *s) {
    if (SSL_stream_reset(s, nullptr, 0) != 1) return -1;
    size_t n = 0;
    return SSL_write_ex(s, "x", 1, &n);
  };
  auto reset_twice = [](SSL *s) {
    if (SSL_stream_reset(s, nullptr, 0) != 1) return -1;
    return SSL_stream_reset(s, nullptr, 0);
  };
  auto conclude_flags = [](SSL *s) { return SSL_stream_conclude(s, 1); };
  const RefusalRow rows[] = {
      {"read on a local unidirectional stream", true, false, +read1, SSL_R_STREAM_SEND_ONLY},
      {"write on a peer unidirectional stream", true, true, +write1, SSL_R_STREAM_RECV_ONLY},
      {"reset after conclude", false, false, +conclude_then_reset, SSL_R_STREAM_FINISHED},
      {"write after reset", false, false, +reset_then_write, SSL_R_STREAM_RESET},
      {"second reset", false, false, +reset_twice, SSL_R_STREAM_RESET},
      {"conclude with a flag", false, false, +conclude_flags, ERR_R_PASSED_INVALID_ARGUMENT},
  };
  for (const RefusalRow &r : rows) {
    SCOPED_TRACE(r.what);
    reset_pair();
    ASSERT_TRUE(handshake());
    SSL *s = nullptr;
    if (r.peer_opened) {
      ASSERT_NE(srv_open(srv(), r.uni, "p", false), nullptr);
      ASSERT_TRUE(pump([&] { return SSL_get_accept_stream_queue_len(conn()) == 1; }));
      s = SSL_accept_stream(conn(), 0);
    } else {
      QUIC_STREAM *peer = nullptr;
      s = open_stream(r.uni, &peer);
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(r.act(s), 0);
    EXPECT_EQ(take_last_reason(), r.reason);
    SSL_free(s);
  }
}

TEST_F(QuicApiStreamData, ResetCarriesItsCode) {
  for (const bool with_args : {false, true}) {
    SCOPED_TRACE(with_args ? "code 42" : "no arguments");
    reset_pair();
    ASSERT_TRUE(handshake());
    QUIC_STREAM *peer = nullptr;
    SSL *s = open_stream(false, &peer);
    ASSERT_NE(s, nullptr);
    const SSL_STREAM_RESET_ARGS args = {42};
    ASSERT_EQ(SSL_stream_reset(s, with_args ? &args : nullptr, 0), 1);
    const uint64_t want = with_args ? 42 : 0;
    uint64_t code = 1;
    EXPECT_EQ(SSL_get_stream_write_error_code(s, &code), 1);
    EXPECT_EQ(code, want);
    ASSERT_TRUE(pump([&] { return peer->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; })) << describe();
    EXPECT_EQ(peer->peer_reset_stream_aec, want);
    SSL_free(s);
  }
}

// The send buffer's size is the writer's to choose while the stream can
// still send; a stream without a sending part has none to size.
TEST_F(QuicApiStreamData, SendBufferSize) {
  ASSERT_EQ(SSL_set_incoming_stream_policy(conn(), 1, 0), 1);
  ASSERT_TRUE(handshake());
  QUIC_STREAM *peer = nullptr;
  SSL *s = open_stream(false, &peer);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(krvn_quic_set_write_buffer_size(s, 100000), 1);
  QUIC_STREAM *qs = reinterpret_cast<QUIC_XSO *>(s)->stream;
  EXPECT_EQ(krvn_quic_sstream_get_buffer_size(qs->sstream), 100000u);
  ASSERT_EQ(SSL_stream_reset(s, nullptr, 0), 1);
  EXPECT_EQ(krvn_quic_set_write_buffer_size(s, 200), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_NE(srv_open(srv(), true, "u", false), nullptr);
  ASSERT_TRUE(pump([&] { return SSL_get_accept_stream_queue_len(conn()) == 1; }));
  SSL *u = SSL_accept_stream(conn(), 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(krvn_quic_set_write_buffer_size(u, 200), 0);
  EXPECT_EQ(take_last_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  SSL_free(u);
  SSL_free(s);
}

// A megabyte each way on one stream, through the connection object: the
// client's writes grow its send buffer within the credit, its reads give
// the server credit back.
TEST_F(QuicApiStreamData, MegabyteEachWay) {
  ASSERT_TRUE(handshake());
  const std::vector<unsigned char> up = pattern(size_t{1} << 20, 1);
  const std::vector<unsigned char> down = pattern(size_t{1} << 20, 2);
  size_t sent = 0, srv_sent = 0;
  Received got;
  std::vector<unsigned char> read_back;
  QUIC_STREAM *peer = nullptr;
  const bool done = pump(
      [&] {
        size_t n = 0;
        // All or nothing: the same buffer again until the whole of it is in.
        if (sent < up.size() && SSL_write_ex(conn(), up.data(), up.size(), &n) == 1) {
          sent = n;
          EXPECT_EQ(SSL_stream_conclude(conn(), 0), 1);
        }
        if (peer == nullptr) peer = krvn_quic_channel_get_stream_by_id(srv(), 0);
        if (peer != nullptr) {
          srv_read(srv(), 0, &got);
          if (srv_sent < down.size()) {
            size_t took = 0;
            EXPECT_EQ(krvn_quic_sstream_append(peer->sstream, down.data() + srv_sent, down.size() - srv_sent, &took),
                      1);
            srv_sent += took;
            if (srv_sent == down.size()) krvn_quic_sstream_fin(peer->sstream);
            krvn_quic_stream_map_update_state(krvn_quic_channel_get_qsm(srv()), peer);
          }
        }
        unsigned char buf[8192];
        while (SSL_read_ex(conn(), buf, sizeof buf, &n) == 1) read_back.insert(read_back.end(), buf, buf + n);
        ERR_clear_error();
        return got.fin && read_back.size() == down.size() && SSL_get_error_kind(conn(), 0) == SSL_ERROR_ZERO_RETURN;
      },
      100000);
  ASSERT_TRUE(done) << describe() << " sent " << sent << " read " << read_back.size();
  EXPECT_EQ(got.bytes, up);
  EXPECT_EQ(read_back, down);
}

}  // namespace
}  // namespace qtest::api_streams
