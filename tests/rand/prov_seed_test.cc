// Seeds for providers: entropy from the platform source or the context's
// seed source, and nonces from the task's nonce data or the seed source.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/task_entries.h"
#include "include/internal/rand.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/rand.h"

namespace {

class ProviderSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    KRVN_LIB_CTX_free(ctx_);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  }
  // Makes the seed source, and no primary (its type does not exist).
  void make_seed_source_only() {
    ASSERT_EQ(RAND_set_DRBG_type(ctx_, "QX-NO-SUCH-DRBG", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(RAND_get0_primary(ctx_), nullptr);
    ASSERT_NE(krvn_rand_get0_seed_noncreating(ctx_), nullptr);
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
};

TEST_F(ProviderSeeds, EntropyComesWithinTheAskedLengths) {
  for (bool with_seed_source : {false, true}) {
    SCOPED_TRACE(with_seed_source);
    if (with_seed_source) make_seed_source_only();
    unsigned char *p = nullptr;
    const size_t n = krvn_rand_get_user_entropy(ctx_, &p, 256, 32, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(n, 32u);
    EXPECT_LE(n, 64u);
    krvn_rand_cleanup_user_entropy(ctx_, p, n);
    p = nullptr;
    const size_t m = krvn_rand_get_entropy(ctx_, &p, 128, 16, 48);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(m, 16u);
    EXPECT_LE(m, 48u);
    krvn_rand_cleanup_entropy(ctx_, p, m);
  }
}

TEST_F(ProviderSeeds, NonceDataPlusTheSaltWithoutASeedSource) {
  ASSERT_EQ(krvn_rand_get0_seed_noncreating(ctx_), nullptr) << "nothing is made by asking";
  static const char kSalt[] = "qx salt";
  unsigned char *p = nullptr;
  const size_t n = krvn_rand_get_user_nonce(ctx_, &p, 8, 64, kSalt, 7);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(n, 16u + 7u);
  EXPECT_EQ(std::memcmp(p + 16, kSalt, 7), 0);
  krvn_rand_cleanup_user_nonce(ctx_, p, n);
  // Nonces of one task differ, also when it asks faster than the clock ticks.
  unsigned char *prev = nullptr;
  ASSERT_EQ(krvn_rand_get_nonce(ctx_, &prev, 16, 16, nullptr, 0), 16u);
  for (int i = 0; i < 64; ++i) {
    unsigned char *next = nullptr;
    ASSERT_EQ(krvn_rand_get_nonce(ctx_, &next, 16, 16, nullptr, 0), 16u);
    EXPECT_NE(std::memcmp(prev, next, 16), 0) << "nonce " << i;
    krvn_rand_cleanup_nonce(ctx_, prev, 16);
    prev = next;
  }
  krvn_rand_cleanup_nonce(ctx_, prev, 16);
}

TEST_F(ProviderSeeds, TheSeedSourceGivesExactlyTheMinimumLength) {
  make_seed_source_only();
  unsigned char *p = nullptr;
  ASSERT_EQ(krvn_rand_get_user_nonce(ctx_, &p, 24, 64, "s", 1), 24u);
  ASSERT_NE(p, nullptr);
  krvn_rand_cleanup_user_nonce(ctx_, p, 24);
}

}  // namespace
