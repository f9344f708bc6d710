// The datagram demultiplexer: batches read from a datagram pair, the free
// list topped up and enlarged, the destination IDs handed to the handler,
// re-injection, injection, and how receive errors are reported.
#include <gtest/gtest.h>

#include <vector>

#include "include/internal/quic_demux.h"
#include "include/korvane/err.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One dispatch as the handler saw it. The bytes and the ID are copies, because the entry's buffer
// is reused once released; `e` is null after a test has taken the entry over.
struct Seen {
  QUIC_RX_DATAGRAM *e;
  Bytes data;
  bool have_dcid;
  Bytes dcid;
  uint64_t id;
  KRVN_TIME time;
};

struct DemuxNet : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(BIO_new_bio_dgram_pair(&net_, 0, &peer_, 0));
    // 8 is the length of the connection IDs expected in short headers, which carry no length of
    // their own.
    demux_ = krvn_quic_demux_new(net_, 8, clock, this);
    ASSERT_NE(demux_, nullptr);
  }
  void TearDown() override {
    // Issued entries go back before the demultiplexer is freed, and that in turn goes before the
    // pair it reads from.
    for (auto &s : seen_)
      if (s.e != nullptr) krvn_quic_demux_release_datagram(demux_, s.e);
    krvn_quic_demux_free(demux_);
    BIO_free(net_);
    BIO_free(peer_);
  }
  // Each reading is one higher than the last, starting at 1, so a timestamp also tells how often
  // the clock was read.
  static KRVN_TIME clock(void *arg) { return ++static_cast<DemuxNet *>(arg)->ticks_; }
  static void handler(QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *dcid) {
    auto *f = static_cast<DemuxNet *>(arg);
    Seen s{e, Bytes(e->data(), e->data() + e->data_len), dcid != nullptr, {}, e->datagram_id, e->time};
    if (dcid != nullptr) s.dcid.assign(dcid->id, dcid->id + dcid->id_len);
    EXPECT_EQ(e->demux_state, KRVN_QUIC_DEMUX_STATE_ISSUED);
    f->seen_.push_back(s);
    // Re-injects from inside a dispatch, while the demultiplexer is still working through its
    // pending entries. Clearing the pointer makes this happen once, not again for the entries that
    // follow.
    if (f->reinject_ != nullptr) {
      krvn_quic_demux_reinject_datagram(f->demux_, f->reinject_);
      f->reinject_ = nullptr;
    }
  }
  void send(const Bytes &b) { ASSERT_EQ(BIO_write(peer_, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size())); }
  void listen() { krvn_quic_demux_set_default_handler(demux_, handler, this); }
  // The entry handed out at `i`, taken back from the list of what to release.
  QUIC_RX_DATAGRAM *take(size_t i) {
    // Clearing the slot keeps TearDown from releasing an entry that the test gives back by
    // re-injecting it.
    QUIC_RX_DATAGRAM *e = seen_[i].e;
    seen_[i].e = nullptr;
    return e;
  }

  BIO *net_ = nullptr, *peer_ = nullptr;
  QUIC_DEMUX *demux_ = nullptr;
  KRVN_TIME ticks_ = 0;
  std::vector<Seen> seen_;
  QUIC_RX_DATAGRAM *reinject_ = nullptr;
};

// The pattern repeats only after 256 bytes, so shifted data compares unequal. `first` then
// overwrites byte 0 to choose the header form, which is why `n` must be at least 1.
Bytes dgram(size_t n, unsigned char first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 13 + 5);
  b[0] = first;
  return b;
}

TEST(Demux, FirstPumpWithoutBioAllocatesABatchAndIsTransient) {
  QUIC_DEMUX *d = krvn_quic_demux_new(nullptr, 0, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mtu, 1500u);
  // The free list is filled before the missing BIO matters, so the pump fails with -1, the
  // transient result, and still leaves 32 entries behind.
  EXPECT_EQ(krvn_quic_demux_pump(d), -1);
  EXPECT_EQ(d->free_list.num, 32u);
  EXPECT_EQ(krvn_quic_demux_pump(d), -1);
  EXPECT_EQ(d->free_list.num, 32u) << "a full free list is not grown";
  EXPECT_EQ(krvn_quic_demux_set_mtu(d, 1199), 0);
  EXPECT_EQ(d->mtu, 1500u);
  EXPECT_EQ(krvn_quic_demux_set_mtu(d, 1200), 1);
  EXPECT_EQ(d->mtu, 1200u);
  krvn_quic_demux_free(d);
}

TEST(Demux, EntriesAllocatedBeforeMemoryRanOutAreKept) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  QUIC_DEMUX *d = krvn_quic_demux_new(nullptr, 0, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  // Five allocations succeed and the sixth fails. The pump reports -2, not the transient -1, but
  // the five entries already on the list stay usable.
  qtest::failing::after = 5;
  EXPECT_EQ(krvn_quic_demux_pump(d), -2);
  EXPECT_EQ(d->free_list.num, 5u);
  qtest::failing::after = 0;
  const unsigned char b[8] = {0x40};
  EXPECT_EQ(krvn_quic_demux_inject(d, b, sizeof b, nullptr, nullptr), 1) << "a free entry is at hand";
  qtest::failing::after = -1;
  EXPECT_EQ(krvn_quic_demux_pump(d), -1);
  EXPECT_EQ(d->free_list.num, 32u);
  krvn_quic_demux_free(d);
}

TEST_F(DemuxNet, ABatchIsNumberedStampedOnceAndHandedOutInOrder) {
  listen();
  const Bytes a = dgram(30, 0x40), b = dgram(1200, 0x41), c = dgram(6, 0x40);
  send(a);
  send(b);
  send(c);
  EXPECT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].data, a);
  EXPECT_EQ(seen_[1].data, b);
  EXPECT_EQ(seen_[2].data, c);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen_[i].id, i);
    EXPECT_EQ(seen_[i].time, 1u) << "the clock is read once per batch";
  }
  // A short header with an 8-byte ID: 30 bytes carry it, 6 bytes carry none.
  ASSERT_TRUE(seen_[0].have_dcid);
  EXPECT_EQ(seen_[0].dcid, Bytes(a.begin() + 1, a.begin() + 9));
  EXPECT_FALSE(seen_[2].have_dcid);
  EXPECT_EQ(demux_->free_list.num, 29u);
  EXPECT_EQ(krvn_quic_demux_pump(demux_), -1) << "nothing more to read";
  EXPECT_EQ(seen_.size(), 3u);
}

TEST_F(DemuxNet, DestinationIdsOfShortAndLongHeaders) {
  listen();
  struct Row {
    Bytes d;
    bool have;
    size_t id_from, id_len;
  };
  // One first byte, four of version, one of ID length, five of ID and one more make 12, with the
  // ID at bytes 6 to 10. Dropping the last byte leaves the ID whole, yet the header is then too
  // short to yield it.
  Bytes long_hdr = dgram(7 + 5, 0xc0);
  long_hdr[1] = long_hdr[2] = long_hdr[3] = 0;
  long_hdr[4] = 1;
  long_hdr[5] = 5;
  Bytes long_short_by_one = long_hdr;
  long_short_by_one.pop_back();
  const Row rows[] = {
      {dgram(28, 0x40), false, 0, 0},  // 8 + 21 bytes are needed
      {dgram(29, 0x40), true, 1, 8},
      {dgram(40, 0x00), false, 0, 0},  // fixed bit clear
      {long_hdr, true, 6, 5},
      {long_short_by_one, false, 0, 0},
  };
  // Injection dispatches without a pump, so the rows arrive in seen_ in order. A datagram whose ID
  // cannot be read is still delivered, with a null ID.
  for (const Row &r : rows) ASSERT_EQ(krvn_quic_demux_inject(demux_, r.d.data(), r.d.size(), nullptr, nullptr), 1);
  ASSERT_EQ(seen_.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen_[i].have_dcid, rows[i].have);
    if (rows[i].have) {
      EXPECT_EQ(seen_[i].dcid, Bytes(rows[i].d.begin() + rows[i].id_from,
                                     rows[i].d.begin() + rows[i].id_from + rows[i].id_len));
    }
    EXPECT_EQ(seen_[i].id, i);
  }
}

TEST_F(DemuxNet, WithoutHandlerEveryDatagramReturnsToTheFreeList) {
  for (int i = 0; i < 3; ++i) send(dgram(100, 0x40));
  // The pump returns 1 even when nobody takes the datagrams, and they still use up the numbers 0
  // to 2.
  EXPECT_EQ(krvn_quic_demux_pump(demux_), 1);
  EXPECT_EQ(demux_->free_list.num, 32u);
  EXPECT_FALSE(krvn_quic_demux_has_pending(demux_));
  EXPECT_EQ(demux_->next_datagram_id, 3u);
}

TEST_F(DemuxNet, ReinjectedEntryComesFirstAndPendingEntriesAreOnlyDispatched) {
  listen();
  send(dgram(50, 0x40));
  ASSERT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 1u);
  QUIC_RX_DATAGRAM *x = take(0);

  // During the next batch's first dispatch, x goes back to the head.
  for (int i = 0; i < 3; ++i) send(dgram(60 + i, 0x40));
  // The handler puts x ahead of the two entries still waiting, which gives the order 1, 0, 2, 3.
  reinject_ = x;
  ASSERT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(seen_[1].id, 1u);
  EXPECT_EQ(seen_[2].e, x);
  EXPECT_EQ(seen_[2].id, 0u) << "a re-injected entry keeps its number";
  EXPECT_EQ(seen_[3].id, 2u);
  EXPECT_EQ(seen_[4].id, 3u);

  // With an entry pending, a pump reads nothing from the network.
  QUIC_RX_DATAGRAM *y = take(4);
  krvn_quic_demux_reinject_datagram(demux_, y);
  EXPECT_TRUE(krvn_quic_demux_has_pending(demux_));
  // This datagram waits in the pair while the first pump hands out y; the second pump reads it.
  send(dgram(70, 0x40));
  ASSERT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_EQ(seen_[5].e, y);
  ASSERT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 7u);
  EXPECT_EQ(seen_[6].data.size(), 70u);
}

TEST_F(DemuxNet, TheBiosMtuIsAdoptedFromMinimumSizeAndFreeEntriesEnlarged) {
  listen();
  EXPECT_EQ(krvn_quic_demux_pump(demux_), -1);
  ASSERT_EQ(BIO_ctrl(net_, BIO_CTRL_DGRAM_SET_MTU, 1100, nullptr), 1);
  // The BIO's MTU is picked up when the BIO is set, which is why it is set again after each
  // change. 1100 is under the minimum of 1200 and is ignored.
  krvn_quic_demux_set_bio(demux_, net_);
  EXPECT_EQ(demux_->mtu, 1500u);
  ASSERT_EQ(BIO_ctrl(net_, BIO_CTRL_DGRAM_SET_MTU, 9000, nullptr), 1);
  krvn_quic_demux_set_bio(demux_, net_);
  EXPECT_EQ(demux_->mtu, 9000u);
  const Bytes big = dgram(9000, 0x40);
  send(big);
  ASSERT_EQ(krvn_quic_demux_pump(demux_), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].data, big);
  EXPECT_EQ(seen_[0].e->alloc_len, 9000u);
  EXPECT_EQ(demux_->free_list.num, 31u);
  for (QUIC_RX_DATAGRAM *e = demux_->free_list.head; e != nullptr; e = e->next) EXPECT_EQ(e->alloc_len, 9000u);
  // The list's links still run both ways after every entry moved.
  size_t back = 0;
  // Enlarging can move an entry, and then its neighbours and the list's ends must point to the new
  // address. The forward walk above would not notice a stale prev.
  for (QUIC_RX_DATAGRAM *e = demux_->free_list.tail; e != nullptr; e = e->prev) ++back;
  EXPECT_EQ(back, 31u);
}

TEST_F(DemuxNet, AnInjectionLargerThanTheBufferEnlargesItsEntryExactly) {
  listen();
  const Bytes big = dgram(2345, 0x40);
  BIO_ADDR *peer = BIO_ADDR_new();
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(BIO_ADDR_rawmake(peer, BSD_AF_INET, "\x0a\x00\x00\x01", 4, 4433));
  ASSERT_EQ(krvn_quic_demux_inject(demux_, big.data(), big.size(), peer, nullptr), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].data, big);
  EXPECT_EQ(seen_[0].e->alloc_len, 2345u);
  EXPECT_EQ(seen_[0].time, 1u);
  EXPECT_EQ(BIO_ADDR_rawport(&seen_[0].e->peer), BIO_ADDR_rawport(peer));
  BIO_ADDR_free(peer);
}

TEST_F(DemuxNet, NonFatalReceiveErrorsAreRemovedFatalOnesKept) {
  ERR_clear_error();
  // An unrelated error put in first serves as a marker: it must still be the newest after a read
  // that merely found nothing.
  ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
  const uint32_t before = ERR_peek_last_error();
  EXPECT_EQ(krvn_quic_demux_pump(demux_), -1) << "an empty pair";
  EXPECT_EQ(ERR_peek_last_error(), before);

  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_NE(mem, nullptr);
  krvn_quic_demux_set_bio(demux_, mem);
  EXPECT_EQ(krvn_quic_demux_pump(demux_), -2);
  EXPECT_NE(ERR_peek_last_error(), before);
  EXPECT_FALSE(BIO_err_is_non_fatal(ERR_peek_last_error()));
  ERR_clear_error();
  // The demultiplexer is pointed back at net_ before mem is freed, so that it keeps no pointer to
  // a freed BIO.
  krvn_quic_demux_set_bio(demux_, net_);
  BIO_free(mem);
}

}  // namespace
