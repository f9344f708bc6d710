// Seed pools: first sizes, growth, the bytes a source is asked for, and
// the adds that must refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/rand_pool.h"
#include "include/korvane/crypto.h"
#include "include/korvane/randerr.h"
#include "tests/support/err_records.h"

namespace {

// Exercises the pool functions directly and reads results back through the length, entropy, buffer
// and remaining queries. Bytes enter a pool in one of two ways: a single copying add, or a
// reservation with add_begin that only add_end commits and credits. Lengths and amounts to fetch
// are in bytes, entropy is in bits. The wrapper frees its pool at scope end, also when an ASSERT
// leaves the test early; the detach and attach tests hold a raw pointer because they free the pool
// midway and then look at the memory.
struct Pool {
  RAND_POOL *p;
  explicit Pool(RAND_POOL *pool) : p(pool) {}
  ~Pool() { krvn_rand_pool_free(p); }
};

class RandPool : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(RandPool, FirstBufferSizes) {
  // Nothing reports the allocated size, so it is found by probing with add_end. The rows show a
  // first size of 16 for secure pools and 48 for others, raised to the minimum and cut to the
  // maximum.
  struct {
    int secure;
    size_t min, max;
    size_t remaining, alloc;
  } cases[] = {
      {1, 32, 20000, 12288, 32},  // maximum capped, minimum wins over the first size
      {1, 0, 20000, 12288, 16},
      {0, 0, 20000, 12288, 48},
      {0, 0, 10, 10, 10},  // never above the maximum
  };
  for (const auto &c : cases) {
    Pool pool(krvn_rand_pool_new(256, c.secure, c.min, c.max));
    ASSERT_NE(pool.p, nullptr);
    EXPECT_EQ(krvn_rand_pool_bytes_remaining(pool.p), c.remaining);
    // add_end can commit exactly the allocated room and no byte more.
    EXPECT_EQ(krvn_rand_pool_add_end(pool.p, c.alloc + 1, 0), 0);
    EXPECT_EQ(qtest::take_last_reason(), RAND_R_RANDOM_POOL_OVERFLOW);
    // Works only because the refused commit above left the length at 0.
    EXPECT_EQ(krvn_rand_pool_add_end(pool.p, c.alloc, 0), 1);
    EXPECT_EQ(krvn_rand_pool_length(pool.p), c.alloc);
  }
  EXPECT_EQ(krvn_rand_pool_new(0, 0, 0, 0), nullptr);
}

TEST_F(RandPool, BytesNeededExamples) {
  // The missing entropy in bits is multiplied by the factor and rounded up to bytes: 256 * 4 / 8 =
  // 128, and (256 - 100) / 8 = 19.5 gives 20. With no goal the answer would be 0, so the minimum
  // of 16 decides.
  struct {
    int goal;
    size_t min;
    size_t have_bits;
    unsigned factor;
    size_t bytes;
  } cases[] = {{256, 0, 0, 1, 32}, {256, 0, 0, 4, 128}, {256, 0, 100, 1, 20}, {0, 16, 0, 1, 16}};
  for (const auto &c : cases) {
    Pool pool(krvn_rand_pool_new(c.goal, 0, c.min, 12288));
    ASSERT_NE(pool.p, nullptr);
    if (c.have_bits > 0) {
      // 13 bytes hold 104 bits, enough to carry the 100 claimed.
      unsigned char b[13] = {1};
      ASSERT_EQ(krvn_rand_pool_add(pool.p, b, sizeof b, c.have_bits), 1);
      EXPECT_EQ(krvn_rand_pool_bytes_needed(pool.p, c.factor), c.bytes);
      continue;
    }
    EXPECT_EQ(krvn_rand_pool_bytes_needed(pool.p, c.factor), c.bytes);
    // Grown already: reserving the whole amount allocates nothing more,
    // and committing it within the room succeeds.
    ASSERT_NE(krvn_rand_pool_add_begin(pool.p, c.bytes), nullptr);
    // Credits what the bytes are worth at that factor, for example 128 * 8 / 4 = 256 bits, which
    // is the whole goal.
    EXPECT_EQ(krvn_rand_pool_add_end(pool.p, c.bytes, c.bytes * 8 / c.factor), 1);
  }
}

TEST_F(RandPool, BytesNeededRefusals) {
  Pool pool(krvn_rand_pool_new(256, 0, 0, 12288));
  EXPECT_EQ(krvn_rand_pool_bytes_needed(pool.p, 0), 0u);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_ARGUMENT_OUT_OF_RANGE);
  EXPECT_EQ(krvn_rand_pool_bytes_remaining(pool.p), 12288u);  // unchanged
  // The refusal does no lasting harm: the same pool still answers a valid factor, 256 / 8 = 32.
  EXPECT_EQ(krvn_rand_pool_bytes_needed(pool.p, 1), 32u);

  // At factor 4 the goal takes 128 bytes, far above the maximum of 20, so the answer is 0 and the
  // error text carries the numbers. The text is compared in full, including the missing space
  // after the third comma.
  Pool small(krvn_rand_pool_new(256, 0, 0, 20));
  ERR_clear_error();
  EXPECT_EQ(krvn_rand_pool_bytes_needed(small.p, 4), 0u);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), RAND_R_RANDOM_POOL_OVERFLOW);
  EXPECT_EQ(errs[0].data,
            "entropy_factor=4, entropy_needed=256, bytes_needed=128,pool->max_len=20, pool->len=0");
}

TEST_F(RandPool, AddGrowsByDoublingAndKeepsTheBytes) {
  Pool pool(krvn_rand_pool_new(0, 0, 0, 12288));
  unsigned char in[50];
  // Values 1 to 50, none of them zero, so a byte lost or cleared while the buffer grows shows up
  // in the comparison.
  for (size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<unsigned char>(i + 1);
  ASSERT_EQ(krvn_rand_pool_add(pool.p, in, sizeof in, 100), 1);
  EXPECT_EQ(krvn_rand_pool_length(pool.p), 50u);
  EXPECT_EQ(krvn_rand_pool_entropy(pool.p), 100u);
  EXPECT_EQ(std::memcmp(krvn_rand_pool_buffer(pool.p), in, sizeof in), 0);
  // 48 doubled: 96 bytes, so 46 more fit and the 47th does not.
  EXPECT_EQ(krvn_rand_pool_add_end(pool.p, 47, 0), 0);
  ERR_clear_error();
  EXPECT_EQ(krvn_rand_pool_add_end(pool.p, 46, 0), 1);

  // Growth stops at the maximum: 48, then the maximum of 60.
  Pool capped(krvn_rand_pool_new(0, 0, 0, 60));
  // 50 bytes do not fit in 48, and doubling to 96 would pass the maximum, so the buffer becomes
  // 60. The next 10 bytes fill it exactly.
  ASSERT_EQ(krvn_rand_pool_add(capped.p, in, sizeof in, 0), 1);
  EXPECT_EQ(krvn_rand_pool_add_end(capped.p, 10, 0), 1);
  // A full pool refuses both ways in, but with different reasons: a copying add reports input too
  // long, a reservation reports overflow.
  EXPECT_EQ(krvn_rand_pool_add(capped.p, in, 1, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_ENTROPY_INPUT_TOO_LONG);
  EXPECT_EQ(krvn_rand_pool_add_begin(capped.p, 1), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_RANDOM_POOL_OVERFLOW);
}

TEST_F(RandPool, ReservationsAreCommittedNotAddedAgain) {
  Pool pool(krvn_rand_pool_new(64, 0, 0, 12288));
  unsigned char *p = krvn_rand_pool_add_begin(pool.p, 8);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xA5, 8);
  // The pointer is the pool's own reserved room, so the bytes are already in place. Passing it to
  // add is refused as an internal error and counts nothing; add_end is the call that commits them.
  EXPECT_EQ(krvn_rand_pool_add(pool.p, p, 8, 64), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_EQ(krvn_rand_pool_length(pool.p), 0u);
  EXPECT_EQ(krvn_rand_pool_add_end(pool.p, 0, 64), 1);  // no bytes, no entropy
  EXPECT_EQ(krvn_rand_pool_entropy(pool.p), 0u);
  EXPECT_EQ(krvn_rand_pool_add_end(pool.p, 8, 64), 1);
  EXPECT_EQ(krvn_rand_pool_length(pool.p), 8u);
  EXPECT_EQ(krvn_rand_pool_entropy(pool.p), 64u);
  // Reserving nothing also returns null but queues no error, so a caller must look at the error
  // queue to tell this from a failure.
  EXPECT_EQ(krvn_rand_pool_add_begin(pool.p, 0), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(RandPool, EntropyCountsOnceGoalAndMinimumAreMet) {
  Pool pool(krvn_rand_pool_new(128, 1, 32, 12288));
  const unsigned char b[16] = {7};
  ASSERT_EQ(krvn_rand_pool_add(pool.p, b, sizeof b, 128), 1);  // goal met, 16 of 32 bytes
  EXPECT_EQ(krvn_rand_pool_entropy_needed(pool.p), 0u);
  // Available entropy stays 0 until both the goal and the minimum length are met, although 128
  // bits are already credited.
  EXPECT_EQ(krvn_rand_pool_entropy_available(pool.p), 0u);
  EXPECT_EQ(krvn_rand_pool_bytes_needed(pool.p, 1), 16u);  // the shortfall to the minimum
  // These 16 bytes bring no entropy, yet they complete the 32 bytes and so release the 128 bits
  // credited earlier.
  ASSERT_EQ(krvn_rand_pool_add(pool.p, b, sizeof b, 0), 1);
  EXPECT_EQ(krvn_rand_pool_entropy_available(pool.p), 128u);
}

TEST_F(RandPool, DetachHandsOverTheBufferAndReattachWipesIt) {
  RAND_POOL *pool = krvn_rand_pool_new(64, 0, 0, 100);
  const unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(krvn_rand_pool_add(pool, b, sizeof b, 64), 1);
  // From here the caller owns the buffer. The pool keeps its length but gives up its entropy and
  // its pointer, so adds fail until a buffer is attached again.
  unsigned char *buf = krvn_rand_pool_detach(pool);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(krvn_rand_pool_entropy(pool), 0u);
  EXPECT_EQ(krvn_rand_pool_length(pool), 8u);
  EXPECT_EQ(krvn_rand_pool_buffer(pool), nullptr);
  EXPECT_EQ(krvn_rand_pool_add(pool, b, 1, 0), 0);  // no buffer
  ERR_clear_error();
  krvn_rand_pool_reattach(pool, buf);
  EXPECT_EQ(krvn_rand_pool_length(pool), 0u);
  const unsigned char zero[8] = {};
  EXPECT_EQ(std::memcmp(buf, zero, sizeof zero), 0);
  buf = krvn_rand_pool_detach(pool);
  krvn_rand_pool_free(pool);  // leaves the detached buffer alone
  EXPECT_EQ(buf[0], 0);
  // 48 is the first allocation of a pool that is not secure, and the pool never grew.
  KRVN_clear_free(buf, 48);
}

TEST_F(RandPool, AttachedPoolIsFullAndNeverWiped) {
  unsigned char mine[24];
  std::memset(mine, 0x5A, sizeof mine);
  // The pool borrows the caller's array and takes its length as the maximum too, hence no room
  // remains and growing is refused.
  RAND_POOL *pool = krvn_rand_pool_attach(mine, sizeof mine, 96);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(krvn_rand_pool_buffer(pool), mine);
  EXPECT_EQ(krvn_rand_pool_length(pool), sizeof mine);
  EXPECT_EQ(krvn_rand_pool_entropy(pool), 96u);
  EXPECT_EQ(krvn_rand_pool_bytes_remaining(pool), 0u);
  EXPECT_EQ(krvn_rand_pool_add(pool, mine, 1, 0), 0);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_ENTROPY_INPUT_TOO_LONG);
  EXPECT_EQ(krvn_rand_pool_add_begin(pool, 1), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), RAND_R_RANDOM_POOL_OVERFLOW);
  EXPECT_EQ(rand_pool_grow(pool, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  krvn_rand_pool_free(pool);
  // The array lives on the stack and must outlast the pool; free neither wipes nor releases it.
  for (unsigned char c : mine) EXPECT_EQ(c, 0x5A);
}

}  // namespace
