// The frame-in-flight dispatcher. The owner's callbacks write what they
// are told into one log, so order and omissions show in a string.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "include/internal/quic_fifd.h"

namespace {

// Runs the dispatcher against a real ack manager, packet record pool, control frame queue and send
// streams; only the clock and the owner's callbacks belong to the test. A typical test builds a
// packet record, commits it and then has the ack manager acknowledge it, declare it lost or
// discard its number space. The fate comes back through the dispatcher to the streams, the queue
// and the callbacks. The tests then compare the log, the next range a stream would send and the
// number of records still in use.
constexpr uint64_t kCrypto = QUIC_TXPIM_CRYPTO_STREAM_ID;
constexpr KRVN_TIME kMs = 1000000;

// UINT64_MAX stands for "no stream" and prints as "-", as in "regen 11 -" for a lost CRYPTO range
// or "regen 10 -" for MAX_DATA.
std::string id_name(uint64_t id) { return id == UINT64_MAX ? "-" : std::to_string(id); }

class FifdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    krvn_statm_init(&statm_);
    cc_ = krvn_cc_newreno_method.new_cc(now, this);
    ackm_ = krvn_ackm_new(now, this, &statm_, &krvn_cc_newreno_method, cc_);
    txpim_ = krvn_quic_txpim_new();
    cfq_ = krvn_quic_cfq_new();
    ASSERT_TRUE(cc_ != nullptr && ackm_ != nullptr && txpim_ != nullptr && cfq_ != nullptr);
    ASSERT_EQ(krvn_quic_fifd_init(&fifd_, cfq_, ackm_, txpim_, get_sstream, this, regen, this, confirm, this, updated,
                                  this, nullptr, nullptr),
              1);
  }
  // The order matters: the discards run while the queue, the pool and the streams still exist,
  // because records and frames go back to them. The streams are freed but stay in the map, so a
  // test that calls this by hand must clear streams_ before going on.
  void TearDown() override {
    // Discarding hands every record still registered back to the manager.
    for (int space = 0; space < QUIC_PN_SPACE_NUM; ++space) krvn_ackm_on_pkt_space_discarded(ackm_, space);
    krvn_ackm_free(ackm_);
    krvn_quic_cfq_free(cfq_);
    krvn_quic_txpim_free(txpim_);
    krvn_cc_newreno_method.free(cc_);
    for (auto &[key, s] : streams_) krvn_quic_sstream_free(s);
    krvn_statm_destroy(&statm_);
  }

  static KRVN_TIME now(void *arg) { return static_cast<FifdTest *>(arg)->t_; }
  static FifdTest *self(void *arg) { return static_cast<FifdTest *>(arg); }
  // The space counts only for CRYPTO; other ids are filed under space 0, so stream 4 in a packet
  // of space 2 is found at {4, 0}. An id not in the map gives nullptr, which is how tests present
  // a stream without a send part.
  static QUIC_SSTREAM *get_sstream(uint64_t id, uint32_t space, void *arg) {
    auto &m = self(arg)->streams_;
    const auto it = m.find({id, id == kCrypto ? space : 0});
    return it == m.end() ? nullptr : it->second;
  }
  static void regen(uint64_t type, uint64_t id, QUIC_TXPIM_PKT *, void *arg) { self(arg)->note("regen", type, id); }
  static void confirm(uint64_t type, uint64_t id, QUIC_TXPIM_PKT *, void *arg) { self(arg)->note("confirm", type, id); }
  static void updated(uint64_t id, void *arg) {
    std::string &l = self(arg)->log_;
    l += (l.empty() ? "" : " ") + std::string("updated ") + id_name(id);
  }
  // The type is the QUIC frame type in two hex digits: 04 is RESET_STREAM, 05 STOP_SENDING and 11
  // MAX_STREAM_DATA, so "regen 11 4" asks for a new MAX_STREAM_DATA on stream 4.
  void note(const char *what, uint64_t type, uint64_t id) {
    char t[8];
    std::snprintf(t, sizeof t, "%02x", static_cast<unsigned>(type));
    log_ += (log_.empty() ? "" : " ") + std::string(what) + " " + t + " " + id_name(id);
  }

  // A send stream of n bytes (FIN after them when fin); CRYPTO streams are
  // per space.
  QUIC_SSTREAM *stream(uint64_t id, size_t n, bool fin = false, uint32_t space = 0) {
    QUIC_SSTREAM *s = krvn_quic_sstream_new(4096);
    EXPECT_NE(s, nullptr);
    std::vector<unsigned char> data(n, 0x5a);
    size_t consumed = 0;
    EXPECT_EQ(krvn_quic_sstream_append(s, data.data(), n, &consumed), 1);
    EXPECT_EQ(consumed, n);
    if (fin) krvn_quic_sstream_fin(s);
    // The map owns the stream from here and TearDown frees it. A test that frees one earlier must
    // erase its entry too, or it would be freed twice.
    streams_[{id, id == kCrypto ? space : 0}] = s;
    return s;
  }

  // The end is inclusive: 0 to 9 is ten bytes. Two forms carry no bytes: start UINT64_MAX with end
  // 0 means no data at all, and end = start - 1 with fin set means the FIN alone.
  struct Chunk {
    uint64_t id, start, end;
    bool fin = false, stop_sending = false, reset_stream = false;
  };
  // A packet record of the chunks and flags given, committed.
  QUIC_TXPIM_PKT *packet(uint32_t space, std::vector<Chunk> chunks) {
    // The record is only filled in here; registering it is left to commit(). Tests use the gap
    // between the two to add control frames or set the had_ flags, which must be in place before
    // the commit.
    QUIC_TXPIM_PKT *p = krvn_quic_txpim_pkt_alloc(txpim_);
    EXPECT_NE(p, nullptr);
    for (const Chunk &c : chunks) {
      QUIC_TXPIM_CHUNK x{};
      x.stream_id = c.id;
      x.start = c.start;
      x.end = c.end;
      x.has_fin = c.fin;
      x.has_stop_sending = c.stop_sending;
      x.has_reset_stream = c.reset_stream;
      EXPECT_EQ(krvn_quic_txpim_pkt_append_chunk(p, &x), 1);
    }
    // Numbers run from 0 separately in each space and are used up when the record is built, so the
    // second packet(2, ...) of a test is packet 1 whether or not the first was committed.
    p->ackm_pkt.pkt_num = next_pn_[space]++;
    p->ackm_pkt.pkt_space = space;
    p->ackm_pkt.num_bytes = 100;
    p->ackm_pkt.time = t_;
    p->ackm_pkt.largest_acked = UINT64_MAX;
    p->ackm_pkt.is_inflight = 1;
    p->ackm_pkt.is_ack_eliciting = 1;
    return p;
  }
  // On 0 the record still belongs to the caller, who has to release it to the pool. On 1 it is the
  // ack manager's until its fate is known.
  int commit(QUIC_TXPIM_PKT *p) { return krvn_quic_fifd_pkt_commit(&fifd_, p); }
  // The record returns to the pool during this call, so p must not be read afterwards.
  void lose(const QUIC_TXPIM_PKT *p) {
    ASSERT_EQ(krvn_ackm_mark_packet_pseudo_lost(ackm_, p->ackm_pkt.pkt_space, p->ackm_pkt.pkt_num), 1);
  }
  // The clock moves on 10 ms first, so the ACK arrives later than the packet was sent. The range
  // covers pn alone; lower numbers are not acknowledged along with it.
  void acknowledge(uint32_t space, uint64_t pn) {
    t_ += 10 * kMs;
    KRVN_QUIC_ACK_RANGE r{pn, pn};
    KRVN_QUIC_FRAME_ACK f{};
    f.ack_ranges = &r;
    f.num_ack_ranges = 1;
    ASSERT_EQ(krvn_ackm_on_rx_ack_frame(ackm_, &f, static_cast<int>(space)), 1);
  }
  // The first range still to send: "offset+len" and "fin" when set.
  static std::string to_send(QUIC_SSTREAM *s) {
    KRVN_QUIC_FRAME_STREAM h{};
    QUIC_QTX_IOVEC iov[2];
    size_t n = 2;
    if (!krvn_quic_sstream_get_stream_frame(s, 0, &h, iov, &n)) return "nothing";
    return std::to_string(h.offset) + "+" + std::to_string(h.len) + (h.is_fin ? " fin" : "");
  }

  KRVN_TIME t_ = 1000 * kMs;
  KRVN_STATM statm_;
  KRVN_CC_DATA *cc_ = nullptr;
  KRVN_ACKM *ackm_ = nullptr;
  QUIC_TXPIM *txpim_ = nullptr;
  QUIC_CFQ *cfq_ = nullptr;
  QUIC_FIFD fifd_{};
  std::map<std::pair<uint64_t, uint32_t>, QUIC_SSTREAM *> streams_;
  uint64_t next_pn_[QUIC_PN_SPACE_NUM] = {};
  std::string log_;
};

// Each call leaves out one of the five required arguments and keeps the others valid, so the
// refusal can only come from that one.
TEST_F(FifdTest, InitNeedsTheQueueManagersLookupAndRegenerate) {
  QUIC_FIFD f{};
  f.cfq = cfq_;
  const auto gs = get_sstream;
  const auto rg = regen;
  EXPECT_EQ(krvn_quic_fifd_init(&f, nullptr, ackm_, txpim_, gs, this, rg, this, confirm, this, updated, this, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_fifd_init(&f, cfq_, nullptr, txpim_, gs, this, rg, this, confirm, this, updated, this, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_fifd_init(&f, cfq_, ackm_, nullptr, gs, this, rg, this, confirm, this, updated, this, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_fifd_init(&f, cfq_, ackm_, txpim_, nullptr, this, rg, this, confirm, this, updated, this, nullptr, nullptr), 0);
  EXPECT_EQ(krvn_quic_fifd_init(&f, cfq_, ackm_, txpim_, gs, this, nullptr, this, confirm, this, updated, this, nullptr, nullptr), 0);
  EXPECT_EQ(f.ackm, nullptr) << "a refused init stores nothing";
}

// A FIN-only chunk has end = start - 1: no range, the FIN at start.
TEST_F(FifdTest, FinOnlyChunkMarksTheFinWithFinalSizeStart) {
  QUIC_SSTREAM *s = stream(4, 10, true);
  QUIC_TXPIM_PKT *data = packet(2, {{4, 0, 9}});
  // Bytes 0 to 9 are now marked as sent, but the chunk had no FIN, so an empty frame at offset 10
  // that carries it is still due.
  ASSERT_EQ(commit(data), 1);
  EXPECT_EQ(to_send(s), "10+0 fin");
  ASSERT_EQ(commit(packet(2, {{4, 10, 9, true}})), 1);
  EXPECT_EQ(to_send(s), "nothing");
  EXPECT_EQ(s->sent_final_size, 1u);

  // A FIN at another size than the stream's is refused, and so is the
  // commit.
  QUIC_SSTREAM *t = stream(8, 10, true);
  QUIC_TXPIM_PKT *bad = packet(2, {{8, 11, 10, true}});
  EXPECT_EQ(commit(bad), 0);
  EXPECT_EQ(t->sent_final_size, 0u);
  krvn_quic_txpim_pkt_release(txpim_, bad);
}

TEST_F(FifdTest, LostCryptoRangeIsSentAgainWithoutStreamUpdate) {
  QUIC_SSTREAM *c = stream(kCrypto, 100, false, 1);
  QUIC_SSTREAM *other_space = stream(kCrypto, 100, false, 0);
  QUIC_TXPIM_PKT *p = packet(1, {{kCrypto, 0, 49}});
  ASSERT_EQ(commit(p), 1);
  ASSERT_EQ(commit(packet(0, {{kCrypto, 0, 99}})), 1);
  EXPECT_EQ(to_send(c), "50+50");
  // Bytes 0 to 49 join the unsent 50 to 99 again, so the next range is the whole 100 bytes.
  lose(p);
  EXPECT_EQ(log_, "regen 11 -");
  EXPECT_EQ(to_send(c), "0+100");
  EXPECT_EQ(to_send(other_space), "nothing") << "the lookup is by the packet's space";
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 1u);
}

TEST_F(FifdTest, LostStreamFramesAreRegeneratedInOrder) {
  const struct {
    const char *name;
    Chunk chunk;
    const char *log;
    const char *to_send;
  } rows[] = {
      {"reset and stop, no data", {4, UINT64_MAX, 0, false, true, true}, "regen 05 4 regen 04 4 regen 11 4", "nothing"},
      {"with data", {4, 0, 9, false, true, true}, "regen 05 4 regen 04 4 regen 11 4 updated 4", "0+10"},
      {"data only", {4, 5, 9}, "regen 11 4 updated 4", "5+5"},
      {"FIN only", {4, 20, 19, true}, "regen 11 4 updated 4", "20+0 fin"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    QUIC_SSTREAM *s = stream(4, 20, true);
    // The whole stream and its FIN go out first, so nothing is left to send. Whatever to_send
    // shows after the loss therefore comes from the row's own chunk: losing 5 to 9 gives "5+5".
    ASSERT_EQ(commit(packet(2, {{4, 0, 19, true}})), 1);
    QUIC_TXPIM_PKT *p = packet(2, {row.chunk});
    ASSERT_EQ(commit(p), 1);
    lose(p);
    EXPECT_EQ(log_, row.log);
    EXPECT_EQ(to_send(s), row.to_send);
    krvn_quic_sstream_free(s);
    streams_.erase({4, 0});
  }
}

// A stream without a send buffer (a peer's unidirectional stream, or one
// reset) has no ranges to mark, but its STOP_SENDING, RESET_STREAM and
// MAX_STREAM_DATA are still confirmed or built again.
TEST_F(FifdTest, ChunkOfAStreamWithoutSendPartKeepsOnlyItsFramesWithoutData) {
  stream(0, 10);
  QUIC_TXPIM_PKT *p = packet(2, {{8, 0, 9, true, true, true}, {0, 0, 9}, {12, 0, 9}});
  ASSERT_EQ(commit(p), 1) << "nothing to mark for streams 8 and 12";
  lose(p);
  // The chunks were added as 8, 0, 12 but are handled in ascending stream id. Only stream 0 has a
  // send buffer, so only it is reported as updated.
  EXPECT_EQ(log_, "regen 11 0 updated 0 regen 05 8 regen 04 8 regen 11 8 regen 11 12");
  log_.clear();
  p = packet(2, {{8, UINT64_MAX, 0, false, true, true}});
  ASSERT_EQ(commit(p), 1);
  acknowledge(2, p->ackm_pkt.pkt_num);
  EXPECT_EQ(log_, "confirm 05 8 confirm 04 8");
}

TEST_F(FifdTest, AcknowledgedRangesConfirmFramesAndFinishStreams) {
  QUIC_SSTREAM *s = stream(4, 20, true);
  ASSERT_EQ(commit(packet(2, {{4, 0, 9}})), 1);
  ASSERT_EQ(commit(packet(2, {{4, 10, 19, true, true, true}})), 1);
  acknowledge(2, 0);
  // Packet 0 carried just bytes 0 to 9. Unlike a loss, an acknowledgement reports the stream only
  // once all 20 bytes and the FIN are covered, which packet 1 completes.
  EXPECT_EQ(log_, "");
  acknowledge(2, 1);
  EXPECT_EQ(log_, "confirm 05 4 confirm 04 4 updated 4");
  EXPECT_EQ(krvn_quic_sstream_is_totally_acked(s), 1);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 0u);
}

// Counts the frames the queue has given back. The counter lives for one fate only, so all three
// frames must be released before the loop body ends.
struct Frames {
  int released = 0;
  static void release(unsigned char *, size_t, void *arg) { ++static_cast<Frames *>(arg)->released; }
};

TEST_F(FifdTest, ControlFrameFreedOnAckOrDiscardAndQueuedAgainOnLoss) {
  enum Fate { kAcked, kLost, kDiscarded };
  for (const Fate fate : {kAcked, kLost, kDiscarded}) {
    SCOPED_TRACE(fate);
    Frames frames;
    static unsigned char bytes[3] = {0x19, 0x01, 0x02};
    QUIC_CFQ_ITEM *waiting = krvn_quic_cfq_add_frame(cfq_, 5, 1, 0x19, 0, bytes, 1, Frames::release, &frames);
    QUIC_CFQ_ITEM *sent = krvn_quic_cfq_add_frame(cfq_, 5, 1, 0x19, 0, bytes + 1, 1, Frames::release, &frames);
    QUIC_CFQ_ITEM *unreliable = krvn_quic_cfq_add_frame(cfq_, 9, 1, 0x1b, QUIC_CFQ_ITEM_FLAG_UNRELIABLE, bytes + 2, 1,
                                                        Frames::release, &frames);
    QUIC_TXPIM_PKT *p = packet(1, {});
    krvn_quic_txpim_pkt_add_cfq_item(p, sent);
    krvn_quic_txpim_pkt_add_cfq_item(p, unreliable);
    ASSERT_EQ(commit(p), 1);
    EXPECT_EQ(krvn_quic_cfq_item_get_state(sent), QUIC_CFQ_STATE_TX);
    // Both waiting and sent have priority 5, and sent is no longer in line while its packet is in
    // flight.
    EXPECT_EQ(krvn_quic_cfq_get_priority_head(cfq_, 1), waiting);
    if (fate == kAcked) {
      acknowledge(1, p->ackm_pkt.pkt_num);
      EXPECT_EQ(frames.released, 2);
      EXPECT_EQ(krvn_quic_cfq_get_priority_head(cfq_, 1), waiting);
    } else if (fate == kLost) {
      lose(p);
      EXPECT_EQ(frames.released, 1) << "only the unreliable one";
      EXPECT_EQ(krvn_quic_cfq_get_priority_head(cfq_, 1), sent) << "back before its equals";
      EXPECT_EQ(krvn_quic_cfq_item_get_priority_next(sent, 1), waiting);
      krvn_quic_cfq_release(cfq_, sent);
    } else {
      ASSERT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, 1), 1);
      EXPECT_EQ(frames.released, 2);
    }
    krvn_quic_cfq_release(cfq_, waiting);
    EXPECT_EQ(frames.released, 3);
    EXPECT_EQ(log_, "");
    EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 0u);
    // Each fate gets fresh managers, with packet numbers starting at 0 again to match. SetUp has
    // to follow even after the last fate, because the framework calls TearDown once more and needs
    // live objects.
    TearDown();
    streams_.clear();
    next_pn_[1] = 0;
    SetUp();
  }
}

TEST_F(FifdTest, LostConnectionFramesAreRegeneratedInFixedOrder) {
  const struct {
    const char *name;
    bool hs_done, max_data, bidi, uni, ack, conn_close;
    const char *log;
  } rows[] = {
      {"ACK and MAX_DATA", false, true, false, false, true, false, "regen 10 - regen 03 -"},
      {"all", true, true, true, true, true, true, "regen 1e - regen 10 - regen 12 - regen 13 - regen 03 -"},
      {"CONNECTION_CLOSE alone", false, false, false, false, false, true, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    QUIC_TXPIM_PKT *p = packet(2, {});
    p->had_handshake_done_frame = row.hs_done;
    p->had_max_data_frame = row.max_data;
    p->had_max_streams_bidi_frame = row.bidi;
    p->had_max_streams_uni_frame = row.uni;
    p->had_ack_frame = row.ack;
    p->had_conn_close = row.conn_close;
    ASSERT_EQ(commit(p), 1);
    lose(p);
    EXPECT_EQ(log_, row.log);
  }
}

TEST_F(FifdTest, CommitRefusedByTheAckManager) {
  stream(4, 10);
  // A discarded space accepts no more packets, which makes the ack manager turn down the commit.
  ASSERT_EQ(krvn_ackm_on_pkt_space_discarded(ackm_, 0), 1);
  QUIC_TXPIM_PKT *p = packet(0, {{4, 0, 9}});
  EXPECT_EQ(commit(p), 0);
  krvn_quic_txpim_pkt_release(txpim_, p);
}

}  // namespace
