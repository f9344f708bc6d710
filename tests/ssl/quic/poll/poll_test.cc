// Immediate polling over arrays of items: the record's size on both
// words, items addressed by the caller's stride, the refused timeouts and
// descriptors with the items they leave, and a connection that has not
// started.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "ssl/quic/quic_impl_local.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/support/err_records.h"

namespace {

// Filling revents with this before a call shows that SSL_poll wrote the field: an item it left
// alone would still hold this value, not zero or a plain event bit.
constexpr uint64_t kGarbage = UINT64_C(0xA5A5A5A5A5A5A5A5);

// Each test gets a fresh QUIC connection and a TLS one. Neither has begun a handshake or been
// given a BIO here, so what a poll reports comes from the initial state alone.
class QuicPoll : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    quic_ctx_ = SSL_CTX_new(KRVN_QUIC_client_method());
    tls_ctx_ = SSL_CTX_new(TLS_any_version_method());
    ASSERT_NE(quic_ctx_, nullptr);
    ASSERT_NE(tls_ctx_, nullptr);
    conn_ = SSL_new(quic_ctx_);
    tls_ = SSL_new(tls_ctx_);
    ASSERT_NE(conn_, nullptr);
    ASSERT_NE(tls_, nullptr);
  }
  // The base class is torn down last, mirroring SetUp. Clearing the error queue keeps errors a
  // test did not drain from reaching the next one.
  void TearDown() override {
    SSL_free(conn_);
    SSL_free(tls_);
    SSL_CTX_free(quic_ctx_);
    SSL_CTX_free(tls_ctx_);
    ERR_clear_error();
    RuntimeTest::TearDown();
  }

  // The null initialisers matter because gtest runs TearDown even when an assertion stops SetUp
  // partway; pointers not yet assigned must not hold garbage then.
  SSL_CTX *quic_ctx_ = nullptr, *tls_ctx_ = nullptr;
  SSL *conn_ = nullptr, *tls_ = nullptr;
};

// An item inside a record of the caller's: the stride is larger than the
// item, and the caller's own fields lie between items.
struct Embedded {
  // With a 32-byte item aligned to 8, the record takes 56 bytes: 4 for tag, 4 of padding, 32 for
  // item, 12 for note and 4 more of padding.
  uint32_t tag;
  SSL_POLL_ITEM item;
  char note[12];
};

// The descriptor type is SSL whatever s is, including null or a TLS object. Tests that want
// another kind of descriptor overwrite desc afterwards.
SSL_POLL_ITEM item_for(SSL *s, uint64_t events) {
  SSL_POLL_ITEM it{};
  it.desc.type = BIO_POLL_DESCRIPTOR_TYPE_SSL;
  it.desc.value.custom = s;
  it.events = events;
  it.revents = kGarbage;
  return it;
}

const struct timeval kZero = {0, 0};

// Folds the checks on the error queue into one string: the error's text if there is exactly one
// error with the expected reason, function and file, otherwise a description of the mismatch,
// which then shows up in the failed comparison.
std::string only_text() {
  auto errs = qtest::drain_errors();
  if (errs.size() != 1) return std::to_string(errs.size()) + " errors";
  if (ERR_GET_REASON(errs[0].code) != SSL_R_POLL_REQUEST_NOT_SUPPORTED || errs[0].func != "SSL_poll" ||
      errs[0].file != "ssl/rio/poll_immediate")
    return "reason " + std::to_string(ERR_GET_REASON(errs[0].code)) + " in " + errs[0].func + ", " + errs[0].file;
  return errs[0].data;
}

TEST_F(QuicPoll, ItemIsTheDescriptorThenTwoEventWords) {
  // 4 + 4 + 8 + 8 on the target; the value holds a pointer on the host.
  EXPECT_EQ(sizeof(SSL_POLL_ITEM), sizeof(void *) == 4 ? 24u : 32u);
  // On a 64-bit host the 4-byte type is padded to 8 so that the pointer is aligned, putting events
  // at 16; with 4-byte pointers it follows at 8.
  EXPECT_EQ(offsetof(SSL_POLL_ITEM, events), sizeof(void *) == 4 ? 8u : 16u);
  EXPECT_EQ(offsetof(SSL_POLL_ITEM, revents), offsetof(SSL_POLL_ITEM, events) + 8);
}

// A null array is accepted when the item count is zero, and so is a null result count. Starting at
// 99 proves that the count is written even with nothing to poll.
TEST_F(QuicPoll, EmptyArrayWithZeroTimeout) {
  size_t count = 99;
  EXPECT_EQ(SSL_poll(nullptr, 0, sizeof(SSL_POLL_ITEM), &kZero, 0, &count), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(SSL_poll(nullptr, 0, sizeof(SSL_POLL_ITEM), &kZero, 0, nullptr), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(QuicPoll, BlockingTimeoutsClearEveryItem) {
  // Each value is nonzero in only one field, so a check that looked at seconds or microseconds
  // alone would let one of them through.
  const struct timeval one_us = {0, 1}, one_s = {1, 0};
  // The cast gives the list a single element type; a bare nullptr beside the two pointers would
  // not deduce.
  for (const struct timeval *tv : {static_cast<const struct timeval *>(nullptr), &one_us, &one_s}) {
    SCOPED_TRACE(tv == nullptr ? "no timeout" : tv->tv_sec != 0 ? "1 s" : "1 us");
    SSL_POLL_ITEM items[2] = {item_for(conn_, SSL_POLL_EVENT_W), item_for(conn_, SSL_POLL_EVENT_W)};
    size_t count = 99;
    EXPECT_EQ(SSL_poll(items, 2, sizeof items[0], tv, 0, &count), 0);
    EXPECT_EQ(count, 0u);
    // The same connection is writable under a zero timeout, so zero here means the refusal
    // overrode a result that would otherwise be there.
    EXPECT_EQ(items[0].revents, 0u);
    EXPECT_EQ(items[1].revents, 0u);
    EXPECT_EQ(only_text(), "SSL_poll does not currently support blocking operation");
  }
}

TEST_F(QuicPoll, ConnectionNotStartedIsWritableOnly) {
  SSL_POLL_ITEM it = item_for(conn_, SSL_POLL_EVENT_R | SSL_POLL_EVENT_W | SSL_POLL_EVENT_EC | SSL_POLL_EVENT_OSB);
  size_t count = 0;
  ASSERT_EQ(SSL_poll(&it, 1, sizeof it, &kZero, 0, &count), 1);
  EXPECT_EQ(it.revents, SSL_POLL_EVENT_W);
  EXPECT_EQ(count, 1u);
  // Not asked, not reported; the count leaves out items with no events.
  it = item_for(conn_, SSL_POLL_EVENT_R);
  ASSERT_EQ(SSL_poll(&it, 1, sizeof it, &kZero, 0, &count), 1);
  EXPECT_EQ(it.revents, 0u);
  EXPECT_EQ(count, 0u);
  // Bits above the low word are never examined.
  it = item_for(conn_, uint64_t{SSL_POLL_EVENT_W} << 32);
  ASSERT_EQ(SSL_poll(&it, 1, sizeof it, &kZero, 0, &count), 1);
  EXPECT_EQ(it.revents, 0u);
}

struct BadItem {
  const char *what;
  uint32_t type;
  // When true, the item keeps the tls_ pointer; when false, the loop replaces it with a descriptor
  // number.
  bool tls_object;
  const char *text;
};

TEST_F(QuicPoll, RefusedItemEndsTheCall) {
  const BadItem rows[] = {
      {"a TLS object", BIO_POLL_DESCRIPTOR_TYPE_SSL, true, "SSL_poll currently only supports QUIC SSL objects"},
      {"a socket", BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD, false, "SSL_poll currently does not support polling sockets"},
      {"type 0", 0, false, "SSL_poll does not support unknown poll descriptor type 0"},
      {"type 77", 77, false, "SSL_poll does not support unknown poll descriptor type 77"},
  };
  for (const BadItem &r : rows) {
    SCOPED_TRACE(r.what);
    // The bad item sits between two that would both report W, which separates the three outcomes:
    // a result already found is kept, the bad item gets F, and the one after it is cleared without
    // its event.
    SSL_POLL_ITEM items[3] = {item_for(conn_, SSL_POLL_EVENT_W), item_for(tls_, SSL_POLL_EVENT_W),
                              item_for(conn_, SSL_POLL_EVENT_W)};
    items[1].desc.type = r.type;
    if (!r.tls_object) items[1].desc.value.fd = 5;
    size_t count = 0;
    EXPECT_EQ(SSL_poll(items, 3, sizeof items[0], &kZero, 0, &count), 0);
    EXPECT_EQ(items[0].revents, SSL_POLL_EVENT_W);
    EXPECT_EQ(items[1].revents, SSL_POLL_EVENT_F);
    EXPECT_EQ(items[2].revents, 0u);
    // Items 0 and 1 have events; the cleared item 2 is not counted.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(only_text(), r.text);
  }
  // The failing item counts also when the items before it found nothing.
  SSL_POLL_ITEM items[2] = {item_for(conn_, SSL_POLL_EVENT_R), item_for(tls_, SSL_POLL_EVENT_W)};
  size_t count = 0;
  EXPECT_EQ(SSL_poll(items, 2, sizeof items[0], &kZero, 0, &count), 0);
  EXPECT_EQ(count, 1u);
  ERR_clear_error();
}

// Unlike a refused descriptor, a null object does not stop the walk: its revents is cleared, the
// call succeeds and the next item is still polled.
TEST_F(QuicPoll, ItemWithoutObjectIsSkipped) {
  SSL_POLL_ITEM items[2] = {item_for(nullptr, SSL_POLL_EVENT_W), item_for(conn_, SSL_POLL_EVENT_W)};
  size_t count = 0;
  ASSERT_EQ(SSL_poll(items, 2, sizeof items[0], &kZero, 0, &count), 1);
  EXPECT_EQ(items[0].revents, 0u);
  EXPECT_EQ(items[1].revents, SSL_POLL_EVENT_W);
  EXPECT_EQ(count, 1u);
}

TEST_F(QuicPoll, ItemsLieTheCallersStrideApart) {
  // Every third item asks for nothing, so a fixed-size walk would write
  // events where the caller has none.
  std::vector<Embedded> recs(7);
  for (size_t i = 0; i < recs.size(); ++i) {
    recs[i].tag = 0x51510000u + static_cast<uint32_t>(i);
    recs[i].item = item_for(conn_, i % 3 == 2 ? 0 : SSL_POLL_EVENT_W);
    memset(recs[i].note, 'n', sizeof recs[i].note);
  }
  size_t count = 0;
  ASSERT_EQ(SSL_poll(&recs[0].item, recs.size(), sizeof(Embedded), &kZero, 0, &count), 1);
  // Of indexes 0 to 6, 2 and 5 ask for nothing, leaving 0, 1, 3, 4 and 6.
  EXPECT_EQ(count, 5u);
  for (size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recs[i].item.revents, i % 3 == 2 ? 0 : SSL_POLL_EVENT_W);
    EXPECT_EQ(recs[i].tag, 0x51510000u + i);
    EXPECT_EQ(std::string(recs[i].note, sizeof recs[i].note), std::string(sizeof recs[i].note, 'n'));
  }
  // A failure clears the later items through the same stride.
  recs[3].item.desc.value.custom = tls_;
  ASSERT_EQ(SSL_poll(&recs[0].item, recs.size(), sizeof(Embedded), &kZero, 0, &count), 0);
  // Records 0 and 1 are writable, 2 asks for nothing and 3 fails, so three have events.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(recs[3].item.revents, SSL_POLL_EVENT_F);
  // Records 4 and 6 still held W from the successful call, so their zeros can only come from this
  // one.
  for (size_t i = 4; i < recs.size(); ++i) EXPECT_EQ(recs[i].item.revents, 0u) << i;
  EXPECT_EQ(recs[6].tag, 0x51510006u);
  ERR_clear_error();
}

}  // namespace
