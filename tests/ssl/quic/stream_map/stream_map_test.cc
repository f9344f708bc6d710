// The stream map: which parts a new stream has, the send-part and
// receive-part transitions as tables, when a stream is active, the
// round-robin walk, the accept queue, the shutdown flush and collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/internal/quic_stream_map.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

// Reads the time through the pointer on each call, so all controllers set up with the address of
// now_ share one clock.
KRVN_TIME test_clock(void *arg) { return *static_cast<KRVN_TIME *>(arg); }

// Called with 0 for bidirectional and 1 for unidirectional streams, which is the index into the
// limits array passed as arg.
uint64_t stream_limit(int uni, void *arg) { return static_cast<const uint64_t *>(arg)[uni]; }

// A map whose streams get buffers and flow controllers under the
// connection's, as the channel gives them.
class StreamMap : public ::testing::Test {
 public:
  // The connection's controllers are set up before any stream, because stream() attaches each
  // stream's controllers to them. The standalone pair counts streams rather than bytes, 100 for
  // each direction.
  void SetUp() override {
    ASSERT_EQ(krvn_quic_send_fc_init(&conn_tx_, nullptr), 1);
    ASSERT_EQ(krvn_quic_send_fc_raise_limit(&conn_tx_, 1 << 20), 1);
    ASSERT_EQ(krvn_quic_recv_fc_init(&conn_rx_, nullptr, 1 << 20, 1 << 24, test_clock, &now_), 1);
    ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&max_bidi_, 100, test_clock, &now_), 1);
    ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&max_uni_, 100, test_clock, &now_), 1);
    make_map(0, true);
  }
  void TearDown() override { krvn_quic_stream_map_cleanup(&qsm_); }
  void make_map(int is_server, bool with_limit) {
    // Runs on the zeroed map in SetUp and on an already cleaned map after the table tests' own
    // cleanup, so cleanup has to accept both.
    krvn_quic_stream_map_cleanup(&qsm_);
    // A null callback means no limit on local streams; the limits array is then passed along but
    // not consulted.
    ASSERT_EQ(krvn_quic_stream_map_init(&qsm_, with_limit ? stream_limit : nullptr, limits_, &max_bidi_, &max_uni_,
                                        is_server),
              1);
  }
  // The low two bits of an ID give its type: bit 0 is set for streams the server opens, bit 1 for
  // unidirectional ones. The map sets the part states from this, and the helper then adds a buffer
  // for each part that exists. credit is how many bytes the peer lets this stream send.
  QUIC_STREAM *stream(uint64_t id, uint64_t credit = 1000) {
    QUIC_STREAM *s = krvn_quic_stream_map_alloc(&qsm_, id, static_cast<int>(id & 3));
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    if (s->send_state != QUIC_SSTREAM_STATE_NONE) s->sstream = krvn_quic_sstream_new(4096);
    if (s->recv_state != QUIC_RSTREAM_STATE_NONE) s->rstream = krvn_quic_rstream_new(nullptr, nullptr, 0);
    EXPECT_EQ(krvn_quic_send_fc_init(&s->txfc, &conn_tx_), 1);
    // A credit of 0 leaves the stream with nothing it may send, which the rows on missing credit
    // depend on.
    krvn_quic_send_fc_raise_limit(&s->txfc, credit);
    EXPECT_EQ(krvn_quic_recv_fc_init(&s->rxfc, &conn_rx_, 1000, 4000, test_clock, &now_), 1);
    return s;
  }
  // The send buffer from stream() holds 4096 bytes, so larger values of n fail the check on
  // consumed. A failed ASSERT returns from this helper only; the calling test goes on.
  static void append(QUIC_STREAM *s, size_t n) {
    const std::vector<unsigned char> b(n, 0x61);
    size_t consumed = 0;
    ASSERT_EQ(krvn_quic_sstream_append(s->sstream, b.data(), n, &consumed), 1);
    ASSERT_EQ(consumed, n);
  }
  // Collects the IDs of one round-robin pass over the active streams. With advance the pass also
  // moves the point where a later pass starts, so the call changes the map.
  std::vector<uint64_t> walk(bool advance) {
    std::vector<uint64_t> ids;
    QUIC_STREAM_ITER it;
    for (krvn_quic_stream_iter_init(&it, &qsm_, advance); it.stream != nullptr; krvn_quic_stream_iter_next(&it))
      ids.push_back(it.stream->id);
    return ids;
  }

  KRVN_TIME now_ = 1000;
  uint64_t limits_[2] = {100, 100};  // bidirectional, unidirectional
  QUIC_SEND_FC conn_tx_{};
  QUIC_RECV_FC conn_rx_{}, max_bidi_{}, max_uni_{};
  QUIC_STREAM_MAP qsm_{};
};

// The part states depend on the role as well as the ID: stream 2 can only send when the client
// looks at it and only receive when the server does.
TEST_F(StreamMap, ANewStreamHasThePartsItsInitiatorAndDirectionGive) {
  const struct {
    int is_server;
    uint64_t id;
    int send, recv;
  } rows[] = {
      {0, 0, QUIC_SSTREAM_STATE_READY, QUIC_RSTREAM_STATE_RECV},  // the client's own bidirectional
      {0, 1, QUIC_SSTREAM_STATE_READY, QUIC_RSTREAM_STATE_RECV},  // the server's bidirectional
      {0, 2, QUIC_SSTREAM_STATE_READY, QUIC_RSTREAM_STATE_NONE},  // the client's own unidirectional
      {0, 3, QUIC_SSTREAM_STATE_NONE, QUIC_RSTREAM_STATE_RECV},   // the server's unidirectional
      {1, 2, QUIC_SSTREAM_STATE_NONE, QUIC_RSTREAM_STATE_RECV},   // the client's, seen by the server
      {1, 3, QUIC_SSTREAM_STATE_READY, QUIC_RSTREAM_STATE_NONE},  // the server's own unidirectional
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::to_string(r.is_server) + " " + std::to_string(r.id));
    make_map(r.is_server, true);
    // Allocated straight from the map, without the fixture's buffers, as only the states and the
    // lookup matter here.
    QUIC_STREAM *s = krvn_quic_stream_map_alloc(&qsm_, r.id, static_cast<int>(r.id & 3));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->send_state, r.send);
    EXPECT_EQ(s->recv_state, r.recv);
    EXPECT_EQ(s->as_server, r.is_server);
    // All ones means that the final size is not known yet.
    EXPECT_EQ(s->send_final_size, UINT64_MAX);
    EXPECT_EQ(krvn_quic_stream_map_alloc(&qsm_, r.id, static_cast<int>(r.id & 3)), nullptr) << "the ID is taken";
    EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, r.id), s);
  }
  // IDs that share their low 32 bits are different streams.
  QUIC_STREAM *low = krvn_quic_stream_map_alloc(&qsm_, 8, 0);
  QUIC_STREAM *high = krvn_quic_stream_map_alloc(&qsm_, (uint64_t{1} << 32) | 8, 0);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, 8), low);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, (uint64_t{1} << 32) | 8), high);
  // Releasing one of the two must leave the other in place, which a lookup on the truncated ID
  // would get wrong.
  krvn_quic_stream_map_release(&qsm_, low);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, 8), nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, (uint64_t{1} << 32) | 8), high);
  // Releasing a null stream is accepted and does nothing.
  krvn_quic_stream_map_release(&qsm_, nullptr);
}

using Event = int (*)(QUIC_STREAM_MAP *, QUIC_STREAM *);

// These wrappers give every transition the same signature, so that a table row can hold it as a
// plain function pointer.
int ensure_id(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_ensure_send_part_id(m, s); }
int all_sent(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_all_data_sent(m, s); }
int acked(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_totally_acked(m, s); }
// The error code is fixed because the table checks only states; the test on repeated resets checks
// which code is kept.
int reset(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_reset_stream_send_part(m, s, 77); }
int reset_acked(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_reset_stream_acked(m, s); }
int size_known(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_size_known_recv_part(m, s); }
int all_recvd(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_totally_received(m, s); }
int all_read(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_totally_read(m, s); }
// Brings error code 9 and final size 500. The kFinalSize500 and kFinalSize600 rows agree or clash
// with that size.
int peer_reset(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_notify_reset_recv_part(m, s, 9, 500); }
int app_saw_reset(QUIC_STREAM_MAP *m, QUIC_STREAM *s) {
  return krvn_quic_stream_map_notify_app_read_reset_recv_part(m, s);
}
// The code 5 is the one expected later in stop_sending_aec.
int stop(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_stop_sending_recv_part(m, s, 5); }
int schedule_stop(QUIC_STREAM_MAP *m, QUIC_STREAM *s) { return krvn_quic_stream_map_schedule_stop_sending(m, s); }

// How the stream is prepared before the event.
enum Prep { kPlain, kFin, kFinalSize500, kFinalSize600, kStopSent };

// from and to hold send states in one test and receive states in the other. A refused event has
// result 0 and leaves the state as it was, but a result of 1 can also go with an unchanged state,
// as when a reset is repeated.
struct Row {
  const char *name;
  int from;
  Prep prep;
  Event event;
  int result;
  int to;
};

TEST_F(StreamMap, SendPartTransitions) {
  const Row rows[] = {
      {"open the send part", QUIC_SSTREAM_STATE_READY, kPlain, ensure_id, 1, QUIC_SSTREAM_STATE_SEND},
      {"already open", QUIC_SSTREAM_STATE_SEND, kPlain, ensure_id, 1, QUIC_SSTREAM_STATE_SEND},
      {"open past the data", QUIC_SSTREAM_STATE_DATA_SENT, kPlain, ensure_id, 1, QUIC_SSTREAM_STATE_DATA_SENT},
      {"open without a send part", QUIC_SSTREAM_STATE_NONE, kPlain, ensure_id, 0, QUIC_SSTREAM_STATE_NONE},
      {"FIN sent", QUIC_SSTREAM_STATE_SEND, kFin, all_sent, 1, QUIC_SSTREAM_STATE_DATA_SENT},
      {"all sent without a FIN", QUIC_SSTREAM_STATE_SEND, kPlain, all_sent, 0, QUIC_SSTREAM_STATE_SEND},
      {"all sent before any write", QUIC_SSTREAM_STATE_READY, kFin, all_sent, 0, QUIC_SSTREAM_STATE_READY},
      {"all acknowledged", QUIC_SSTREAM_STATE_DATA_SENT, kFin, acked, 1, QUIC_SSTREAM_STATE_DATA_RECVD},
      {"acknowledged before the FIN", QUIC_SSTREAM_STATE_SEND, kPlain, acked, 0, QUIC_SSTREAM_STATE_SEND},
      {"reset before any write", QUIC_SSTREAM_STATE_READY, kPlain, reset, 1, QUIC_SSTREAM_STATE_RESET_SENT},
      {"reset while sending", QUIC_SSTREAM_STATE_SEND, kPlain, reset, 1, QUIC_SSTREAM_STATE_RESET_SENT},
      {"reset after the FIN", QUIC_SSTREAM_STATE_DATA_SENT, kFin, reset, 1, QUIC_SSTREAM_STATE_RESET_SENT},
      {"reset after all was acknowledged", QUIC_SSTREAM_STATE_DATA_RECVD, kPlain, reset, 0,
       QUIC_SSTREAM_STATE_DATA_RECVD},
      {"reset without a send part", QUIC_SSTREAM_STATE_NONE, kPlain, reset, 0, QUIC_SSTREAM_STATE_NONE},
      {"reset again", QUIC_SSTREAM_STATE_RESET_SENT, kPlain, reset, 1, QUIC_SSTREAM_STATE_RESET_SENT},
      {"reset after its acknowledgement", QUIC_SSTREAM_STATE_RESET_RECVD, kPlain, reset, 1,
       QUIC_SSTREAM_STATE_RESET_RECVD},
      {"reset acknowledged", QUIC_SSTREAM_STATE_RESET_SENT, kPlain, reset_acked, 1, QUIC_SSTREAM_STATE_RESET_RECVD},
      {"reset acknowledged again", QUIC_SSTREAM_STATE_RESET_RECVD, kPlain, reset_acked, 1,
       QUIC_SSTREAM_STATE_RESET_RECVD},
      {"reset acknowledged, none sent", QUIC_SSTREAM_STATE_SEND, kPlain, reset_acked, 0, QUIC_SSTREAM_STATE_SEND},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Stream 0 is the client's own bidirectional stream, so it gets a real send buffer; the rows
    // without a send part only overwrite its state.
    QUIC_STREAM *s = stream(0);
    append(s, 300);
    if (r.prep == kFin) krvn_quic_sstream_fin(s->sstream);
    // The state is forced instead of reached through events, so a row can start with a buffer that
    // the real path would already have freed.
    s->send_state = static_cast<unsigned char>(r.from);
    EXPECT_EQ(r.event(&qsm_, s), r.result);
    EXPECT_EQ(s->send_state, r.to);
    // The buffer goes on entering DATA_RECVD or RESET_SENT. RESET_RECVD is not listed because it
    // is entered from RESET_SENT, where the buffer is already gone; in the forced row the buffer
    // is still there, and the event leaves it alone.
    const bool gone = r.to == QUIC_SSTREAM_STATE_DATA_RECVD || r.to == QUIC_SSTREAM_STATE_RESET_SENT;
    // Rows that stay in the same state are passed over, since their forced buffer says nothing
    // about a transition.
    if (r.from != r.to) {
      EXPECT_EQ(s->sstream == nullptr, gone) << "the send buffer is freed when it is done";
    }
    if (r.event == all_sent && r.result) {
      // The size comes from the 300 bytes in the send buffer; no flow control credit was consumed
      // in this test.
      EXPECT_EQ(s->send_final_size, 300u);
    }
    krvn_quic_stream_map_cleanup(&qsm_);
    // A new map makes stream ID 0 free again for the next row.
    make_map(0, true);
  }
}

TEST_F(StreamMap, ReceivePartTransitions) {
  const Row rows[] = {
      {"final size known", QUIC_RSTREAM_STATE_RECV, kPlain, size_known, 1, QUIC_RSTREAM_STATE_SIZE_KNOWN},
      {"final size known again", QUIC_RSTREAM_STATE_SIZE_KNOWN, kPlain, size_known, 0, QUIC_RSTREAM_STATE_SIZE_KNOWN},
      {"all received", QUIC_RSTREAM_STATE_SIZE_KNOWN, kPlain, all_recvd, 1, QUIC_RSTREAM_STATE_DATA_RECVD},
      {"all received, size unknown", QUIC_RSTREAM_STATE_RECV, kPlain, all_recvd, 0, QUIC_RSTREAM_STATE_RECV},
      {"all read", QUIC_RSTREAM_STATE_DATA_RECVD, kPlain, all_read, 1, QUIC_RSTREAM_STATE_DATA_READ},
      {"all read before all arrived", QUIC_RSTREAM_STATE_SIZE_KNOWN, kPlain, all_read, 0,
       QUIC_RSTREAM_STATE_SIZE_KNOWN},
      {"peer reset", QUIC_RSTREAM_STATE_RECV, kPlain, peer_reset, 1, QUIC_RSTREAM_STATE_RESET_RECVD},
      {"peer reset at the FIN's size", QUIC_RSTREAM_STATE_SIZE_KNOWN, kFinalSize500, peer_reset, 1,
       QUIC_RSTREAM_STATE_RESET_RECVD},
      {"peer reset off the FIN's size", QUIC_RSTREAM_STATE_SIZE_KNOWN, kFinalSize600, peer_reset, 0,
       QUIC_RSTREAM_STATE_SIZE_KNOWN},
      {"peer reset off the size, all received", QUIC_RSTREAM_STATE_DATA_RECVD, kFinalSize600, peer_reset, 0,
       QUIC_RSTREAM_STATE_DATA_RECVD},
      {"peer reset after all was read", QUIC_RSTREAM_STATE_DATA_READ, kPlain, peer_reset, 1,
       QUIC_RSTREAM_STATE_DATA_READ},
      {"peer reset again", QUIC_RSTREAM_STATE_RESET_RECVD, kPlain, peer_reset, 1, QUIC_RSTREAM_STATE_RESET_RECVD},
      {"peer reset once seen", QUIC_RSTREAM_STATE_RESET_READ, kPlain, peer_reset, 1, QUIC_RSTREAM_STATE_RESET_READ},
      {"peer reset without a receive part", QUIC_RSTREAM_STATE_NONE, kPlain, peer_reset, 0, QUIC_RSTREAM_STATE_NONE},
      {"reset seen", QUIC_RSTREAM_STATE_RESET_RECVD, kPlain, app_saw_reset, 1, QUIC_RSTREAM_STATE_RESET_READ},
      {"reset seen, none came", QUIC_RSTREAM_STATE_RECV, kPlain, app_saw_reset, 0, QUIC_RSTREAM_STATE_RECV},
      {"stop sending", QUIC_RSTREAM_STATE_RECV, kPlain, stop, 1, QUIC_RSTREAM_STATE_RECV},
      {"stop sending, size known", QUIC_RSTREAM_STATE_SIZE_KNOWN, kPlain, stop, 1, QUIC_RSTREAM_STATE_SIZE_KNOWN},
      {"stop sending after all arrived", QUIC_RSTREAM_STATE_DATA_RECVD, kPlain, stop, 0,
       QUIC_RSTREAM_STATE_DATA_RECVD},
      {"stop sending twice", QUIC_RSTREAM_STATE_RECV, kStopSent, stop, 0, QUIC_RSTREAM_STATE_RECV},
      {"schedule without a request", QUIC_RSTREAM_STATE_RECV, kPlain, schedule_stop, 0, QUIC_RSTREAM_STATE_RECV},
      {"schedule after all arrived", QUIC_RSTREAM_STATE_DATA_RECVD, kStopSent, schedule_stop, 1,
       QUIC_RSTREAM_STATE_DATA_RECVD},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Stream 1 is opened by the server and bidirectional, so the client has a receive part for it.
    QUIC_STREAM *s = stream(1);
    if (r.prep == kFinalSize500 || r.prep == kFinalSize600) {
      // The last argument marks the end of the stream, which fixes the final size at 500 or 600
      // before the peer's reset arrives with 500.
      ASSERT_EQ(krvn_quic_recv_fc_on_data(&s->rxfc, r.prep == kFinalSize500 ? 500 : 600, 1), 1);
    }
    // Stands for a STOP_SENDING requested earlier: a second request is refused, while scheduling
    // can go ahead.
    if (r.prep == kStopSent) s->stop_sending = 1;
    // Sets the flag beforehand for the two events that must clear it; otherwise the check below
    // would pass without them doing anything.
    s->want_stop_sending = r.event == all_recvd || r.event == peer_reset;
    s->recv_state = static_cast<unsigned char>(r.from);
    const bool had_stop = s->stop_sending;
    EXPECT_EQ(r.event(&qsm_, s), r.result);
    EXPECT_EQ(s->recv_state, r.to);
    // As in the send table, the buffer goes on entering the state. RESET_READ follows RESET_RECVD,
    // which has already freed it, so that row expects its forced buffer to be left alone.
    const bool gone = r.to == QUIC_RSTREAM_STATE_DATA_READ || r.to == QUIC_RSTREAM_STATE_RESET_RECVD;
    if (r.from != r.to) {
      EXPECT_EQ(s->rstream == nullptr, gone) << "the receive buffer is freed when it is done";
    }
    // A repeated reset changes no state and leaves the planted flag alone, so only real
    // transitions are checked.
    if (r.result && (r.event == all_recvd || r.event == peer_reset) && r.from != r.to) {
      EXPECT_FALSE(s->want_stop_sending) << "no STOP_SENDING once everything arrived or the peer reset";
    }
    if (r.event == stop && r.result) {
      EXPECT_TRUE(s->stop_sending && s->want_stop_sending);
      EXPECT_EQ(s->stop_sending_aec, 5u);
      EXPECT_TRUE(s->active) << "a STOP_SENDING to send makes the stream active";
    }
    // Both scheduling rows end with the flag clear: one has no request to repeat and returns 0,
    // the other returns 1 but has nothing to ask for because all data arrived.
    if (r.event == schedule_stop || (r.event == stop && !r.result)) {
      EXPECT_EQ(s->want_stop_sending, 0u) << (had_stop ? "nothing to schedule" : "no request");
    }
    if (r.event == peer_reset && r.result && r.from != r.to) {
      EXPECT_EQ(s->peer_reset_stream_aec, 9u);
    }
    krvn_quic_stream_map_cleanup(&qsm_);
    make_map(0, true);
  }
}

TEST_F(StreamMap, AResetStopsAtWhatWasSentAndIsSentOnce) {
  QUIC_STREAM *s = stream(0);
  append(s, 1000);
  ASSERT_EQ(krvn_quic_stream_map_ensure_send_part_id(&qsm_, s), 1);
  // Consuming credit is what counts as sending here: 300 of the 1000 buffered bytes. The reset
  // takes its final size from this count and not from the buffer.
  ASSERT_EQ(krvn_quic_send_fc_consume(&s->txfc, 300), 1);
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(&qsm_, s, 41), 1);
  EXPECT_EQ(s->send_final_size, 300u) << "unsent bytes cost the peer no credit";
  EXPECT_EQ(s->reset_stream_aec, 41u);
  EXPECT_TRUE(s->want_reset_stream && s->active);
  s->want_reset_stream = 0;  // the packetiser sent the RESET_STREAM
  // The flags are only inputs; active is worked out again when update_state runs, so each direct
  // change to a flag has to be followed by it.
  krvn_quic_stream_map_update_state(&qsm_, s);
  EXPECT_FALSE(s->active);
  // The second reset reports success but changes nothing: the flag stays clear and the first code,
  // 41, is kept.
  ASSERT_EQ(krvn_quic_stream_map_reset_stream_send_part(&qsm_, s, 42), 1);
  EXPECT_FALSE(s->want_reset_stream) << "one RESET_STREAM";
  EXPECT_EQ(s->reset_stream_aec, 41u);
}

// Each row prepares one new stream and checks whether update_state makes it active. In the limit
// rows, stream 400 is the client's bidirectional stream number 100 (400 / 4), and a limit of 100
// admits numbers 0 to 99. Stream 401 has the same number but was opened by the server, so the
// limit does not apply to it.
TEST_F(StreamMap, WhatMakesAStreamActive) {
  using Setup = void (*)(StreamMap *, QUIC_STREAM *);
  const struct {
    const char *name;
    uint64_t id, credit;
    Setup setup;
    bool active;
  } rows[] = {
      {"nothing to do", 0, 1000, [](StreamMap *, QUIC_STREAM *) {}, false},
      {"data and credit", 0, 1000, [](StreamMap *, QUIC_STREAM *s) { append(s, 10); }, true},
      {"data without credit", 0, 0, [](StreamMap *, QUIC_STREAM *s) { append(s, 10); }, false},
      {"data the connection has no credit for", 0, 1000,
       [](StreamMap *m, QUIC_STREAM *s) {
         append(s, 10);
         // Uses up the connection's whole credit. The stream stays active all the same, because
         // only its own credit decides here.
         ASSERT_EQ(krvn_quic_send_fc_consume(&m->conn_tx_, 1 << 20), 1);
       },
       true},
      {"a FIN alone without credit", 0, 0, [](StreamMap *, QUIC_STREAM *s) { krvn_quic_sstream_fin(s->sstream); },
       true},
      {"data the peer asked us to stop", 0, 1000,
       [](StreamMap *, QUIC_STREAM *s) {
         // The data and credit are the same as in the active row above, so the peer's request to
         // stop is all that makes the difference.
         append(s, 10);
         s->peer_stop_sending = 1;
       },
       false},
      {"a stream limit to announce", 1, 0, [](StreamMap *, QUIC_STREAM *s) { s->want_max_stream_data = 1; }, true},
      {"a receive limit raised", 1, 0,
       [](StreamMap *, QUIC_STREAM *s) {
         ASSERT_EQ(krvn_quic_recv_fc_on_data(&s->rxfc, 1000, 0), 1);
         // Receiving and then retiring the full window of 1000 bytes makes the controller raise
         // its limit. update_state has to notice that by itself, as want_max_stream_data is not
         // set here.
         ASSERT_EQ(krvn_quic_recv_fc_on_retire(&s->rxfc, 1000, 0), 1);
       },
       true},
      {"a receive limit raised after the FIN", 1, 0,
       [](StreamMap *, QUIC_STREAM *s) {
         s->want_max_stream_data = 1;
         // Once the final size is known the peer needs no more credit, so even a limit update
         // already asked for no longer makes the stream active.
         s->recv_state = QUIC_RSTREAM_STATE_SIZE_KNOWN;
       },
       false},
      {"beyond the peer's stream limit", 4 * 100, 1000, [](StreamMap *, QUIC_STREAM *s) { append(s, 10); }, false},
      {"the peer's stream, whatever the limit", 4 * 100 + 1, 0,
       [](StreamMap *, QUIC_STREAM *s) { s->want_max_stream_data = 1; }, true},
      {"a reset to send", 0, 0, [](StreamMap *, QUIC_STREAM *s) { s->want_reset_stream = 1; }, true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    // One row drains the connection's credit, and make_map does not touch conn_tx_, so it is set
    // up anew for each row.
    ASSERT_EQ(krvn_quic_send_fc_init(&conn_tx_, nullptr), 1);
    ASSERT_EQ(krvn_quic_send_fc_raise_limit(&conn_tx_, 1 << 20), 1);
    QUIC_STREAM *s = stream(r.id, r.credit);
    r.setup(this, s);
    krvn_quic_stream_map_update_state(&qsm_, s);
    EXPECT_EQ(s->active != 0, r.active);
    // With a single stream in the map, the round-robin cursor is either that stream or null.
    EXPECT_EQ(qsm_.rr_cur, r.active ? s : nullptr);
    krvn_quic_stream_map_cleanup(&qsm_);
    make_map(0, true);
  }
}

// rr_cur must never point at an inactive stream. If the stream under the cursor stops being active
// the cursor moves to the next one, if another stream stops it stays, and with the last one it
// becomes null.
TEST_F(StreamMap, TheCursorFollowsStreamsThatStopBeingActive) {
  QUIC_STREAM *a = stream(0), *b = stream(4), *c = stream(8);
  for (QUIC_STREAM *s : {a, b, c}) {
    append(s, 10);
    krvn_quic_stream_map_update_state(&qsm_, s);
  }
  // The first stream to become active takes the cursor, and later ones join behind it.
  EXPECT_EQ(qsm_.rr_cur, a);
  a->peer_stop_sending = 1;
  krvn_quic_stream_map_update_state(&qsm_, a);
  EXPECT_EQ(qsm_.rr_cur, b);
  EXPECT_EQ(walk(false), (std::vector<uint64_t>{4, 8}));
  // c is not under the cursor, so taking it out leaves the cursor on b.
  c->peer_stop_sending = 1;
  krvn_quic_stream_map_update_state(&qsm_, c);
  EXPECT_EQ(qsm_.rr_cur, b);
  b->peer_stop_sending = 1;
  krvn_quic_stream_map_update_state(&qsm_, b);
  EXPECT_EQ(qsm_.rr_cur, nullptr) << "the only active stream went";
  EXPECT_TRUE(walk(true).empty());
}

TEST_F(StreamMap, TheRoundRobinStartMovesEverySteppingPasses) {
  // The braces are evaluated left to right, so the streams are created and become active in the
  // order 0, 4, 8, which the expected walks depend on.
  for (QUIC_STREAM *s : {stream(0), stream(4), stream(8)}) {
    append(s, 10);
    krvn_quic_stream_map_update_state(&qsm_, s);
  }
  const std::vector<uint64_t> from0{0, 4, 8}, from4{4, 8, 0}, from8{8, 0, 4};
  EXPECT_EQ(walk(false), from0) << "a walk without advance leaves the start";
  EXPECT_EQ(walk(false), from0);
  const std::vector<std::vector<uint64_t>> one = {from0, from4, from8, from0};
  // Every advancing pass starts one stream further on, so the fourth starts at 0 again and leaves
  // the start at 4 for the passes below.
  for (const auto &want : one) EXPECT_EQ(walk(true), want);
  // With a stepping of 3 the start moves only after every third advancing pass: three walks from
  // 4, three from 8, then 0.
  krvn_quic_stream_map_set_rr_stepping(&qsm_, 3);
  const std::vector<std::vector<uint64_t>> three = {from4, from4, from4, from8, from8, from8, from0};
  for (const auto &want : three) EXPECT_EQ(walk(true), want);
}

TEST_F(StreamMap, TheAcceptQueueCountsEachDirectionAndGivesCreditBack) {
  // The map takes the server's role, so streams 0, 2 and 4 are all opened by the peer and belong
  // in the accept queue.
  make_map(1, true);
  QUIC_STREAM *b0 = stream(0), *u0 = stream(2), *b1 = stream(4);
  for (QUIC_STREAM *s : {b0, u0, b1}) krvn_quic_stream_map_push_accept_queue(&qsm_, s);
  EXPECT_EQ(krvn_quic_stream_map_get_accept_queue_len(&qsm_, 0), 2u);
  EXPECT_EQ(krvn_quic_stream_map_get_accept_queue_len(&qsm_, 1), 1u);
  EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&qsm_), 3u);
  EXPECT_EQ(krvn_quic_stream_map_peek_accept_queue(&qsm_), b0);
  // Counts two bidirectional and one unidirectional stream as opened by the peer, so that the
  // removals below have something to retire.
  ASSERT_EQ(krvn_quic_recv_fc_on_data(&max_bidi_, 2, 0), 1);
  ASSERT_EQ(krvn_quic_recv_fc_on_data(&max_uni_, 1, 0), 1);
  // Taking a stream out of the queue retires one unit in the controller of its own direction,
  // which is how the peer earns room for another stream. The bidirectional count stays at 0.
  krvn_quic_stream_map_remove_from_accept_queue(&qsm_, u0, 5000);
  EXPECT_EQ(krvn_quic_stream_map_get_accept_queue_len(&qsm_, 1), 0u);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&max_uni_), 1u);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&max_bidi_), 0u);
  krvn_quic_stream_map_remove_from_accept_queue(&qsm_, b0, 5000);
  // The queue gives streams out in the order they were pushed, so b1 follows b0.
  EXPECT_EQ(krvn_quic_stream_map_peek_accept_queue(&qsm_), b1);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&max_bidi_), 1u);
  krvn_quic_stream_map_remove_from_accept_queue(&qsm_, b1, 5000);
  EXPECT_EQ(krvn_quic_stream_map_peek_accept_queue(&qsm_), nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&qsm_), 0u);
}

// Of the four streams only two need flushing: sending has unacknowledged data, and fin_sent waits
// for its data and FIN. acked has no FIN but every byte is acknowledged, and unwritten never had
// any data, so neither is counted.
TEST_F(StreamMap, TheShutdownFlushEndsWhenTheLastFlushedStreamIsAcknowledged) {
  QUIC_STREAM *sending = stream(0), *fin_sent = stream(4), *acked = stream(8), *unwritten = stream(12);
  for (QUIC_STREAM *s : {sending, fin_sent, acked}) {
    append(s, 100);
    ASSERT_EQ(krvn_quic_stream_map_ensure_send_part_id(&qsm_, s), 1);
  }
  ASSERT_EQ(krvn_quic_sstream_mark_acked(acked->sstream, 0, 99), 1);
  // The FIN has to be set first, as all_data_sent is refused without one.
  krvn_quic_sstream_fin(fin_sent->sstream);
  ASSERT_EQ(krvn_quic_stream_map_notify_all_data_sent(&qsm_, fin_sent), 1);
  krvn_quic_stream_map_begin_shutdown_flush(&qsm_);
  EXPECT_EQ(qsm_.num_shutdown_flush, 2u);
  EXPECT_FALSE(acked->shutdown_flush || unwritten->shutdown_flush);
  EXPECT_FALSE(krvn_quic_stream_map_is_shutdown_flush_finished(&qsm_));

  ASSERT_EQ(krvn_quic_sstream_mark_acked(sending->sstream, 0, 99), 1);
  // The acknowledgement alone does not change the count; update_state sees that nothing is
  // outstanding and takes the stream out of the flush. Without a FIN the send part stays in SEND.
  krvn_quic_stream_map_update_state(&qsm_, sending);
  EXPECT_EQ(qsm_.num_shutdown_flush, 1u);
  EXPECT_EQ(sending->send_state, QUIC_SSTREAM_STATE_SEND);

  ASSERT_EQ(krvn_quic_sstream_mark_acked(fin_sent->sstream, 0, 99), 1);
  ASSERT_EQ(krvn_quic_sstream_mark_acked_fin(fin_sent->sstream), 1);
  // With data and FIN both acknowledged, update_state also moves the send part on to DATA_RECVD,
  // and the count reaches 0.
  krvn_quic_stream_map_update_state(&qsm_, fin_sent);
  EXPECT_EQ(fin_sent->send_state, QUIC_SSTREAM_STATE_DATA_RECVD);
  EXPECT_TRUE(krvn_quic_stream_map_is_shutdown_flush_finished(&qsm_));
}

TEST_F(StreamMap, CollectionFreesDeletedStreamsWithNothingLeftToDo) {
  QUIC_STREAM *done = stream(2);  // ours, unidirectional: no receive part
  append(done, 10);
  krvn_quic_sstream_fin(done->sstream);
  ASSERT_EQ(krvn_quic_stream_map_ensure_send_part_id(&qsm_, done), 1);
  ASSERT_EQ(krvn_quic_stream_map_notify_all_data_sent(&qsm_, done), 1);
  QUIC_STREAM *reading = stream(0);  // deleted, its receive part still open
  QUIC_STREAM *queued = stream(3);   // the peer's, never accepted
  krvn_quic_stream_map_push_accept_queue(&qsm_, queued);
  // Marking a stream deleted does not free it. update_state decides whether both parts are
  // finished and sets ready_for_gc.
  for (QUIC_STREAM *s : {done, reading, queued}) {
    s->deleted = 1;
    krvn_quic_stream_map_update_state(&qsm_, s);
  }
  EXPECT_FALSE(done->ready_for_gc) << "the data is not acknowledged yet";
  ASSERT_EQ(krvn_quic_sstream_mark_acked(done->sstream, 0, 9), 1);
  ASSERT_EQ(krvn_quic_sstream_mark_acked_fin(done->sstream), 1);
  // The same call first completes the send part and then finds the stream collectable, so no
  // separate acknowledgement event is needed.
  krvn_quic_stream_map_update_state(&qsm_, done);
  EXPECT_TRUE(done->ready_for_gc);
  EXPECT_FALSE(reading->ready_for_gc);
  // An acknowledged STOP_SENDING finishes the receive part although its data never ended; the
  // forced RESET_RECVD finishes the send part.
  reading->acked_stop_sending = 1;
  reading->send_state = QUIC_SSTREAM_STATE_RESET_RECVD;
  krvn_quic_stream_map_update_state(&qsm_, reading);
  queued->acked_stop_sending = 1;
  krvn_quic_stream_map_update_state(&qsm_, queued);
  // queued is marked ready like the others, so the flag alone does not get a stream freed: its
  // place in the accept queue holds it back below.
  EXPECT_TRUE(reading->ready_for_gc && queued->ready_for_gc);

  // Frees done and reading, so their pointers are dead from here on and the checks go by ID.
  krvn_quic_stream_map_gc(&qsm_);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, 2), nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, 0), nullptr);
  EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm_, 3), queued) << "a stream waiting to be accepted stays";
  EXPECT_EQ(krvn_quic_stream_map_get_total_accept_queue_len(&qsm_), 1u);
}

TEST_F(StreamMap, VisitingSeesEveryStreamOnce) {
  std::vector<uint64_t> ids;
  // IDs 0 to 199 cover all four stream types, 50 of each.
  for (uint64_t id = 0; id < 200; ++id) stream(id);
  krvn_quic_stream_map_visit(
      &qsm_, [](QUIC_STREAM *s, void *arg) { static_cast<std::vector<uint64_t> *>(arg)->push_back(s->id); }, &ids);
  // The visit promises no order, so the IDs are sorted before they are compared. The size check
  // and the one-by-one match together rule out missing and repeated streams.
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 200u);
  for (uint64_t id = 0; id < 200; ++id) EXPECT_EQ(ids[id], id);
  // The argument is a stream's number within its direction, counted from 0, not its ID: a limit of
  // 100 admits 99 and refuses 100.
  EXPECT_TRUE(krvn_quic_stream_map_is_local_allowed_by_stream_limit(&qsm_, 99, 0));
  EXPECT_FALSE(krvn_quic_stream_map_is_local_allowed_by_stream_limit(&qsm_, 100, 1));
  make_map(0, false);
  EXPECT_TRUE(krvn_quic_stream_map_is_local_allowed_by_stream_limit(&qsm_, UINT64_MAX, 1)) << "no limit";
}

// Runs once with failing allocations under the stream code's prefix and once under the hash
// table's, so the creation fails at different points.
TEST(StreamMapAlloc, AStreamWithoutMemoryIsNotMade) {
  for (const char *prefix : {"ssl/quic/", "crypto/lhash/"}) {
    SCOPED_TRACE(prefix);
    qtest::FreshOpener opener;
    ASSERT_EQ(qtest::failing::install(prefix), 1);
    QUIC_STREAM_MAP qsm{};
    ASSERT_EQ(krvn_quic_stream_map_init(&qsm, nullptr, nullptr, nullptr, nullptr, 0), 1);
    // Switched on only after the map has been set up, so that the failure falls inside the
    // stream's creation.
    qtest::failing::after = 0;
    EXPECT_EQ(krvn_quic_stream_map_alloc(&qsm, 4, 0), nullptr);
    qtest::failing::after = -1;
    // The failed attempt must not leave a registered ID behind, or the retry below would be
    // refused as a duplicate.
    EXPECT_EQ(krvn_quic_stream_map_get_by_id(&qsm, 4), nullptr);
    EXPECT_NE(krvn_quic_stream_map_alloc(&qsm, 4, 0), nullptr);
    krvn_quic_stream_map_cleanup(&qsm);
  }
}

}  // namespace
