// The TX packet information manager: chunk logs, their order, and the
// records' reuse.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "include/internal/quic_txpim.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

constexpr uint64_t kCrypto = QUIC_TXPIM_CRYPTO_STREAM_ID;

// The end is inclusive: start 0 with 10 bytes gives 0 to 9. With length 0 the end falls one below
// the start, which marks a chunk without data.
QUIC_TXPIM_CHUNK chunk(uint64_t stream_id, uint64_t start, uint64_t len = 10) {
  QUIC_TXPIM_CHUNK c{};
  c.stream_id = stream_id;
  c.start = start;
  c.end = start + len - 1;
  return c;
}

// Gives each test one manager and one record. A test that releases pkt_ has to put a live record
// back, since TearDown releases whatever it points to.
class TxpimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(txpim_ = krvn_quic_txpim_new(), nullptr);
    ASSERT_NE(pkt_ = krvn_quic_txpim_pkt_alloc(txpim_), nullptr);
  }
  void TearDown() override {
    // The record goes back before its manager is freed. It is null if an assertion in SetUp
    // failed, as gtest runs TearDown even then.
    if (pkt_ != nullptr) krvn_quic_txpim_pkt_release(txpim_, pkt_);
    krvn_quic_txpim_free(txpim_);
  }

  // The log as "stream:start" pairs in the order read.
  std::string chunks() {
    std::string out;
    // Reading through this call is what puts an appended log in order, so the string shows what
    // any reader would see.
    const QUIC_TXPIM_CHUNK *c = krvn_quic_txpim_pkt_get_chunks(pkt_);
    for (size_t i = 0; i < krvn_quic_txpim_pkt_get_num_chunks(pkt_); ++i) {
      out += (out.empty() ? "" : " ") + (c[i].stream_id == kCrypto ? std::string("crypto") : std::to_string(c[i].stream_id));
      out += ":" + std::to_string(c[i].start);
    }
    return out;
  }

  QUIC_TXPIM *txpim_ = nullptr;
  QUIC_TXPIM_PKT *pkt_ = nullptr;
};

TEST_F(TxpimTest, ChunksByStreamThenStart) {
  struct Row {
    const char *name;
    std::vector<std::pair<uint64_t, uint64_t>> appended;
    const char *read;
  };
  // The stream ID decides first and the start second, both compared as unsigned 64-bit values. In
  // the third row a signed comparison would put 2^63 before 5, and stream 0 leads although its
  // start is the largest. The CRYPTO ID sorts after the stream IDs used here.
  const Row rows[] = {
      {"streams 8, 0, CRYPTO, 4", {{8, 0}, {0, 0}, {kCrypto, 0}, {4, 0}}, "0:0 4:0 8:0 crypto:0"},
      {"one stream from 100, then 0", {{4, 100}, {4, 0}}, "4:0 4:100"},
      {"starts above 2^63", {{1, UINT64_C(1) << 63}, {1, 5}, {0, UINT64_MAX - 9}}, "0:18446744073709551606 1:5 1:9223372036854775808"},
      {"one chunk", {{12, 7}}, "12:7"},
      {"none", {}, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // All rows share one record, so the chunks of the row before must go first.
    krvn_quic_txpim_pkt_clear_chunks(pkt_);
    for (const auto &[id, start] : r.appended) {
      const QUIC_TXPIM_CHUNK c = chunk(id, start);
      ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &c), 1);
    }
    EXPECT_EQ(chunks(), r.read);
  }
}

// A chunk's other fields travel with it through the sort.
TEST_F(TxpimTest, ChunksKeepTheirFields) {
  // Length 0 at start 30 gives end 29. The chunk stands for a FIN without data.
  QUIC_TXPIM_CHUNK fin_only = chunk(8, 30, 0);
  fin_only.has_fin = 1;
  QUIC_TXPIM_CHUNK reset = chunk(4, 0, 5);
  reset.has_reset_stream = 1;
  reset.has_stop_sending = 1;
  ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &fin_only), 1);
  ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &reset), 1);
  const QUIC_TXPIM_CHUNK *c = krvn_quic_txpim_pkt_get_chunks(pkt_);
  // Stream 4 was appended second but is read first, and its end and flags have to move with it.
  EXPECT_EQ(c[0].stream_id, 4u);
  EXPECT_EQ(c[0].end, 4u);
  EXPECT_TRUE(c[0].has_reset_stream && c[0].has_stop_sending && !c[0].has_fin);
  EXPECT_EQ(c[1].start, 30u);
  EXPECT_EQ(c[1].end, 29u) << "no data: end below start";
  EXPECT_TRUE(c[1].has_fin && !c[1].has_reset_stream && !c[1].has_stop_sending);
}

// Disorder put in after a read stays until the next append: the log is
// sorted only when read after an append.
TEST_F(TxpimTest, SortedOnlyAfterAnAppend) {
  for (uint64_t id : {8, 0, 4}) {
    const QUIC_TXPIM_CHUNK c = chunk(id, 0);
    ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &c), 1);
  }
  ASSERT_EQ(chunks(), "0:0 4:0 8:0");
  // The cast allows a change behind the manager's back, which no append records.
  auto *log = const_cast<QUIC_TXPIM_CHUNK *>(krvn_quic_txpim_pkt_get_chunks(pkt_));
  std::swap(log[0], log[2]);
  // The swapped order is still there, so a read without a new append does not sort.
  EXPECT_EQ(chunks(), "8:0 4:0 0:0");
  // One append is enough to have the whole log sorted at the next read, not just the new chunk
  // placed.
  const QUIC_TXPIM_CHUNK c = chunk(2, 0);
  ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &c), 1);
  EXPECT_EQ(chunks(), "0:0 2:0 4:0 8:0");
}

TEST_F(TxpimTest, AtMost512Chunks) {
  for (uint64_t i = 0; i < QUIC_TXPIM_MAX_CHUNKS; ++i) {
    // IDs run down from 512 to 1, so a full log has to be reversed by the sort: the first read is
    // 1 and the last 512.
    const QUIC_TXPIM_CHUNK c = chunk(QUIC_TXPIM_MAX_CHUNKS - i, 0);
    ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &c), 1) << i;
  }
  const QUIC_TXPIM_CHUNK extra = chunk(0, 0);
  // The refused chunk has ID 0 and would sort to the front, so the checks below would show it if
  // it had been stored.
  EXPECT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &extra), 0);
  ASSERT_EQ(krvn_quic_txpim_pkt_get_num_chunks(pkt_), QUIC_TXPIM_MAX_CHUNKS);
  const QUIC_TXPIM_CHUNK *c = krvn_quic_txpim_pkt_get_chunks(pkt_);
  EXPECT_EQ(c[0].stream_id, 1u);
  EXPECT_EQ(c[QUIC_TXPIM_MAX_CHUNKS - 1].stream_id, QUIC_TXPIM_MAX_CHUNKS);
  // Cleared, the log takes chunks again.
  krvn_quic_txpim_pkt_clear_chunks(pkt_);
  EXPECT_EQ(krvn_quic_txpim_pkt_get_num_chunks(pkt_), 0u);
  EXPECT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &extra), 1);
}

TEST_F(TxpimTest, ControlFramesNewestFirst) {
  QUIC_CFQ_ITEM first{}, second{};
  // The links start out pointing at something, so the nulls checked below must have been written
  // by the add and not left over from initialisation.
  first.pkt_prev = first.pkt_next = &second;
  krvn_quic_txpim_pkt_add_cfq_item(pkt_, &first);
  krvn_quic_txpim_pkt_add_cfq_item(pkt_, &second);
  EXPECT_EQ(pkt_->retx_head, &second);
  EXPECT_EQ(second.pkt_next, &first);
  EXPECT_EQ(first.pkt_next, nullptr);
  // The list is linked forwards only: second now stands before first, yet first's back link stays
  // null.
  EXPECT_EQ(first.pkt_prev, nullptr);
  EXPECT_EQ(second.pkt_prev, nullptr);
}

TEST_F(TxpimTest, ReusedRecordComesBackClean) {
  // Every field checked after the reuse is first given a value other than its clean one, so a
  // field missed by the reset shows up. A field added to the record belongs in both halves of the
  // test.
  pkt_->ackm_pkt.pkt_num = 5;
  pkt_->ackm_pkt.num_bytes = 1200;
  pkt_->ackm_pkt.time = 77;
  pkt_->ackm_pkt.largest_acked = 3;
  pkt_->ackm_pkt.pkt_space = QUIC_PN_SPACE_APP;
  pkt_->ackm_pkt.is_inflight = pkt_->ackm_pkt.is_ack_eliciting = 1;
  pkt_->ackm_pkt.is_pto_probe = pkt_->ackm_pkt.is_mtu_probe = 1;
  pkt_->ackm_pkt.on_lost = pkt_->ackm_pkt.on_acked = pkt_->ackm_pkt.on_discarded = [](void *) {};
  pkt_->ackm_pkt.cb_arg = this;
  // The links only need to be non-null, so the record points at itself.
  pkt_->ackm_pkt.anext = pkt_->ackm_pkt.aprev = &pkt_->ackm_pkt;
  pkt_->ackm_pkt.anext_newly_acked = pkt_->ackm_pkt.anext_lost = &pkt_->ackm_pkt;
  QUIC_CFQ_ITEM item{};
  krvn_quic_txpim_pkt_add_cfq_item(pkt_, &item);
  // This pointer is only a non-null marker, not a real QUIC_FIFD.
  pkt_->fifd = reinterpret_cast<QUIC_FIFD *>(this);
  pkt_->had_handshake_done_frame = pkt_->had_max_data_frame = pkt_->had_max_streams_bidi_frame = 1;
  pkt_->had_max_streams_uni_frame = pkt_->had_ack_frame = pkt_->had_conn_close = 1;
  const QUIC_TXPIM_CHUNK c = chunk(0, 0);
  ASSERT_EQ(krvn_quic_txpim_pkt_append_chunk(pkt_, &c), 1);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 1u);

  QUIC_TXPIM_PKT *old = pkt_;
  krvn_quic_txpim_pkt_release(txpim_, pkt_);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 0u);
  // The same address must come back; on a different record the checks below would say nothing
  // about the reset.
  ASSERT_EQ(pkt_ = krvn_quic_txpim_pkt_alloc(txpim_), old);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 1u);
  const KRVN_ACKM_TX_PKT &a = pkt_->ackm_pkt;
  // An OR of fields is zero only if each of them is, so one comparison covers several.
  EXPECT_EQ(a.pkt_num | a.num_bytes | a.time | a.largest_acked, 0u);
  EXPECT_EQ(a.pkt_space | a.is_inflight | a.is_ack_eliciting | a.is_pto_probe | a.is_mtu_probe, 0u);
  EXPECT_TRUE(a.on_lost == nullptr && a.on_acked == nullptr && a.on_discarded == nullptr && a.cb_arg == nullptr);
  EXPECT_TRUE(a.anext == nullptr && a.aprev == nullptr && a.anext_newly_acked == nullptr && a.anext_lost == nullptr);
  EXPECT_EQ(pkt_->retx_head, nullptr);
  EXPECT_EQ(pkt_->fifd, nullptr);
  EXPECT_EQ(pkt_->had_handshake_done_frame | pkt_->had_max_data_frame | pkt_->had_max_streams_bidi_frame |
                pkt_->had_max_streams_uni_frame | pkt_->had_ack_frame | pkt_->had_conn_close,
            0u);
  EXPECT_EQ(krvn_quic_txpim_pkt_get_num_chunks(pkt_), 0u);
}

TEST_F(TxpimTest, ReleasedRecordsAreReusedInReleaseOrder) {
  QUIC_TXPIM_PKT *p[3];
  for (auto &x : p) ASSERT_NE(x = krvn_quic_txpim_pkt_alloc(txpim_), nullptr);
  // Three records here and the fixture's own make four.
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 4u);
  // Released as 1, 2, 0 and expected back in that order, so the free records form a queue and not
  // a stack.
  for (int i : {1, 2, 0}) krvn_quic_txpim_pkt_release(txpim_, p[i]);
  for (int i : {1, 2, 0}) EXPECT_EQ(krvn_quic_txpim_pkt_alloc(txpim_), p[i]);
  // The queue is empty again, so this record must be a new one, different from all four in use.
  QUIC_TXPIM_PKT *fresh = krvn_quic_txpim_pkt_alloc(txpim_);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh != p[0] && fresh != p[1] && fresh != p[2] && fresh != pkt_);
  for (QUIC_TXPIM_PKT *x : {p[0], p[1], p[2], fresh}) krvn_quic_txpim_pkt_release(txpim_, x);
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim_), 1u);
}

TEST(TxpimMemory, NoRecordNoChange) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  QUIC_TXPIM *txpim = krvn_quic_txpim_new();
  ASSERT_NE(txpim, nullptr);
  // Set only after the manager exists, so the failure hits the record's allocation. The -1 below
  // lets allocations succeed again.
  qtest::failing::after = 0;
  EXPECT_EQ(krvn_quic_txpim_pkt_alloc(txpim), nullptr);
  qtest::failing::after = -1;
  // A failed allocation must not be counted as a record in use.
  EXPECT_EQ(krvn_quic_txpim_get_in_use(txpim), 0u);
  // The manager still works after the failure: the same call now succeeds.
  QUIC_TXPIM_PKT *pkt = krvn_quic_txpim_pkt_alloc(txpim);
  ASSERT_NE(pkt, nullptr);
  krvn_quic_txpim_pkt_release(txpim, pkt);
  krvn_quic_txpim_free(txpim);
}

}  // namespace
