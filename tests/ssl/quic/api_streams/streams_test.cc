// Stream objects of a client connection object against the in-process
// server: the default stream made by the first write or taken by the
// first read, explicit streams and what they rule out, the incoming
// stream policy, stream credit, and each direction's state and error code.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/quic/api_streams/stream_env.h"
#include "tests/support/err_records.h"

namespace qtest::api_streams {
namespace {

// Each test sets the connection up, handshakes, acts on one side, pumps until the other side shows
// the effect, and then checks what the stream calls report. The order matters: default stream mode
// and incoming policy are mostly set before the handshake, and a peer's action can only be checked
// once pump has carried it across. Table tests call reset_pair at the top of each row, so that no
// stream, policy or queued error leaks into the next. The small numbers used for modes, policies
// and states get their meaning from the rows that use them.
class QuicApiStreams : public StreamEnv {};

TEST_F(QuicApiStreams, FirstWriteMakesTheDefaultStream) {
  struct Row {
    uint32_t mode;
    uint64_t id;
    int type;
  };
  // The low two bits of a QUIC stream id give its opener and kind: 0 is the client's first
  // bidirectional stream, 2 its first unidirectional one. Mode 1 must therefore yield id 0 and
  // mode 2 id 2.
  for (const Row &r : {Row{1, 0, SSL_STREAM_TYPE_BIDI}, Row{2, 2, SSL_STREAM_TYPE_WRITE}}) {
    SCOPED_TRACE(r.mode);
    reset_pair();
    // Set after reset_pair, which replaces the connection, and before the first write, which fixes
    // the kind of stream.
    ASSERT_EQ(SSL_set_default_stream_mode(conn(), r.mode), 1);
    // A default stream still to come may be used either way.
    EXPECT_EQ(SSL_get_stream_type(conn()), SSL_STREAM_TYPE_BIDI);
    ASSERT_TRUE(handshake());
    size_t written = 0;
    ASSERT_EQ(SSL_write_ex(conn(), "ping", 4, &written), 1) << describe();
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(SSL_get_stream_id(conn()), r.id);
    EXPECT_EQ(SSL_get_stream_type(conn()), r.type);
    EXPECT_EQ(SSL_is_stream_local(conn()), 1);
    Received got;
    // srv_read does nothing while the server does not know the id, so it can be called from the
    // first round; got gathers the bytes across rounds.
    EXPECT_TRUE(pump([&] {
      srv_read(srv(), r.id, &got);
      return got.bytes.size() == 4;
    })) << describe();
    EXPECT_EQ(text_of(got), "ping");
  }
}

TEST_F(QuicApiStreams, WithoutDefaultModeConnectionIoHasNoStream) {
  ASSERT_EQ(SSL_set_default_stream_mode(conn(), 0), 1);
  EXPECT_EQ(SSL_get_stream_type(conn()), SSL_STREAM_TYPE_NONE);
  ASSERT_TRUE(handshake());
  size_t n = 0;
  char buf[8];
  EXPECT_EQ(SSL_write_ex(conn(), "x", 1, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  EXPECT_EQ(SSL_read_ex(conn(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  // Modes 0, 1 and 2 are accepted in these tests; 3 is the first value out of range.
  EXPECT_EQ(SSL_set_default_stream_mode(conn(), 3), 0);
  EXPECT_EQ(one_error(), (OneError{ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, "bad default stream type"}));
}

TEST_F(QuicApiStreams, FirstReadTakesThePeersFirstStream) {
  for (const bool uni : {false, true}) {
    SCOPED_TRACE(uni ? "unidirectional" : "bidirectional");
    reset_pair();
    ASSERT_TRUE(handshake());
    char buf[16];
    size_t n = 0;
    // With no peer stream yet, the read asks to be retried and binds nothing: the id stays
    // UINT64_MAX, and a later read can still take the stream.
    EXPECT_EQ(SSL_read_ex(conn(), buf, sizeof buf, &n), 0);
    EXPECT_EQ(SSL_get_error_kind(conn(), 0), SSL_ERROR_WANT_READ);
    EXPECT_EQ(SSL_get_stream_id(conn()), UINT64_MAX);
    ERR_clear_error();
    QUIC_STREAM *qs = srv_open(srv(), uni, "hello", false);
    ASSERT_NE(qs, nullptr);
    // Waits for the client's channel to know the stream, so that the single read below finds it
    // and makes it the default.
    ASSERT_TRUE(pump([&] { return krvn_quic_channel_get_stream_by_id(cli(), qs->id) != nullptr; })) << describe();
    ASSERT_EQ(SSL_read_ex(conn(), buf, sizeof buf, &n), 1) << describe();
    EXPECT_EQ(std::string(buf, n), "hello");
    // Streams opened by the server have the lowest bit set: 1 is its first bidirectional stream, 3
    // its first unidirectional one.
    EXPECT_EQ(SSL_get_stream_id(conn()), uni ? 3u : 1u);
    EXPECT_EQ(SSL_get_stream_type(conn()), uni ? SSL_STREAM_TYPE_READ : SSL_STREAM_TYPE_BIDI);
    EXPECT_EQ(SSL_is_stream_local(conn()), 0);
  }
}

TEST_F(QuicApiStreams, ExplicitStreamRulesOutTheDefaultStream) {
  ASSERT_TRUE(handshake());
  SSL *s = SSL_new_stream(conn(), 0);
  ASSERT_NE(s, nullptr) << describe();
  EXPECT_EQ(SSL_get_stream_id(s), 0u);
  EXPECT_EQ(SSL_is_stream_local(s), 1);
  // The mode is refused even though it is the one the connection began with: the explicit stream
  // alone makes it too late.
  EXPECT_EQ(SSL_set_default_stream_mode(conn(), 1), 0);
  EXPECT_EQ(one_error(),
            (OneError{ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "too late to change default stream mode"}));
  char buf[8];
  size_t n = 0;
  EXPECT_EQ(SSL_read_ex(conn(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  EXPECT_EQ(SSL_write_ex(conn(), "x", 1, &n), 0);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  EXPECT_EQ(SSL_get_stream_type(conn()), SSL_STREAM_TYPE_NONE);
  // Creation is the connection's alone.
  EXPECT_EQ(SSL_new_stream(s, 0), nullptr);
  EXPECT_EQ(take_last_reason(), SSL_R_CONN_USE_ONLY);
  SSL *u = SSL_new_stream(conn(), 1);
  ASSERT_NE(u, nullptr);
  // Each kind is numbered on its own, so the first unidirectional stream gets 2 although a
  // bidirectional one already exists.
  EXPECT_EQ(SSL_get_stream_id(u), 2u);
  EXPECT_EQ(SSL_get_stream_type(u), SSL_STREAM_TYPE_WRITE);
  SSL_free(u);
  SSL_free(s);
}

// Without a stream, every stream query gives its failure value.
TEST_F(QuicApiStreams, QueriesWithoutStream) {
  // A value other than zero, so the check below can tell that failing queries leave the caller's
  // variable alone.
  uint64_t code = 5;
  EXPECT_EQ(SSL_get_stream_id(conn()), UINT64_MAX);
  EXPECT_EQ(SSL_is_stream_local(conn()), -1);
  EXPECT_EQ(SSL_get_stream_read_state(conn()), 0);
  EXPECT_EQ(SSL_get_stream_write_state(conn()), 0);
  EXPECT_EQ(SSL_get_stream_read_error_code(conn(), &code), -1);
  EXPECT_EQ(SSL_get_stream_write_error_code(conn(), &code), -1);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(take_last_reason(), SSL_R_NO_STREAM);
  // Nothing is pending on a connection not yet started.
  EXPECT_EQ(SSL_pending(conn()), 0);
  EXPECT_EQ(SSL_has_pending(conn()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Nothing was started for them.
  EXPECT_FALSE(krvn_quic_channel_is_active(cli()));
}

struct PolicyRow {
  const char *what;
  uint32_t mode;
  bool default_stream;  // the client writes on its connection first
  // 0 decides by whether a default stream is in play, 1 accepts, 2 rejects.
  int policy;
  // True when the peer's stream reaches the accept queue; false when the client answers it with a
  // stop carrying kAec.
  bool accepted;
};

TEST_F(QuicApiStreams, IncomingStreamPolicy) {
  constexpr uint64_t kAec = 77;
  const PolicyRow rows[] = {
      {"automatic with a default stream", 1, true, 0, false},
      {"automatic without default mode", 0, false, 0, true},
      {"accept with a default stream", 1, true, 1, true},
      {"reject", 0, false, 2, false},
  };
  for (const PolicyRow &r : rows) {
    SCOPED_TRACE(r.what);
    reset_pair();
    ASSERT_EQ(SSL_set_default_stream_mode(conn(), r.mode), 1);
    ASSERT_EQ(SSL_set_incoming_stream_policy(conn(), r.policy, kAec), 1);
    ASSERT_TRUE(handshake());
    size_t n = 0;
    if (r.default_stream) {
      // This write creates the default stream, so the server's stream cannot become the default
      // one and the policy has to decide about it.
      ASSERT_EQ(SSL_write_ex(conn(), "x", 1, &n), 1);
    }
    QUIC_STREAM *qs = srv_open(srv(), false, "hi", false);
    ASSERT_NE(qs, nullptr);
    // The two outcomes show on different sides: acceptance in the client's queue, rejection as a
    // stop arriving on the server's own stream object.
    ASSERT_TRUE(pump([&] { return r.accepted ? SSL_get_accept_stream_queue_len(conn()) == 1 : qs->peer_stop_sending; }))
        << describe();
    if (!r.accepted) {
      EXPECT_EQ(qs->peer_stop_sending_aec, kAec);
      EXPECT_EQ(SSL_get_accept_stream_queue_len(conn()), 0u);
      // When streams are being rejected, accepting is itself an error, unlike the empty queue
      // further down, which gives null and no error.
      EXPECT_EQ(SSL_accept_stream(conn(), 0), nullptr);
      EXPECT_EQ(one_error(), (OneError{ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, ""}));
      continue;
    }
    SSL *s = SSL_accept_stream(conn(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SSL_get_stream_id(s), 1u);
    EXPECT_EQ(SSL_get_accept_stream_queue_len(conn()), 0u);
    char buf[8];
    ASSERT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 1);
    EXPECT_EQ(std::string(buf, n), "hi");
    // Nothing waits now, and a non-blocking accept records nothing.
    EXPECT_EQ(SSL_accept_stream(conn(), 1), nullptr);
    EXPECT_EQ(ERR_peek_error(), 0u);
    SSL_free(s);
  }
}

TEST_F(QuicApiStreams, RefusedPolicyStillResendsTheEffectiveOne) {
  ASSERT_TRUE(handshake());
  size_t n = 0;
  // The default stream made here turns the automatic policy into rejection, which is the effective
  // setting the loop expects back.
  ASSERT_EQ(SSL_write_ex(conn(), "x", 1, &n), 1);
  EXPECT_EQ(cli()->incoming_stream_auto_reject, 1u);
  // No policy below 0 either.
  for (const int policy : {3, -1}) {
    // Puts a wrong setting, accept with code 9, into the channel. The refused call must overwrite
    // it with reject and code 0; its own code 5 must not stick.
    krvn_quic_channel_set_incoming_stream_auto_reject(cli(), 0, 9);
    EXPECT_EQ(SSL_set_incoming_stream_policy(conn(), policy, 5), 0);
    EXPECT_EQ(take_last_reason(), ERR_R_PASSED_INVALID_ARGUMENT);
    EXPECT_EQ(cli()->incoming_stream_auto_reject, 1u);
    EXPECT_EQ(cli()->incoming_stream_auto_reject_aec, 0u);
  }
}

TEST_F(QuicApiStreams, StreamCreationNeedsCredit) {
  ASSERT_TRUE(handshake());
  // The peer's limit as if it allowed one bidirectional stream.
  cli()->max_local_streams_bidi = 1;
  SSL *first = SSL_new_stream(conn(), 0);
  ASSERT_NE(first, nullptr);
  for (const uint64_t flags : {uint64_t{0}, uint64_t{2}}) {
    EXPECT_EQ(SSL_new_stream(conn(), flags), nullptr);
    EXPECT_EQ(take_last_reason(), SSL_R_STREAM_COUNT_LIMITED);
  }
  // Flag value 4 lets a stream be created beyond the limit. It is the client's second
  // bidirectional stream, and ids of one kind go up by 4, so it gets id 4.
  SSL *advance = SSL_new_stream(conn(), 4);
  ASSERT_NE(advance, nullptr);
  EXPECT_EQ(SSL_get_stream_id(advance), 4u);
  SSL_free(advance);
  SSL_free(first);
}

// What each direction of a stream reports as the stream goes through its
// ends.
struct StateRow {
  const char *what;
  bool uni;
  // Runs once the server has the stream's first bytes; null leaves the stream open.
  std::function<void(StreamEnv &, SSL *s, QUIC_STREAM *peer)> act;
  // As the rows use them: 1 open, 2 no such direction, 3 finished, 4 reset by this side, 5 reset
  // by the peer, 6 connection closed.
  int read_state, write_state;
  // 1 means a reset code was stored, 0 that the direction ended normally, -1 that there is no code
  // to give.
  int read_code_ret;
  uint64_t read_code;
  int write_code_ret;
  uint64_t write_code;
};

TEST_F(QuicApiStreams, StateAndErrorCodeOfEachDirection) {
  // Stored by the code queries when there is a stream but no code, whereas a connection without a
  // stream leaves the variable untouched.
  constexpr uint64_t kNone = UINT64_MAX;
  const StateRow rows[] = {
      {"open", false, nullptr, 1, 1, -1, kNone, -1, kNone},
      {"local unidirectional", true, nullptr, 2, 1, -1, kNone, -1, kNone},
      {"concluded", false, [](StreamEnv &, SSL *s, QUIC_STREAM *) { ASSERT_EQ(SSL_stream_conclude(s, 0), 1); }, 1, 3,
       -1, kNone, 0, kNone},
      {"reset here", false,
       [](StreamEnv &, SSL *s, QUIC_STREAM *) {
         const SSL_STREAM_RESET_ARGS args = {42};
         ASSERT_EQ(SSL_stream_reset(s, &args, sizeof args), 1);
       },
       1, 4, -1, kNone, 1, 42},
      {"reset by the peer", false,
       [](StreamEnv &e, SSL *, QUIC_STREAM *peer) {
         ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(krvn_quic_channel_get_qsm(e.srv()), peer, 9), 1);
         // Receiving the reset is enough for state 5; the application need not have read it.
         ASSERT_TRUE(e.pump([&] { return e.cli_stream(peer->id)->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD; }));
       },
       5, 1, 1, 9, -1, kNone},
      // A stop makes this side reset its part at once, with the same code:
      // the reset, being its own, is what the write side reports.
      {"stopped by the peer", false,
       [](StreamEnv &e, SSL *, QUIC_STREAM *peer) {
         ASSERT_EQ(krvn_quic_stream_map_stop_sending_recv_part(krvn_quic_channel_get_qsm(e.srv()), peer, 13), 1);
         ASSERT_TRUE(e.pump([&] { return e.cli_stream(peer->id)->peer_stop_sending != 0; }));
       },
       1, 4, -1, kNone, 1, 13},
      {"read to its end", false,
       [](StreamEnv &e, SSL *s, QUIC_STREAM *peer) {
         srv_write(e.srv(), peer, "end", true);
         char buf[8];
         size_t n = 0;
         // Retried until the three bytes arrive. The next read, returning 0, is the one that
         // consumes the end and moves the read side to state 3.
         ASSERT_TRUE(e.pump([&] { return SSL_read_ex(s, buf, sizeof buf, &n) == 1; }));
         ASSERT_EQ(SSL_read_ex(s, buf, sizeof buf, &n), 0);
         // Early reads may have queued errors, and the loop below expects an empty queue.
         ERR_clear_error();
       },
       3, 1, 0, kNone, -1, kNone},
      {"connection closed", false,
       [](StreamEnv &e, SSL *, QUIC_STREAM *) {
         krvn_quic_channel_local_close(e.srv(), 0, nullptr);
         // Either stage of termination will do. State 6 then replaces the open state in both
         // directions, with no code for either.
         ASSERT_TRUE(e.pump([&] { return krvn_quic_channel_is_term_any(e.cli()) != 0; }));
       },
       6, 6, -1, kNone, -1, kNone},
  };
  for (const StateRow &r : rows) {
    SCOPED_TRACE(r.what);
    reset_pair();
    ASSERT_TRUE(handshake());
    SSL *s = SSL_new_stream(conn(), r.uni ? 1 : 0);
    ASSERT_NE(s, nullptr);
    size_t n = 0;
    ASSERT_EQ(SSL_write_ex(s, "data", 4, &n), 1);
    QUIC_STREAM *peer = nullptr;
    // The server has no object for the stream until its first data arrives, and the actions need
    // that object as peer.
    ASSERT_TRUE(
        pump([&] { return (peer = krvn_quic_channel_get_stream_by_id(srv(), SSL_get_stream_id(s))) != nullptr; }));
    if (r.act) r.act(*this, s, peer);
    EXPECT_EQ(SSL_get_stream_read_state(s), r.read_state);
    EXPECT_EQ(SSL_get_stream_write_state(s), r.write_state);
    uint64_t code = 0;
    EXPECT_EQ(SSL_get_stream_read_error_code(s, &code), r.read_code_ret);
    EXPECT_EQ(code, r.read_code);
    EXPECT_EQ(SSL_get_stream_write_error_code(s, &code), r.write_code_ret);
    EXPECT_EQ(code, r.write_code);
    // Even queries that return -1 record no error when a stream exists.
    EXPECT_EQ(ERR_peek_error(), 0u);
    SSL_free(s);
  }
}

}  // namespace
}  // namespace qtest::api_streams
