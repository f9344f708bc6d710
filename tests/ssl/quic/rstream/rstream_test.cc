// The receive stream buffer over packets from a real packet receiver:
// which frames are stored and which packets are held, reads and lent
// records, FIN, wiping, the move into the ring and reads across its wrap,
// retirement, and a random run against a plain byte array.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "include/internal/quic_record_tx.h"
#include "include/internal/quic_rstream.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/quic/rstream/rx_packets.h"
#include "tests/support/err_records.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Byte that the test streams carry at offset. The shift term changes the pattern from one block of
// 256 to the next, so bytes read from the wrong block do not match: offset 0 gives 7, offset 1
// gives 138, and offset 256 gives 8, not 7 again.
unsigned char byte_at(uint64_t offset) { return static_cast<unsigned char>(offset * 131 + (offset >> 8) + 7); }

// The range is half-open, and start equal to end gives no bytes, which is what an empty FIN frame
// at offset 20 needs.
Bytes stream_bytes(uint64_t start, uint64_t end) {
  Bytes b;
  for (uint64_t o = start; o < end; ++o) b.push_back(byte_at(o));
  return b;
}

// Not zero, so a wipe that ran past the frame's bytes would show in the padding.
constexpr unsigned char kPad = 0xee;

// Packets whose records the buffer holds with the receiver's counting.
// held() counts the records not back on the receiver's free list.
struct Packets : qtest::RxPackets {
  // A packet whose payload is the bytes of [start, end) and some padding.
  KRVN_QRX_PKT *make(uint64_t start, uint64_t end) {
    // The frame's bytes come first in the payload, so a caller can pass hdr->data as the frame's
    // data. The padding behind them also keeps the payload from being empty when start equals end.
    Bytes payload = stream_bytes(start, end);
    payload.insert(payload.end(), 8, kPad);
    return open(payload);
  }
  // Queues [start, end) from a packet of its own and drops the test's
  // reference, so that only the buffer can keep the packet.
  int queue(QUIC_RSTREAM *qrs, uint64_t start, uint64_t end, int fin = 0) {
    // The data pointer points into the packet's own payload, so stored bytes stay readable only as
    // long as a reference to the packet exists. A frame the buffer does not store leaves the
    // packet without one after the release below, and its record returns to the free list.
    KRVN_QRX_PKT *pkt = make(start, end);
    const int ok = krvn_quic_rstream_queue_data(qrs, pkt, start, pkt->hdr->data, end - start, fin);
    krvn_qrx_pkt_release(pkt);
    return ok;
  }
  // Counts packets the test still references as well, so tests compare it once their own
  // references are dropped. With 3 records made and 2 on the free list, 1 packet is held.
  size_t held() const { return records - qrx->rx_free.num; }
};

// Result of one read or peek: the bytes delivered, cut to the count the buffer reported, and the
// FIN flag as it was written.
struct Got {
  Bytes bytes;
  int fin;
};

Got read(QUIC_RSTREAM *qrs, size_t size, bool peek = false) {
  Bytes buf(size);
  // The starting values 99 and 7 are ones the tests do not expect back, so an output that the call
  // leaves unwritten shows up in the comparison.
  size_t n = 99;
  int fin = 7;
  const int ok = peek ? krvn_quic_rstream_peek(qrs, buf.data(), size, &n, &fin)
                      : krvn_quic_rstream_read(qrs, buf.data(), size, &n, &fin);
  EXPECT_EQ(ok, 1);
  // A failed call yields no bytes, so n is not relied on then. The check above is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  buf.resize(ok ? n : 0);
  return {buf, fin};
}

// Ranges in list order, so that a comparison checks the sorting of the items as well as their
// extent.
std::vector<std::pair<uint64_t, uint64_t>> items(const QUIC_RSTREAM *qrs) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const SFRAME_ITEM *it = qrs->fl.head; it != nullptr; it = it->next)
    out.emplace_back(it->range.start, it->range.end);
  return out;
}

// Fixture with a buffer that has no flow control, no RTT statistics and a ring of size 0, so
// stored bytes stay in their packets until a test resizes the ring.
class RecvStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(qrs_, nullptr); }
  void TearDown() override {
    // The buffer is freed while pk_ still exists, because the packets it holds go back to pk_'s
    // receiver. After that nothing may be held, whatever the test left unread.
    krvn_quic_rstream_free(qrs_);
    EXPECT_EQ(pk_.held(), 0u) << "a packet was not given back";
  }
  Packets pk_;
  QUIC_RSTREAM *qrs_ = krvn_quic_rstream_new(nullptr, nullptr, 0);
};

// Frames queued in order; the items left and the packets still held.
TEST_F(RecvStream, FramesCoveredAlreadyAreNotStoredAndCoveredItemsGo) {
  using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
  // Frames are listed in order of arrival, the items left in order of offset. A partial overlap is
  // kept whole: [5, 20) after [0, 10) is stored from 5, not cut to 10. A frame can also be
  // redundant without lying in one item: [12, 25) is dropped because [10, 22) and [20, 30) meet
  // and cover it together.
  const struct {
    const char *name;
    Ranges frames, left;
  } rows[] = {
      {"in order", {{0, 10}, {10, 20}}, {{0, 10}, {10, 20}}},
      {"a gap filled later", {{10, 20}, {0, 10}}, {{0, 10}, {10, 20}}},
      {"inside the last", {{0, 20}, {5, 10}}, {{0, 20}}},
      {"the same again", {{0, 20}, {0, 20}}, {{0, 20}}},
      {"inside an earlier one", {{0, 20}, {30, 40}, {5, 15}}, {{0, 20}, {30, 40}}},
      {"starting with an item, shorter", {{0, 5}, {20, 30}, {20, 25}}, {{0, 5}, {20, 30}}},
      {"starting with the first, shorter", {{20, 30}, {20, 25}}, {{20, 30}}},
      {"covering two", {{0, 5}, {10, 15}, {20, 25}, {8, 27}}, {{0, 5}, {8, 27}}},
      {"covering one exactly", {{10, 15}, {10, 15}, {10, 18}}, {{10, 18}}},
      {"only what the neighbours cover", {{0, 10}, {8, 20}, {5, 15}}, {{0, 10}, {8, 20}}},
      {"covered after an item goes", {{0, 14}, {20, 30}, {10, 22}, {12, 25}}, {{0, 14}, {10, 22}, {20, 30}}},
      {"overlapping the end", {{0, 10}, {5, 20}}, {{0, 10}, {5, 20}}},
      {"before everything", {{10, 20}, {30, 40}, {0, 5}}, {{0, 5}, {10, 20}, {30, 40}}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 0);
    ASSERT_NE(qrs, nullptr);
    // Queueing succeeds for a redundant frame too; it is just not stored. As each frame comes in
    // its own packet, the number of packets held must equal the number of items left.
    for (const auto &[s, e] : row.frames) ASSERT_EQ(pk_.queue(qrs, s, e), 1);
    EXPECT_EQ(items(qrs), row.left);
    EXPECT_EQ(pk_.held(), row.left.size()) << "exactly one packet per item";
    EXPECT_EQ(qrs->fl.num, row.left.size());
    krvn_quic_rstream_free(qrs);
    EXPECT_EQ(pk_.held(), 0u);
  }
}

TEST_F(RecvStream, AGapFilledReadsOnAndAFrameBelowTheOffsetIsIgnored) {
  // Nothing can be read at offset 0 yet, so the 10 stored bytes do not count as available until
  // [0, 10) arrives.
  ASSERT_EQ(pk_.queue(qrs_, 10, 20), 1);
  size_t avail = 99;
  int fin = 7;
  ASSERT_EQ(krvn_quic_rstream_available(qrs_, &avail, &fin), 1);
  EXPECT_EQ(avail, 0u);
  EXPECT_EQ(fin, 0);
  ASSERT_EQ(pk_.queue(qrs_, 0, 10), 1);
  ASSERT_EQ(krvn_quic_rstream_available(qrs_, &avail, &fin), 1);
  EXPECT_EQ(avail, 20u);
  EXPECT_EQ(fin, 0);

  EXPECT_EQ(read(qrs_, 15, true).bytes, stream_bytes(0, 15)) << "a peek leaves the bytes";
  // Takes the whole of [0, 10) and half of [10, 20). The second item still has 5 unread bytes, so
  // its packet has to stay.
  Got g = read(qrs_, 15);
  EXPECT_EQ(g.bytes, stream_bytes(0, 15));
  EXPECT_EQ(g.fin, 0);
  EXPECT_EQ(qrs_->fl.offset, 15u);
  EXPECT_EQ(pk_.held(), 1u) << "the first packet is consumed and goes back";
  ASSERT_EQ(krvn_quic_rstream_available(qrs_, &avail, &fin), 1);
  EXPECT_EQ(avail, 5u);

  // Both frames end exactly at the read offset of 15, the edge at which a frame has nothing new to
  // offer.
  ASSERT_EQ(pk_.queue(qrs_, 0, 15), 1);
  ASSERT_EQ(pk_.queue(qrs_, 5, 15), 1);
  EXPECT_EQ(pk_.held(), 1u) << "frames below the offset take no reference";
  // Asking for more than is there is no error: the read returns the 5 bytes that are left.
  EXPECT_EQ(read(qrs_, 100).bytes, stream_bytes(15, 20));
}

TEST_F(RecvStream, AnEmptyFinReportsTheEndWithTheLastByte) {
  for (const bool fin_first : {false, true}) {
    SCOPED_TRACE(fin_first ? "FIN before the data" : "FIN after the data");
    QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 0);
    if (fin_first) {
      // The frame has no bytes, but it fixes the final size at 20 before data has arrived.
      ASSERT_EQ(pk_.queue(qrs, 20, 20, 1), 1);
    }
    ASSERT_EQ(pk_.queue(qrs, 0, 12), 1);
    size_t avail = 0;
    int fin = 7;
    ASSERT_EQ(krvn_quic_rstream_available(qrs, &avail, &fin), 1);
    // Only 12 bytes are readable here, so the end is not reported even when the final size of 20
    // is already known.
    EXPECT_EQ(fin, 0);
    ASSERT_EQ(pk_.queue(qrs, 10, 20), 1);
    if (!fin_first) {
      ASSERT_EQ(pk_.queue(qrs, 20, 20, 1), 1);
    }
    ASSERT_EQ(krvn_quic_rstream_available(qrs, &avail, &fin), 1);
    EXPECT_EQ(avail, 20u);
    EXPECT_EQ(fin, 1);
    // 19 of the 20 bytes are taken, so FIN must wait. The next read asks for 5, gets the one byte
    // left and reports FIN together with it.
    EXPECT_EQ(read(qrs, 19).fin, 0);
    const Got last = read(qrs, 5);
    EXPECT_EQ(last.bytes, stream_bytes(19, 20));
    EXPECT_EQ(last.fin, 1);
    // A read at the end still succeeds. It gives no bytes and repeats FIN.
    const Got after = read(qrs, 5);
    EXPECT_TRUE(after.bytes.empty());
    EXPECT_EQ(after.fin, 1);
    EXPECT_EQ(pk_.held(), 0u);
    krvn_quic_rstream_free(qrs);
  }
}

TEST_F(RecvStream, QueueingWithoutBytesOrLengthIsAnInternalError) {
  const unsigned char b[4] = {};
  const struct {
    const unsigned char *data;
    uint64_t offset, len;
    // Null data with a length is refused with or without FIN, and so is an empty frame without
    // FIN. In the last row the end of the range overflows: 8 + UINT64_MAX wraps round to 7.
    int fin;
  } rows[] = {{nullptr, 0, 4, 0}, {nullptr, 0, 4, 1}, {b, 0, 0, 0}, {b, 8, UINT64_MAX, 0}};
  for (const auto &r : rows) {
    EXPECT_EQ(krvn_quic_rstream_queue_data(qrs_, nullptr, r.offset, r.data, r.len, r.fin), 0);
    EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_SSL, ERR_GET_REASON(ERR_R_INTERNAL_ERROR), ""}));
  }
  // A refused frame must leave no trace: no item, and no FIN from the row that carried one.
  EXPECT_EQ(qrs_->fl.head, nullptr);
  EXPECT_EQ(qrs_->fl.fin, 0);
}

TEST_F(RecvStream, ARecordIsLentOnceAndReleasedUpToItsLength) {
  ASSERT_EQ(pk_.queue(qrs_, 0, 10), 1);
  ASSERT_EQ(pk_.queue(qrs_, 10, 30, 1), 1);
  EXPECT_EQ(krvn_quic_rstream_release_record(qrs_, 0), 0) << "nothing is lent";
  const unsigned char *rec = nullptr;
  size_t len = 0;
  int fin = 7;
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(0, 10));
  EXPECT_EQ(fin, 0);
  // Starts as a non-null pointer, so the null found below must have been written by the call.
  // Asking again while a record is lent succeeds but lends nothing.
  const unsigned char *again = rec;
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &again, &len, &fin), 1);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(krvn_quic_rstream_resize_rbuf(qrs_, 64), 0) << "refused while lent";

  // One byte more than the 10 lent. The refusal leaves the loan in place, which is why the release
  // of 4 that follows still succeeds.
  EXPECT_EQ(krvn_quic_rstream_release_record(qrs_, 11), 0);
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, 4), 1);
  EXPECT_EQ(qrs_->fl.offset, 4u);
  // After the partial release the 6 bytes not consumed are lent anew, starting at offset 4.
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(4, 10));
  // SIZE_MAX stands for the whole record, whatever its length. The offset moves from 4 to 10 and
  // the first packet goes back.
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, SIZE_MAX), 1);
  EXPECT_EQ(qrs_->fl.offset, 10u);
  EXPECT_EQ(pk_.held(), 1u);
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(10, 30));
  // This record ends at the final size of 30, so FIN comes with it, as it does with the last byte
  // of a read.
  EXPECT_EQ(fin, 1);
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, SIZE_MAX), 1);
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(fin, 1) << "everything up to the final size was consumed";
}

// A frame that covers the lent record must not give the record's packet
// back: the receiver would reuse it under the reader.
TEST_F(RecvStream, AFrameOverTheLentRecordKeepsItsPacket) {
  ASSERT_EQ(pk_.queue(qrs_, 10, 20), 1);
  ASSERT_EQ(pk_.queue(qrs_, 0, 10), 1);
  // Moves the offset into the first item, so the record lent next is [5, 10), the rest of an item
  // that starts at 0.
  ASSERT_EQ(read(qrs_, 5).bytes.size(), 5u);
  const unsigned char *rec = nullptr;
  size_t len = 0;
  int fin = 0;
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  ASSERT_EQ(len, 5u);
  // Covers both items. [10, 20) is replaced, but [0, 10) is lent and has to stay, so the new frame
  // is kept only from offset 10 on. The next frame, [3, 9), adds nothing.
  ASSERT_EQ(pk_.queue(qrs_, 0, 40), 1);
  ASSERT_EQ(pk_.queue(qrs_, 3, 9), 1);
  EXPECT_EQ(items(qrs_), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 10}, {10, 40}}));
  EXPECT_EQ(pk_.held(), 2u);
  KRVN_QRX_PKT *other = pk_.make(100, 200);  // would reuse a record given back
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(5, 10));
  krvn_qrx_pkt_release(other);
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, SIZE_MAX), 1);
  EXPECT_EQ(read(qrs_, 100).bytes, stream_bytes(10, 40));
}

TEST_F(RecvStream, WipingZeroesTheConsumedBytesInThePackets) {
  for (const int cleanse : {0, 1}) {
    SCOPED_TRACE(cleanse);
    QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 0);
    krvn_quic_rstream_set_cleanse(qrs, cleanse);
    // The test keeps its own references to the three packets, so their payloads can still be
    // examined after the buffer has let go of them.
    KRVN_QRX_PKT *a = pk_.make(0, 10);
    KRVN_QRX_PKT *b = pk_.make(5, 20);
    KRVN_QRX_PKT *c = pk_.make(0, 20);
    ASSERT_EQ(krvn_quic_rstream_queue_data(qrs, a, 0, a->hdr->data, 10, 0), 1);
    ASSERT_EQ(krvn_quic_rstream_queue_data(qrs, b, 5, b->hdr->data, 15, 0), 1);
    ASSERT_EQ(krvn_quic_rstream_queue_data(qrs, c, 0, c->hdr->data, 20, 0), 1);  // a and b go
    const Bytes wiped_ab = cleanse ? Bytes(10, 0) : stream_bytes(0, 10);
    // The bytes of a and b were never read. They are wiped because c replaced their items, which
    // shows that dropping an item wipes just as reading does.
    EXPECT_EQ(Bytes(a->hdr->data, a->hdr->data + 10), wiped_ab);
    EXPECT_EQ(Bytes(b->hdr->data, b->hdr->data + 15), cleanse ? Bytes(15, 0) : stream_bytes(5, 20));
    // The reader must get the real bytes with wiping on, so each byte has to be copied out before
    // it is zeroed.
    EXPECT_EQ(read(qrs, 20).bytes, stream_bytes(0, 20));
    EXPECT_EQ(Bytes(c->hdr->data, c->hdr->data + 20), cleanse ? Bytes(20, 0) : stream_bytes(0, 20));
    for (KRVN_QRX_PKT *p : {a, b, c}) {
      // hdr->len includes the padding, so the last payload byte lies beyond the frame and must
      // keep its value.
      EXPECT_EQ(p->hdr->data[p->hdr->len - 1], kPad) << "only the frame's bytes are wiped";
      krvn_qrx_pkt_release(p);
    }
    krvn_quic_rstream_free(qrs);
  }
}

// The ring is 64 bytes: what was moved wraps at offset 64.
TEST_F(RecvStream, MovedBytesAreReadAndLentAcrossTheRingsWrap) {
  EXPECT_EQ(pk_.queue(qrs_, 0, 10), 1);
  // The failed move leaves the bytes in their packet, and they are moved later, once the ring has
  // room.
  EXPECT_EQ(krvn_quic_rstream_move_to_rbuf(qrs_), 0) << "a ring of size 0 is full";
  EXPECT_EQ(pk_.held(), 1u);
  ASSERT_EQ(krvn_quic_rstream_resize_rbuf(qrs_, 64), 1);
  // Together with the next one, the three frames carry 10 + 35 + 20 = 65 bytes, more than the
  // ring's 64. They cover only 50 distinct offsets, so the move fits.
  ASSERT_EQ(pk_.queue(qrs_, 5, 40), 1);
  ASSERT_EQ(pk_.queue(qrs_, 30, 50), 1);
  ASSERT_EQ(krvn_quic_rstream_move_to_rbuf(qrs_), 1);
  EXPECT_EQ(pk_.held(), 0u) << "every packet goes back once its bytes are in the ring";
  EXPECT_EQ(items(qrs_), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 50}})) << "items that meet merge";
  EXPECT_EQ(read(qrs_, 30).bytes, stream_bytes(0, 30));

  // The read above made room for this frame: offsets 30 to 90 are 60 unread bytes. Those from 50
  // to 63 go to the end of the storage and those from 64 to 89 to its first 26 places.
  ASSERT_EQ(pk_.queue(qrs_, 50, 90, 1), 1);
  ASSERT_EQ(krvn_quic_rstream_move_to_rbuf(qrs_), 1);
  EXPECT_EQ(pk_.held(), 0u);
  const Got across = read(qrs_, 100, true);
  EXPECT_EQ(across.bytes, stream_bytes(30, 90));
  EXPECT_EQ(across.fin, 1);

  const unsigned char *rec = nullptr;
  size_t len = 0;
  int fin = 7;
  // A record is one run of memory, unlike the peek above, which copies both parts. The first loan
  // therefore has 34 bytes, and the 26 after the wrap need a second one.
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(30, 64)) << "a record stops at the end of the storage";
  EXPECT_EQ(fin, 0);
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, SIZE_MAX), 1);
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs_, &rec, &len, &fin), 1);
  EXPECT_EQ(Bytes(rec, rec + len), stream_bytes(64, 90));
  EXPECT_EQ(fin, 1);
  // A partial release also works in the ring: the offset goes from 64 to 70, and the plain read
  // takes the last 20 bytes.
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs_, 6), 1);
  const Got rest = read(qrs_, 100);
  EXPECT_EQ(rest.bytes, stream_bytes(70, 90));
  EXPECT_EQ(rest.fin, 1);
}

TEST_F(RecvStream, AMoveThatDoesNotFitKeepsThePacketsOfWhatIsLeft) {
  ASSERT_EQ(krvn_quic_rstream_resize_rbuf(qrs_, 64), 1);
  ASSERT_EQ(pk_.queue(qrs_, 0, 30), 1);
  ASSERT_EQ(pk_.queue(qrs_, 40, 100), 1);
  // [0, 30) fits, but [40, 100) would reach more than 64 bytes past the offset. The call reports
  // failure although it has moved the first item, whose packet is back.
  EXPECT_EQ(krvn_quic_rstream_move_to_rbuf(qrs_), 0);
  EXPECT_EQ(pk_.held(), 1u);
  ASSERT_EQ(pk_.queue(qrs_, 30, 40), 1);
  // One read gathers [0, 30) from the ring and the rest from two packets.
  EXPECT_EQ(read(qrs_, 100).bytes, stream_bytes(0, 100));
  EXPECT_EQ(pk_.held(), 0u);
}

// Clock for the flow control. The argument points to the test's own time, which the test does not
// advance.
KRVN_TIME test_clock(void *arg) { return *static_cast<KRVN_TIME *>(arg); }

TEST_F(RecvStream, ConsumedBytesAreRetiredWithTheSmoothedRtt) {
  KRVN_TIME now = 1000000000;
  QUIC_RECV_FC fc{};
  ASSERT_EQ(krvn_quic_recv_fc_init_standalone(&fc, 100, test_clock, &now), 1);
  KRVN_STATM statm{};
  ASSERT_EQ(krvn_statm_init(&statm), 1);
  krvn_statm_update_rtt(&statm, 0, 20000000);
  QUIC_RSTREAM *qrs = krvn_quic_rstream_new(&fc, &statm, 0);
  // The test itself tells the flow control about the 40 received bytes, before the buffer retires
  // some of them.
  ASSERT_EQ(krvn_quic_recv_fc_on_data(&fc, 40, 0), 1);
  ASSERT_EQ(pk_.queue(qrs, 0, 40), 1);
  EXPECT_EQ(read(qrs, 10, true).bytes.size(), 10u);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc), 0u) << "a peek retires nothing";
  EXPECT_EQ(read(qrs, 10).bytes.size(), 10u);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc), 10u);
  const unsigned char *rec = nullptr;
  size_t len = 0;
  int fin = 0;
  ASSERT_EQ(krvn_quic_rstream_get_record(qrs, &rec, &len, &fin), 1);
  // Releases 20 of the 30 bytes lent. With the 10 read before, that makes 30 retired, so a record
  // counts when it is released and only for what was consumed.
  ASSERT_EQ(krvn_quic_rstream_release_record(qrs, 20), 1);
  EXPECT_EQ(krvn_quic_recv_fc_get_retired(&fc), 30u);
  // 30 of a window of 100 retired: the limit moves to 130.
  EXPECT_EQ(krvn_quic_recv_fc_get_limit(&fc), 130u);
  // The buffer was given pointers to fc and statm, so it is freed while both still exist.
  krvn_quic_rstream_free(qrs);
}

// Random frames, overlapping and repeated, read in every way the buffer
// offers, must give back the stream's bytes in order.
TEST_F(RecvStream, RandomFramesReadBackAsTheStream) {
  constexpr uint64_t kLen = 3000;
  // A fixed seed makes the run repeatable with the same standard library. The distributions may
  // map the generator's numbers differently in another one.
  std::mt19937_64 rng(129);
  auto pick = [&rng](uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng); };
  QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 700);
  ASSERT_NE(qrs, nullptr);
  krvn_quic_rstream_set_cleanse(qrs, 1);
  // The model to compare with: have marks the offsets queued so far, off is the reader's position,
  // and fin_known tells whether a frame with FIN was queued.
  std::vector<bool> have(kLen, false);
  uint64_t off = 0;
  bool fin_known = false;
  // Number of bytes readable now, up to the first gap. With off at 10 and offsets 10 to 14 queued,
  // it is 5.
  auto contiguous = [&] {
    uint64_t n = 0;
    while (off + n < kLen && have[off + n]) ++n;
    return n;
  };
  // Stops once everything is consumed. The step limit keeps the loop finite, and the check of off
  // after it fails if the limit was reached first.
  for (int step = 0; step < 20000 && off < kLen; ++step) {
    const uint64_t op = pick(0, 99);
    if (op < 55) {
      // Starts up to 50 bytes below the offset, to repeat consumed data, and up to 600 above it,
      // to leave gaps. The start is at most kLen - 1 and the length at least 1, so the frame is
      // never empty.
      const uint64_t s = pick(off > 50 ? off - 50 : 0, std::min(off + 600, kLen - 1));
      const uint64_t e = std::min(s + pick(1, 200), kLen);
      // FIN is set only on a frame that ends at kLen, so the final size is the same each time it
      // is announced.
      const int fin = e == kLen;
      ASSERT_EQ(pk_.queue(qrs, s, e, fin), 1);
      for (uint64_t o = s; o < e; ++o) have[o] = true;
      fin_known = fin_known || fin;
    } else if (op < 58) {
      ASSERT_EQ(pk_.queue(qrs, kLen, kLen, 1), 1);
      fin_known = true;
    } else if (op < 75) {
      const bool peek = op < 62;
      const size_t size = static_cast<size_t>(pick(0, 300));
      const Got g = read(qrs, size, peek);
      // A read stops at the first gap or at the size asked for, whichever comes first. Size 0 is
      // among the cases and must give no bytes.
      const uint64_t want = std::min<uint64_t>(size, contiguous());
      ASSERT_EQ(g.bytes, stream_bytes(off, off + want)) << "step " << step;
      EXPECT_EQ(g.fin, fin_known && off + want == kLen);
      if (!peek) off += want;
    } else if (op < 87) {
      const unsigned char *rec = nullptr;
      size_t len = 0;
      int fin = 0;
      ASSERT_EQ(krvn_quic_rstream_get_record(qrs, &rec, &len, &fin), 1);
      // A record may be shorter than what is readable, as it can end with an item or with the
      // ring's storage. It may be empty only when nothing is readable.
      ASSERT_LE(len, contiguous());
      ASSERT_EQ(len == 0, contiguous() == 0);
      ASSERT_EQ(Bytes(rec, rec + len), stream_bytes(off, off + len)) << "step " << step;
      const uint64_t take = pick(0, 2) == 0 ? len : pick(0, len);
      // With nothing lent the release has to fail, hence len > 0 as the expected result. Taking 0
      // bytes of a lent record succeeds and ends the loan without moving the offset.
      ASSERT_EQ(krvn_quic_rstream_release_record(qrs, take == len ? SIZE_MAX : static_cast<size_t>(take)), len > 0);
      if (len > 0) off += take;
    } else if (op < 95) {
      // The result is ignored: the move may fail for lack of room, and the reads must give the
      // right bytes either way. The same goes for the resize below.
      krvn_quic_rstream_move_to_rbuf(qrs);
    } else if (op < 98) {
      size_t avail = 0;
      int fin = 0;
      ASSERT_EQ(krvn_quic_rstream_available(qrs, &avail, &fin), 1);
      EXPECT_EQ(avail, contiguous());
      EXPECT_EQ(fin, fin_known && off + contiguous() == kLen);
    } else {
      krvn_quic_rstream_resize_rbuf(qrs, static_cast<size_t>(pick(256, 1024)));
    }
    ASSERT_EQ(qrs->fl.offset, off);
    size_t with_packet = 0;
    for (const SFRAME_ITEM *it = qrs->fl.head; it != nullptr; it = it->next) {
      // Starts and ends both rise strictly, so no item lies inside its neighbour. Overlapping
      // items are allowed.
      if (it->next != nullptr) {
        ASSERT_LT(it->range.start, it->next->range.start);
        ASSERT_LT(it->range.end, it->next->range.end);
      }
      with_packet += it->pkt != nullptr;
    }
    // An item whose bytes were moved to the ring has no packet. Each of the others must account
    // for exactly one.
    ASSERT_EQ(pk_.held(), with_packet);
  }
  ASSERT_EQ(off, kLen);
  EXPECT_EQ(read(qrs, 10).fin, 1);
  EXPECT_EQ(pk_.held(), 0u);
  krvn_quic_rstream_free(qrs);
}

TEST(RecvStreamSizes, AvailableClampsToTheLargestSize) {
  QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 0);
  ASSERT_NE(qrs, nullptr);
  const unsigned char b[1] = {};
  // 5 * 2^30 is 5368709120, above the largest 32-bit size. Where size_t has 32 bits the answer
  // must be 4294967295, not the 1073741824 that a plain cast would leave.
  const SFRAME_RANGE big{0, uint64_t{5} << 30};  // never read: only counted
  // Goes straight into the list with a one-byte array behind it, so the range must not be read.
  ASSERT_EQ(krvn_sframe_list_insert(&qrs->fl, &big, nullptr, b, 0), 1);
  size_t avail = 0;
  int fin = 7;
  ASSERT_EQ(krvn_quic_rstream_available(qrs, &avail, &fin), 1);
  EXPECT_EQ(avail, static_cast<size_t>(std::min<uint64_t>(big.end, SIZE_MAX)));
  krvn_quic_rstream_free(qrs);
}

TEST(RecvStreamAlloc, AFrameWithoutRoomForItsItemChangesNothing) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  // Lets one allocation through and fails the next, so creation gets as far as the ring and then
  // has to give up.
  qtest::failing::after = 1;
  EXPECT_EQ(krvn_quic_rstream_new(nullptr, nullptr, 64), nullptr) << "the ring could not be made";
  qtest::failing::after = -1;
  QUIC_RSTREAM *qrs = krvn_quic_rstream_new(nullptr, nullptr, 0);
  ASSERT_NE(qrs, nullptr);
  const unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Now the first allocation fails, which is the one for the frame's item.
  qtest::failing::after = 0;
  EXPECT_EQ(krvn_quic_rstream_queue_data(qrs, nullptr, 0, b, 8, 1), 0);
  EXPECT_EQ(qrs->fl.head, nullptr);
  EXPECT_EQ(qrs->fl.fin, 0) << "the FIN waits for its frame";
  qtest::failing::after = -1;
  // The identical call succeeds once memory is there, so a caller can queue a frame again after a
  // failure. No packet is given here, so b itself has to outlive the read.
  ASSERT_EQ(krvn_quic_rstream_queue_data(qrs, nullptr, 0, b, 8, 1), 1);
  EXPECT_EQ(read(qrs, 8).bytes, Bytes(b, b + 8));
  krvn_quic_rstream_free(qrs);
}

}  // namespace
