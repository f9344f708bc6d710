// The ordered queue DTLS keeps early records in: order by the key's bytes
// (the high byte first, as a big-endian number), one item per key, and the
// walk, lookup and removal in that order.
#include <gtest/gtest.h>

#include <vector>

#include "ssl/pqueue.h"

namespace {

using Key = std::vector<unsigned char>;

Key key(unsigned char hi, unsigned char lo) { return Key{hi, 0, 0, 0, 0, 0, 0, lo}; }

TEST(Pqueue, KeepsItemsInKeyOrderOnceEach) {
  pqueue *q = pqueue_new();
  ASSERT_NE(q, nullptr);
  // 0x01 00..00 is above 0x00 00..FF: bytewise, not by the last byte.
  const Key keys[] = {key(0, 9), key(1, 0), key(0, 0xFF), key(0, 3)};
  int data[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    pitem *item = pitem_new(keys[i].data(), &data[i]);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(pqueue_insert(q, item), item);
  }
  pitem *again = pitem_new(key(0, 9).data(), nullptr);
  EXPECT_EQ(pqueue_insert(q, again), nullptr) << "a key present refuses the item";
  pitem_free(again);
  EXPECT_EQ(pqueue_size(q), 4u);

  std::vector<int> walked;
  piterator it = pqueue_iterator(q);
  while (pitem *item = pqueue_next(&it)) walked.push_back(*static_cast<int *>(item->data));
  EXPECT_EQ(walked, (std::vector<int>{3, 0, 2, 1}));
  EXPECT_EQ(pqueue_next(&it), nullptr);

  ASSERT_NE(pqueue_find(q, key(0, 0xFF).data()), nullptr);
  EXPECT_EQ(pqueue_find(q, key(0, 0xFF).data())->data, &data[2]);
  EXPECT_EQ(pqueue_find(q, key(0, 4).data()), nullptr);
  EXPECT_EQ(pqueue_peek(q)->data, &data[3]);

  std::vector<int> popped;
  while (pitem *item = pqueue_pop(q)) {
    popped.push_back(*static_cast<int *>(item->data));
    pitem_free(item);
  }
  EXPECT_EQ(popped, walked);
  EXPECT_EQ(pqueue_size(q), 0u);
  EXPECT_EQ(pqueue_peek(q), nullptr);
  pqueue_free(q);
}

}  // namespace
