// The datagram pair and the datagram memory stream, against the implicit
// opener; the ring under them is tested on its own first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crypto/bio/dgram_ring.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"

namespace {

using krvn::bio::DgramRing;

// Bytes the ring spends on a record besides its payload. A full datagram of 1472 takes 1472 + 36 =
// 1508, and nine of them make 13572, the default buffer size the tests below expect.
constexpr int kHeader = 36;

// An address record as the socket layer lays it out: length, family, port,
// IPv4 address, zeros.
struct Addr {
  unsigned char bytes[16];
};
// The port is stored high byte first: 1000 is 0x3E8, so bytes 2 and 3 become 0x03 and 0xE8. Bytes
// 5 and 6 stay zero, which gives the address 10.0.0.last. The length byte is left at zero.
Addr inet(uint8_t last, uint16_t port) {
  Addr a{};
  a.bytes[1] = 2;
  a.bytes[2] = static_cast<unsigned char>(port >> 8);
  a.bytes[3] = static_cast<unsigned char>(port);
  a.bytes[4] = 10;
  a.bytes[7] = last;
  return a;
}
// A view of the same bytes, not a copy, so the Addr must outlive the BIO_MSG that points at it.
BIO_ADDR *as_addr(Addr *a) { return reinterpret_cast<BIO_ADDR *>(a->bytes); }

// Reads the reason codes oldest first and empties the queue, so a later check sees just the errors
// raised after this call.
std::vector<uint32_t> reasons() {
  std::vector<uint32_t> out;
  for (const auto &e : qtest::drain_errors()) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

// Copies text in as many runs as it takes, because one run cannot cross the buffer's end. Returns
// the bytes stored, which is less than the length of text when the ring fills up.
uint32_t push(DgramRing *r, const char *text) {
  unsigned char *at;
  uint32_t n = static_cast<uint32_t>(std::strlen(text)), done = 0;
  while (done < n) {
    uint32_t run = krvn::bio::ring_push_run(r, &at);
    if (run == 0) break;
    // The free run may be longer than what is left of the text; committing all of it would count
    // bytes that were not written.
    if (run > n - done) run = n - done;
    std::memcpy(at, text + done, run);
    krvn::bio::ring_push_commit(r, run);
    done += run;
  }
  return done;
}

// The string is sized from the count before the pop lowers it, so exactly the stored bytes are
// taken, wrapped or not.
std::string pop_all(DgramRing *r) {
  std::string s(r->count, '\0');
  krvn::bio::ring_pop(r, reinterpret_cast<unsigned char *>(s.data()), r->count);
  return s;
}

TEST(DgramRing, RunsStopAtTheEndAndTheIndexesWrap) {
  DgramRing r{};
  ASSERT_TRUE(krvn::bio::ring_init(&r, 8));
  unsigned char *at;
  EXPECT_EQ(push(&r, "abcdef"), 6u);
  // A null destination discards the bytes: the tail moves to 5 and "f" is left.
  EXPECT_EQ(krvn::bio::ring_pop(&r, nullptr, 5), 5u);
  EXPECT_EQ(krvn::bio::ring_push_run(&r, &at), 2u) << "the run ends at the buffer's end";
  krvn::bio::ring_push_commit(&r, 3);  // more than the run: ignored
  EXPECT_EQ(r.head, 6u);
  // One byte is stored, so 7 of the 8 fit: "gh" at offsets 6 and 7, then "ijklm" at 0 to 4. The
  // next run is 0 and push stops before "n".
  EXPECT_EQ(push(&r, "ghijklmn"), 7u);
  // Head and tail are equal both when the ring is full and when it is empty, so only the count can
  // tell the two apart.
  EXPECT_EQ(r.head, r.tail) << "full";
  EXPECT_EQ(krvn::bio::ring_push_run(&r, &at), 0u);
  // The tail is at 5 of 8, so the first readable run is 3 long although 8 bytes are stored.
  EXPECT_EQ(krvn::bio::ring_pop_run(&r, &at), 3u);
  krvn::bio::ring_pop_commit(&r, 9);  // more than stored: ignored
  EXPECT_EQ(r.count, 8u);
  EXPECT_EQ(pop_all(&r), "fghijklm");
  EXPECT_EQ(r.head, r.tail) << "empty";
  krvn::bio::ring_destroy(&r);
}

TEST(DgramRing, ResizeKeepsWrappedBytesInOrder) {
  DgramRing r{};
  ASSERT_TRUE(krvn::bio::ring_init(&r, 8));
  push(&r, "abcdef");
  krvn::bio::ring_pop(&r, nullptr, 4);
  push(&r, "ghij");  // "ef" at the end, "ghij" wrapped to the front
  // Six bytes are stored and would fit in seven, yet the resize is refused: a ring with data in it
  // does not get smaller.
  EXPECT_FALSE(krvn::bio::ring_resize(&r, 7)) << "shrinking while data is stored";
  ASSERT_TRUE(krvn::bio::ring_resize(&r, 12));
  // Before the resize the data runs from offset 4 to the end and on into 0 and 1. The four bytes
  // at the end move to the new end, 12 - 4 = 8, while the two at the front stay. Free space is
  // then offsets 2 to 7, just enough for the six bytes pushed next.
  EXPECT_EQ(r.tail, 8u);
  EXPECT_EQ(push(&r, "klmnop"), 6u);
  EXPECT_EQ(pop_all(&r), "efghijklmnop");
  ASSERT_TRUE(krvn::bio::ring_resize(&r, 4)) << "an empty ring may shrink";
  // Shrinking must put the indexes back at the start, since the old ones could lie outside the
  // smaller buffer.
  EXPECT_EQ(r.head, 0u);
  EXPECT_EQ(r.tail, 0u);
  krvn::bio::ring_destroy(&r);
}

TEST(DgramRing, SetCountFindsTheHeadFromTheTail) {
  DgramRing r{};
  ASSERT_TRUE(krvn::bio::ring_init(&r, 8));
  push(&r, "abcdef");
  krvn::bio::ring_pop(&r, nullptr, 6);
  // The tail is at 6, so "gh" takes offsets 6 and 7, "ijk" wraps to 0 to 2, and the head ends at
  // 3.
  push(&r, "ghijk");
  krvn::bio::ring_set_count(&r, 2);  // undo the last three
  // The head is worked out as tail plus count, wrapped: (6 + 2) mod 8 = 0. The tail does not move,
  // so the oldest bytes are the ones kept.
  EXPECT_EQ(r.head, 0u);
  EXPECT_EQ(pop_all(&r), "gh");
  krvn::bio::ring_destroy(&r);
}

// Two joined halves with default buffers; a size of 0 asks for the default. TearDown frees both
// members, so a test that frees one itself must set it to null. The error queue is cleared on both
// sides so that records do not leak between tests.
class DgramPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ERR_clear_error();
    ASSERT_EQ(BIO_new_bio_dgram_pair(&a_, 0, &b_, 0), 1);
  }
  void TearDown() override {
    BIO_free(a_);
    BIO_free(b_);
    ERR_clear_error();
  }
  BIO *a_ = nullptr, *b_ = nullptr;
};

TEST_F(DgramPair, NineFullDatagramsFitAndTheTenthLeavesTheBufferAlone) {
  EXPECT_STREQ(BIO_method_name(a_), "BIO dgram pair");
  EXPECT_EQ(BIO_method_type(a_), 0x41A);
  EXPECT_EQ(BIO_get_write_buf_size(a_, 0), 13572u);
  EXPECT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 1472);
  // The guarantee is the free space less one record header: 13572 - 36 = 13536.
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a_), 13536u);
  std::vector<char> dgram(1472);
  for (int i = 0; i < 9; ++i) {
    // The first byte numbers the datagram, so the reads below can check the order as well as the
    // count.
    dgram[0] = static_cast<char>(i);
    ASSERT_EQ(BIO_write(a_, dgram.data(), 1472), 1472) << i;
  }
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(a_), 0u);
  EXPECT_EQ(BIO_write(a_, dgram.data(), 1472), -1);
  EXPECT_TRUE(BIO_should_retry(a_));
  EXPECT_TRUE(BIO_should_write(a_));
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_NON_FATAL_OR_TRANSIENT_ERROR});
  // The failed write left nothing behind: exactly the nine come out.
  std::vector<char> got(2000);
  for (int i = 0; i < 9; ++i) {
    // Pending gives the length of the next datagram, not the sum of all that are queued.
    EXPECT_EQ(BIO_pending(b_), 1472);
    ASSERT_EQ(BIO_read(b_, got.data(), 2000), 1472) << i;
    EXPECT_EQ(got[0], static_cast<char>(i));
  }
  EXPECT_EQ(BIO_pending(b_), 0);
  EXPECT_EQ(BIO_read(b_, got.data(), 2000), -1);
  EXPECT_TRUE(BIO_should_retry(b_));
  EXPECT_TRUE(BIO_should_read(b_));
  EXPECT_EQ(ERR_peek_error(), 0u) << "an empty half is told by the retry flags alone";
}

TEST_F(DgramPair, ShortReadsTruncateUnlessAskedNotTo) {
  std::vector<char> dgram(300);
  for (int i = 0; i < 300; ++i) dgram[i] = static_cast<char>(i);
  // Two datagrams are queued so that the second read can show where the first one ended.
  ASSERT_EQ(BIO_write(a_, dgram.data(), 300), 300);
  ASSERT_EQ(BIO_write(a_, "next", 4), 4);
  char buf[100];
  ASSERT_EQ(BIO_read(b_, buf, 100), 100);
  EXPECT_EQ(std::memcmp(buf, dgram.data(), 100), 0);
  ASSERT_EQ(BIO_read(b_, buf, 100), 4) << "the rest of the long datagram was dropped";
  EXPECT_EQ(std::string(buf, 4), "next");

  // The setting belongs to the reading half; the writer needs no change.
  ASSERT_EQ(BIO_ctrl(b_, BIO_CTRL_DGRAM_SET_NO_TRUNC, 1, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(b_, BIO_CTRL_DGRAM_GET_NO_TRUNC, 0, nullptr), 1);
  ASSERT_EQ(BIO_write(a_, dgram.data(), 300), 300);
  // The refused read reports neither data nor an error record, so the caller has to ask for the
  // pending length and come back with a larger buffer.
  EXPECT_EQ(BIO_read(b_, buf, 100), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(BIO_pending(b_), 300) << "the datagram stays queued";
  std::vector<char> whole(300);
  EXPECT_EQ(BIO_read(b_, whole.data(), 300), 300);
  EXPECT_EQ(whole, dgram);
}

TEST_F(DgramPair, BothDirectionsAreIndependent) {
  ASSERT_EQ(BIO_write(a_, "to b", 4), 4);
  ASSERT_EQ(BIO_write(b_, "to a!", 5), 5);
  char buf[8];
  EXPECT_EQ(BIO_read(a_, buf, 8), 5);
  EXPECT_EQ(std::string(buf, 5), "to a!");
  EXPECT_EQ(BIO_read(b_, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "to b");
  // Starts at 9 so that the check fails unless the call itself stores the 0.
  size_t written = 9;
  EXPECT_EQ(BIO_write_ex(a_, "", 0, &written), 1) << "an empty datagram is a datagram";
  EXPECT_EQ(written, 0u);
  // Here 0 means that an empty datagram was read, and the -1 after it means that nothing is
  // queued. The two must stay distinct.
  EXPECT_EQ(BIO_read(b_, buf, 8), 0);
  EXPECT_EQ(BIO_read(b_, buf, 8), -1);
  EXPECT_EQ(BIO_eof(b_), 0);
  ASSERT_EQ(BIO_write(a_, "xyz", 3), 3);
  // Each half owns the ring it writes to, and its reads come from the other half's ring. Resetting
  // b_ therefore leaves the "xyz" that a_ wrote, and resetting a_ removes it.
  EXPECT_EQ(BIO_reset(b_), 1);
  EXPECT_EQ(BIO_pending(b_), 3) << "a reset empties only the half's own ring";
  EXPECT_EQ(BIO_reset(a_), 1);
  EXPECT_EQ(BIO_pending(b_), 0);
}

TEST_F(DgramPair, SizesAreFixedBeforeJoiningAndAtLeast1024) {
  EXPECT_EQ(BIO_set_write_buf_size(a_, 4096), 0);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_IN_USE});
  BIO *c = BIO_new(BIO_s_dgram_pair());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(c), 0u) << "not yet joined";
  // An unjoined half is at end of file, while a joined half that is merely empty is not.
  EXPECT_EQ(BIO_eof(c), 1);
  // Accepted because c is not joined yet, but raised to the minimum of 1024.
  EXPECT_EQ(BIO_set_write_buf_size(c, 10), 1);
  EXPECT_EQ(BIO_get_write_buf_size(c, 0), 1024u);
  BIO_free(c);

  BIO *x = nullptr, *y = nullptr;
  ASSERT_EQ(BIO_new_bio_dgram_pair(&x, 2000, &y, 0), 1);
  // Each size applies to the ring its own half writes to, so x and y may differ.
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(x), 2000u - kHeader);
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(y), 13536u);
  ASSERT_EQ(BIO_ctrl(x, BIO_CTRL_DGRAM_SET_MTU, 1000, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(y, BIO_CTRL_DGRAM_GET_MTU, 0, nullptr), 1000) << "the MTU is the pair's";
  std::vector<char> dgram(1000);
  ASSERT_EQ(BIO_write(x, dgram.data(), 1000), 1000);
  // The record takes 1036 of the 2000 bytes, which leaves 964, or 928 after the next header. With
  // the MTU at 1000, the guarantee drops to 0 instead of naming a smaller size.
  EXPECT_EQ(BIO_ctrl_get_write_guarantee(x), 0u) << "928 free is less than the MTU";
  BIO_free(x);
  BIO_free(y);
}

TEST_F(DgramPair, JoiningChecksBothHalves) {
  BIO *c = BIO_new(BIO_s_dgram_pair());
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(mem, nullptr);
  // Three refusals in turn: no second BIO, a BIO of another type, and a half that already has a
  // partner. Each leaves c unjoined, which the reads and writes below depend on.
  EXPECT_EQ(BIO_make_bio_pair(c, nullptr), 0);
  EXPECT_EQ(BIO_make_bio_pair(c, mem), 0);
  EXPECT_EQ(BIO_make_bio_pair(c, a_), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), BIO_R_INVALID_ARGUMENT);
  EXPECT_EQ(errs[0].data, "");
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), BIO_R_INVALID_ARGUMENT);
  EXPECT_EQ(errs[1].data, "both BIOs must be BIO_dgram_pair");
  EXPECT_EQ(ERR_GET_REASON(errs[2].code), BIO_R_IN_USE);
  EXPECT_EQ(errs[2].data, "cannot associate a BIO_dgram_pair which is already in use");
  char buf[4];
  EXPECT_EQ(BIO_read(c, buf, 4), -1);
  EXPECT_EQ(BIO_write(c, "x", 1), -1);
  EXPECT_EQ(reasons(), (std::vector<uint32_t>{BIO_R_UNINITIALIZED, BIO_R_UNINITIALIZED}));
  size_t done = 5;
  BIO_MSG m{buf, 4, nullptr, nullptr, 0};
  // The message calls report failure as 0 with a count of 0, where the plain read and write return
  // -1.
  EXPECT_EQ(BIO_recvmmsg(c, &m, sizeof m, 1, 0, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_UNINITIALIZED});
  BIO_free(c);
  BIO_free(mem);
}

TEST_F(DgramPair, FreeingOneHalfUnlinksTheOther) {
  // Left unread on purpose, so that the later join can show that old data does not carry over.
  ASSERT_EQ(BIO_write(b_, "left", 4), 4);
  BIO_free(a_);
  // TearDown frees a_ again, so the pointer must not keep its old value.
  a_ = nullptr;
  EXPECT_EQ(BIO_get_init(b_), 0);
  EXPECT_EQ(BIO_eof(b_), 1);
  char buf[4];
  EXPECT_EQ(BIO_read(b_, buf, 4), -1);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_UNINITIALIZED});
  // The survivor can be joined again, with fresh buffers.
  BIO *c = BIO_new(BIO_s_dgram_pair());
  ASSERT_EQ(BIO_make_bio_pair(b_, c), 1);
  // The "left" that b_ wrote earlier does not reach the new partner.
  EXPECT_EQ(BIO_pending(c), 0);
  ASSERT_EQ(BIO_write(c, "new", 3), 3);
  EXPECT_EQ(BIO_read(b_, buf, 4), 3);
  BIO_free(c);
}

// What a half may send along with a datagram depends on the capabilities set on the half that
// reads it. The test goes through the refusals first, then opens up one direction, then the other.
TEST_F(DgramPair, AddressesTravelOnlyWhereTheCapabilitiesAllowThem) {
  Addr src = inet(1, 1000), dst = inet(2, 2000), got_local{}, got_peer{};
  char payload[] = "addressed";
  // The flags start at 77 so that the 0 stored after a successful send can be seen.
  BIO_MSG m{payload, 9, as_addr(&dst), nullptr, 77};
  size_t done = 9;
  // A peer address is given, but b_ has not said that it handles destinations, so nothing is sent.
  EXPECT_EQ(BIO_sendmmsg(a_, &m, sizeof m, 1, 0, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_PEER_ADDRESS_NOT_AVAILABLE});

  m.local = as_addr(&src);
  ASSERT_EQ(BIO_ctrl(b_, BIO_CTRL_DGRAM_SET_CAPS, BIO_DGRAM_CAP_HANDLES_DST_ADDR, nullptr), 1);
  // Set on b_ and seen from a_: the effective capabilities are those of the other half.
  EXPECT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS, 0, nullptr),
            BIO_DGRAM_CAP_HANDLES_DST_ADDR);
  // The peer address is now allowed, but a local address also needs to be enabled on the sending
  // half.
  EXPECT_EQ(BIO_sendmmsg(a_, &m, sizeof m, 1, 0, &done), 0);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_LOCAL_ADDRESS_NOT_AVAILABLE});

  // Local addresses are offered once the reader handles sources and
  // provides destinations.
  EXPECT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE, 1, nullptr), 0);
  ASSERT_EQ(BIO_ctrl(b_, BIO_CTRL_DGRAM_SET_CAPS, 0xB, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_GET_LOCAL_ADDR_CAP, 0, nullptr), 1);
  ASSERT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE, 1, nullptr), 1);
  int enabled = -1;
  ASSERT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_GET_LOCAL_ADDR_ENABLE, 0, &enabled), 1);
  EXPECT_EQ(enabled, 1);
  ASSERT_EQ(BIO_sendmmsg(a_, &m, sizeof m, 1, 0, &done), 1);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(m.flags, 0u);

  // The same steps the other way round: b_ may ask for the local address of what it receives only
  // once a_ has the capabilities.
  ASSERT_EQ(BIO_ctrl(a_, BIO_CTRL_DGRAM_SET_CAPS, 0xB, nullptr), 1);
  ASSERT_EQ(BIO_ctrl(b_, BIO_CTRL_DGRAM_SET_LOCAL_ADDR_ENABLE, 1, nullptr), 1);
  char buf[16];
  // On entry the length is the room in the buffer, 16; on return it is the size of the datagram,
  // 9.
  BIO_MSG r{buf, sizeof buf, as_addr(&got_peer), as_addr(&got_local), 5};
  ASSERT_EQ(BIO_recvmmsg(b_, &r, sizeof r, 1, 0, &done), 1);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(r.data_len, 9u);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(std::string(buf, 9), "addressed");
  EXPECT_EQ(std::memcmp(got_peer.bytes, src.bytes, 16), 0) << "the peer is the sender's local";
  EXPECT_EQ(std::memcmp(got_local.bytes, dst.bytes, 16), 0) << "the local is its destination";
}

TEST_F(DgramPair, BatchesStopAtTheFirstFailure) {
  char bufs[3][8];
  struct Padded {  // a stride larger than the record
    BIO_MSG m;
    char pad[24];
  } msgs[3] = {};
  for (int i = 0; i < 3; ++i) msgs[i].m = BIO_MSG{bufs[i], 8, nullptr, nullptr, 0};
  std::memcpy(bufs[0], "one", 3);
  std::memcpy(bufs[1], "two!", 4);
  msgs[0].m.data_len = 3;
  msgs[1].m.data_len = 4;
  size_t done = 7;
  // A batch of no messages succeeds with a count of 0.
  EXPECT_EQ(BIO_sendmmsg(a_, &msgs[0].m, sizeof(Padded), 0, 0, &done), 1);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(BIO_sendmmsg(a_, &msgs[0].m, sizeof(Padded), 2, 0, &done), 1);
  EXPECT_EQ(done, 2u);
  // The first send set these lengths to 3 and 4. They now have to state the room for receiving, or
  // the reads would be cut to the old sizes.
  msgs[0].m.data_len = msgs[1].m.data_len = msgs[2].m.data_len = 8;
  // The call succeeds as long as one message was moved. The failure of the third shows only in the
  // count and leaves no error record.
  ASSERT_EQ(BIO_recvmmsg(b_, &msgs[0].m, sizeof(Padded), 3, 0, &done), 1);
  EXPECT_EQ(done, 2u) << "the third finds the ring empty";
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(msgs[0].m.data_len, 3u);
  EXPECT_EQ(msgs[1].m.data_len, 4u);
  EXPECT_FALSE(BIO_should_retry(b_)) << "batches leave the retry flags alone";
  // When the very first message fails, the call fails as well and the reason is recorded.
  EXPECT_EQ(BIO_recvmmsg(b_, &msgs[0].m, sizeof(Padded), 1, 0, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_NON_FATAL_OR_TRANSIENT_ERROR});
}

// A single BIO that reads back what was written to it, so it is ready without any joining.
TEST(DgramMem, GrowsOnDemandUntilASizeIsSet) {
  ERR_clear_error();
  BIO *m = BIO_new(BIO_s_dgram_mem());
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(BIO_method_name(m), "BIO dgram mem");
  EXPECT_EQ(BIO_method_type(m), 0x41B);
  EXPECT_EQ(BIO_get_init(m), 1);
  std::vector<char> big(20000);
  // The pattern repeats after 256 bytes, so bytes moved to a wrong place during the growth would
  // show up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_EQ(BIO_write(m, "first", 5), 5);
  ASSERT_EQ(BIO_write(m, big.data(), 20000), 20000);
  // The two records need 41 + 20036 = 20077 bytes, more than the default 13572, so the buffer had
  // to grow. The new size is 8/5 of the old one, rounded down.
  EXPECT_EQ(BIO_get_write_buf_size(m, 0), 21715u);
  char small[8];
  EXPECT_EQ(BIO_read(m, small, 8), 5);
  std::vector<char> got(20000);
  ASSERT_EQ(BIO_read(m, got.data(), 20000), 20000);
  EXPECT_EQ(got, big);

  // Both datagrams have been read, so the ring is empty and may shrink.
  ASSERT_EQ(BIO_set_write_buf_size(m, 2048), 1);
  // With its header the datagram needs 2084 bytes, 36 more than the ring has.
  EXPECT_EQ(BIO_write(m, big.data(), 2048), -1) << "a set size no longer grows";
  EXPECT_TRUE(BIO_should_write(m));
  EXPECT_EQ(reasons(), std::vector<uint32_t>{BIO_R_NON_FATAL_OR_TRANSIENT_ERROR});
  EXPECT_EQ(BIO_ctrl(m, BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS, 0, nullptr), 0);
  ASSERT_EQ(BIO_ctrl(m, BIO_CTRL_DGRAM_SET_CAPS, 2, nullptr), 1);
  EXPECT_EQ(BIO_ctrl(m, BIO_CTRL_DGRAM_GET_EFFECTIVE_CAPS, 0, nullptr), 2) << "its own";
  EXPECT_EQ(BIO_make_bio_pair(m, m), 0) << "only the pair joins";
  BIO_free(m);
}

// The sizes are picked to wrap. The first two records fill 13072 of 13572 bytes, and reading the
// first frees 6036 at the front. The third, 5036 long, puts 500 bytes at the end and 4536 at the
// front. That leaves 1500 free, too few for the last record of 6036, so the ring must grow while
// its data is split.
TEST(DgramMem, GrowthKeepsWrappedRecordsInOrder) {
  ERR_clear_error();
  BIO *m = BIO_new(BIO_s_dgram_mem());
  ASSERT_NE(m, nullptr);
  std::vector<char> a(6000, 'a'), b(7000, 'b'), c(5000, 'c');
  char buf[8000];
  ASSERT_EQ(BIO_write(m, a.data(), 6000), 6000);
  ASSERT_EQ(BIO_write(m, b.data(), 7000), 7000);
  ASSERT_EQ(BIO_read(m, buf, sizeof buf), 6000);
  ASSERT_EQ(BIO_write(m, c.data(), 5000), 5000) << "wraps past the end";
  ASSERT_EQ(BIO_write(m, a.data(), 6000), 6000) << "grows a wrapped ring";
  EXPECT_GT(BIO_get_write_buf_size(m, 0), 13572u);
  ASSERT_EQ(BIO_read(m, buf, sizeof buf), 7000);
  EXPECT_EQ(std::string(buf, 7000), std::string(b.begin(), b.end()));
  ASSERT_EQ(BIO_read(m, buf, sizeof buf), 5000);
  EXPECT_EQ(std::string(buf, 5000), std::string(c.begin(), c.end()));
  ASSERT_EQ(BIO_read(m, buf, sizeof buf), 6000);
  EXPECT_EQ(std::string(buf, 6000), std::string(a.begin(), a.end()));
  BIO_free(m);
}

// Two tasks, each writing one half and reading the other, until both have
// seen every datagram: the fixed lock order keeps them from blocking one
// another.
TEST_F(DgramPair, TwoTasksDriveOppositeHalves) {
  // Far more than one ring holds: a record of 40 bytes takes 76, so 178 fit in 13572. A writer can
  // run into a full ring and has to wait for the reader.
  constexpr int kCount = 2000;
  auto run = [](BIO *mine, std::atomic<int> *received) {
    int sent = 0, got = 0;
    char buf[64];
    while (sent < kCount || got < kCount) {
      // A write that finds the ring full is not counted and is tried again on the next round. The
      // read in between keeps the other task moving.
      if (sent < kCount) {
        std::memcpy(buf, &sent, sizeof sent);
        if (BIO_write(mine, buf, 40) == 40) ++sent;
      }
      int n = BIO_read(mine, buf, sizeof buf);
      if (n == 40) {
        int seq;
        std::memcpy(&seq, buf, sizeof seq);
        // Leaving early skips the store below, so the count stays 0 and the check after the join
        // fails. Loss, repetition and reordering all end up here.
        if (seq != got) return;
        ++got;
      }
      if (n < 0 && !BIO_should_retry(mine)) return;
    }
    received->store(got);
    // Writes that met a full ring have left transient error records behind.
    ERR_clear_error();
  };
  std::atomic<int> got_a{0}, got_b{0};
  std::thread other(run, b_, &got_b);
  run(a_, &got_a);
  other.join();
  EXPECT_EQ(got_a.load(), kCount);
  EXPECT_EQ(got_b.load(), kCount);
}

}  // namespace
