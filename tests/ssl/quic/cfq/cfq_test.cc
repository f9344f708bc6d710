// The control frame queue. Each frame is one named byte; the release
// callback writes the names it gets, so a release that is missed or
// repeated shows in the string.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/internal/quic_cfq.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

// Checks which control frames wait to be sent, in what order, and when each frame's bytes are
// handed back. The fixture owns one queue, and its helpers give frames to that queue and read the
// waiting ones back as a string of names. Sending takes a frame out of that string, loss puts a
// reliable one back, and release ends its use of the item. Items stay readable after release
// because the queue keeps them for reuse, so the tests may still query them until the queue is
// freed.
constexpr uint32_t kInitial = 0, kHandshake = 1, kApp = 2;

class CfqTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(cfq_ = krvn_quic_cfq_new(), nullptr); }
  void TearDown() override { krvn_quic_cfq_free(cfq_); }

  static void released(unsigned char *buf, size_t len, void *arg) {
    EXPECT_EQ(len, 1u);
    *static_cast<std::string *>(arg) += static_cast<char>(*buf);
  }

  // The queue keeps the pointer it is given and copies nothing, so the byte has to outlive the
  // item; each name has its own slot in names_. Two live frames with one name would share a slot
  // and could not be told apart.
  QUIC_CFQ_ITEM *add(char name, uint32_t priority, uint32_t space = kApp, uint32_t flags = 0) {
    unsigned char *b = &names_[static_cast<unsigned char>(name)];
    *b = static_cast<unsigned char>(name);
    QUIC_CFQ_ITEM *item = krvn_quic_cfq_add_frame(cfq_, priority, space, 0x19, flags, b, 1, released, &released_);
    EXPECT_NE(item, nullptr);
    return item;
  }

  // The waiting frames of one space in sending order.
  std::string order(uint32_t space = kApp) {
    std::string out;
    for (QUIC_CFQ_ITEM *i = krvn_quic_cfq_get_priority_head(cfq_, space); i != nullptr;
         i = krvn_quic_cfq_item_get_priority_next(i, space)) {
      EXPECT_EQ(krvn_quic_cfq_item_get_pn_space(i), space);
      // A sent or released item still linked into the waiting list fails here, even if the
      // resulting string looks right.
      EXPECT_EQ(krvn_quic_cfq_item_get_state(i), QUIC_CFQ_STATE_NEW);
      out += static_cast<char>(*krvn_quic_cfq_item_get_encoded(i));
    }
    return out;
  }

  QUIC_CFQ *cfq_ = nullptr;
  unsigned char names_[256] = {};
  std::string released_;
};

TEST_F(CfqTest, EmptyQueueHasNothingInAnySpace) {
  for (uint32_t space : {kInitial, kHandshake, kApp}) EXPECT_EQ(krvn_quic_cfq_get_priority_head(cfq_, space), nullptr);
  // Stepping on from null gives null, so a walk may ask for the next item without checking the
  // head first.
  EXPECT_EQ(krvn_quic_cfq_item_get_priority_next(nullptr, kApp), nullptr);
}

TEST_F(CfqTest, OrderBySpaceThenPriorityNewestFirstAmongEquals) {
  struct Add {
    char name;
    uint32_t priority, space;
  };
  struct Row {
    const char *name;
    std::vector<Add> adds;
    const char *initial, *handshake, *app;
  };
  // A larger number goes out first. In the first row B has 1 and leads, then C precedes A because
  // both have 0 and C was added later.
  const Row rows[] = {
      {"priorities 0, 1, 0", {{'A', 0, kApp}, {'B', 1, kApp}, {'C', 0, kApp}}, "", "", "BCA"},
      {"spaces kept apart",
       {{'A', 0, kInitial}, {'B', 100, kApp}, {'C', 5, kHandshake}, {'D', 0, kInitial}, {'E', 7, kInitial}},
       "EDA",
       "C",
       "B"},
      {"highest and lowest priorities", {{'A', UINT32_MAX - 1, kApp}, {'B', 0, kApp}, {'C', 1, kApp}}, "", "", "ACB"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Each row needs an empty queue, or frames of the row before would show up in its strings.
    krvn_quic_cfq_free(cfq_);
    ASSERT_NE(cfq_ = krvn_quic_cfq_new(), nullptr);
    for (const Add &a : r.adds) add(a.name, a.priority, a.space);
    EXPECT_EQ(order(kInitial), r.initial);
    EXPECT_EQ(order(kHandshake), r.handshake);
    EXPECT_EQ(order(kApp), r.app);
  }
}

TEST_F(CfqTest, ItemFields) {
  // Nine bytes and no callback: the shared callback accepts only a length of one.
  unsigned char frame[9] = {0x1b};
  QUIC_CFQ_ITEM *item = krvn_quic_cfq_add_frame(cfq_, 0, kApp, 0x1b, QUIC_CFQ_ITEM_FLAG_UNRELIABLE, frame,
                                                sizeof frame, nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(krvn_quic_cfq_item_get_frame_type(item), 0x1bu);
  EXPECT_EQ(krvn_quic_cfq_item_get_encoded(item), frame);
  EXPECT_EQ(krvn_quic_cfq_item_get_encoded_len(item), sizeof frame);
  EXPECT_EQ(krvn_quic_cfq_item_get_pn_space(item), kApp);
  EXPECT_EQ(krvn_quic_cfq_item_is_unreliable(item), 1);
  EXPECT_EQ(krvn_quic_cfq_item_get_state(item), QUIC_CFQ_STATE_NEW);
  EXPECT_EQ(krvn_quic_cfq_item_is_unreliable(add('R', 0)), 0);
  // Without a callback a release frees nothing and forgets the bytes.
  krvn_quic_cfq_release(cfq_, item);
  EXPECT_EQ(krvn_quic_cfq_item_get_encoded(item), nullptr);
  EXPECT_EQ(krvn_quic_cfq_item_get_encoded_len(item), 0u);
}

TEST_F(CfqTest, LostReliableFramesWaitAgain) {
  QUIC_CFQ_ITEM *a = add('A', 5), *b = add('B', 3);
  krvn_quic_cfq_mark_lost(cfq_, b, QUIC_CFQ_PRIORITY_KEEP);
  EXPECT_EQ(order(), "AB") << "new, priority kept";
  krvn_quic_cfq_mark_lost(cfq_, b, 9);
  EXPECT_EQ(order(), "BA") << "new, priority raised";
  QUIC_CFQ_ITEM *c = add('C', 9);
  EXPECT_EQ(order(), "CBA");
  // Had this call queued B again, B would have moved ahead of C, its equal at 9, and given "BCA".
  krvn_quic_cfq_mark_lost(cfq_, b, 9);
  EXPECT_EQ(order(), "CBA") << "the same priority is no re-queueing";

  krvn_quic_cfq_mark_tx(cfq_, b);
  EXPECT_EQ(krvn_quic_cfq_item_get_state(b), QUIC_CFQ_STATE_TX);
  EXPECT_EQ(order(), "CA");
  krvn_quic_cfq_mark_lost(cfq_, b, QUIC_CFQ_PRIORITY_KEEP);
  EXPECT_EQ(order(), "BCA") << "back with its priority, before its equals";
  krvn_quic_cfq_mark_tx(cfq_, a);
  krvn_quic_cfq_mark_tx(cfq_, c);
  krvn_quic_cfq_mark_lost(cfq_, c, 1);
  // The priorities are now A 20, B 9 and C 1, so a loss can lower a priority as well as raise it.
  krvn_quic_cfq_mark_lost(cfq_, a, 20);
  EXPECT_EQ(order(), "ABC");
  EXPECT_EQ(released_, "");
}

TEST_F(CfqTest, MarkTxOnlyFromNew) {
  QUIC_CFQ_ITEM *a = add('A', 0), *b = add('B', 0);
  krvn_quic_cfq_mark_tx(cfq_, a);
  krvn_quic_cfq_mark_tx(cfq_, a);
  EXPECT_EQ(krvn_quic_cfq_item_get_state(a), QUIC_CFQ_STATE_TX);
  EXPECT_EQ(order(), "B");
  krvn_quic_cfq_release(cfq_, b);
  // On a released item both calls must do nothing; queueing it again would offer a frame whose
  // bytes were already handed back.
  krvn_quic_cfq_mark_tx(cfq_, b);
  krvn_quic_cfq_mark_lost(cfq_, b, 4);
  EXPECT_EQ(krvn_quic_cfq_item_get_state(b), QUIC_CFQ_STATE_FREE);
  EXPECT_EQ(order(), "");
  krvn_quic_cfq_release(cfq_, a);
  EXPECT_EQ(released_, "BA");
}

// Free items are taken from the head of the free list and released ones
// go to its tail.
TEST_F(CfqTest, UnreliableLostIsReleasedOnceAndItsItemReused) {
  QUIC_CFQ_ITEM *u = add('U', 0, kApp, QUIC_CFQ_ITEM_FLAG_UNRELIABLE);
  krvn_quic_cfq_mark_tx(cfq_, u);
  // The new priority of 7 has no effect, as an unreliable frame is released on loss and not sent
  // again.
  krvn_quic_cfq_mark_lost(cfq_, u, 7);
  EXPECT_EQ(krvn_quic_cfq_item_get_state(u), QUIC_CFQ_STATE_FREE);
  krvn_quic_cfq_mark_lost(cfq_, u, 7);
  krvn_quic_cfq_release(cfq_, u);
  EXPECT_EQ(released_, "U");
  EXPECT_EQ(add('V', 0), u);

  QUIC_CFQ_ITEM *x = add('X', 0), *y = add('Y', 0);
  krvn_quic_cfq_release(cfq_, x);
  krvn_quic_cfq_mark_tx(cfq_, y);
  // Release works from the sent state as well as from the waiting one, as x was released just
  // above.
  krvn_quic_cfq_release(cfq_, y);
  EXPECT_EQ(released_, "UXY");
  EXPECT_EQ(add('P', 0), x);
  EXPECT_EQ(add('Q', 0), y);
  // P and Q used up the free list, so this add needs a new item.
  QUIC_CFQ_ITEM *fresh = add('R', 0);
  EXPECT_TRUE(fresh != u && fresh != x && fresh != y);
  EXPECT_EQ(order(), "RQPV");
}

TEST_F(CfqTest, FreeReleasesEveryHeldFrameOnce) {
  add('A', 0);
  QUIC_CFQ_ITEM *b = add('B', 1, kHandshake);
  add('C', 2, kInitial);
  QUIC_CFQ_ITEM *d = add('D', 0);
  krvn_quic_cfq_mark_tx(cfq_, b);
  krvn_quic_cfq_release(cfq_, d);
  ASSERT_EQ(released_, "D");
  krvn_quic_cfq_free(cfq_);
  // Keeps TearDown from freeing the queue a second time.
  cfq_ = nullptr;
  // D was released earlier and is cut off; the rest is sorted so that the test doesn't depend on
  // the order in which the queue frees its items.
  std::string got = released_.substr(1);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, "ABC");
  krvn_quic_cfq_free(nullptr);
}

TEST(CfqMemory, NoItemNoChange) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::failing::install("ssl/quic/"), 1);
  QUIC_CFQ *cfq = krvn_quic_cfq_new();
  ASSERT_NE(cfq, nullptr);
  int calls = 0;
  auto count = [](unsigned char *, size_t, void *arg) { ++*static_cast<int *>(arg); };
  unsigned char frame[1] = {0x19};
  // Set after the queue exists, so the allocation that fails is the one for the item.
  qtest::failing::after = 0;
  EXPECT_EQ(krvn_quic_cfq_add_frame(cfq, 0, kApp, 0x19, 0, frame, 1, count, &calls), nullptr);
  qtest::failing::after = -1;
  EXPECT_EQ(krvn_quic_cfq_get_priority_head(cfq, kApp), nullptr);
  krvn_quic_cfq_free(cfq);
  // Neither the failed add nor freeing the queue may run the callback, since a caller who sees
  // null still owns the bytes and would release them twice.
  EXPECT_EQ(calls, 0) << "the bytes stay the caller's";
}

}  // namespace
