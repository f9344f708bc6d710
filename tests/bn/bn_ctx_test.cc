// The temporary pool: block reuse, frame growth, the failure state that
// records its reason once, and secure pools.
#include <gtest/gtest.h>

#include "bn_support.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using bntest::Ctx;
using bntest::last_reason;

// Sixteen values fill a block, so the 17th request adds a second one and pool_size goes from 16 to
// 32. Closing the frame brings pool_used back to 0 but keeps both blocks linked, which is why the
// second frame must hand out the same 17 pointers in the same order.
TEST(BnCtx, BlocksAreReusedAcrossFrames) {
  Ctx ctx(BN_CTX_new());
  ASSERT_NE(ctx, nullptr);
  BN_CTX_start(ctx.get());
  BIGNUM *v[17];
  for (auto &x : v) ASSERT_NE(x = BN_CTX_get(ctx.get()), nullptr);
  EXPECT_EQ(ctx->pool_size, 32u) << "the 17th value comes from a second block";
  EXPECT_NE(ctx->head, ctx->tail);
  BN_CTX_end(ctx.get());
  EXPECT_EQ(ctx->pool_used, 0u);
  BN_CTX_start(ctx.get());
  for (int i = 0; i < 17; ++i) EXPECT_EQ(BN_CTX_get(ctx.get()), v[i]);
  EXPECT_EQ(ctx->pool_size, 32u) << "nothing new allocated";
  BN_CTX_end(ctx.get());
}

// Twenty outer values reach past the 16-value first block, so closing the inner frame has to step
// back to a position inside the second block. The inner request raises used from 20 to 21 and its
// end restores 20, so the next request in the outer frame gets the slot that inner occupied.
TEST(BnCtx, NestedFramesHandBackOnlyTheirOwn) {
  Ctx ctx(BN_CTX_new());
  BN_CTX_start(ctx.get());
  BIGNUM *outer[20];
  for (auto &x : outer) x = BN_CTX_get(ctx.get());
  BN_CTX_start(ctx.get());
  BIGNUM *inner = BN_CTX_get(ctx.get());
  for (BIGNUM *x : outer) EXPECT_NE(inner, x);
  BN_CTX_end(ctx.get());
  EXPECT_EQ(ctx->used, 20u);
  EXPECT_EQ(BN_CTX_get(ctx.get()), inner) << "the inner frame's value is free again";
  BN_CTX_end(ctx.get());
  EXPECT_EQ(ctx->used, 0u);
}

// The 33rd open frame grows the array from 32 to 32 + 16 = 48, and the 49th grows it from 48 to 48
// + 24 = 72. The starts add up to 32 + 1 + 16 = 49, matched by the 49 ends.
TEST(BnCtx, FrameArrayGrowsByHalves) {
  Ctx ctx(BN_CTX_new());
  for (int i = 0; i < 32; ++i) BN_CTX_start(ctx.get());
  EXPECT_EQ(ctx->frame_capacity, 32u);
  BN_CTX_start(ctx.get());
  EXPECT_EQ(ctx->frame_capacity, 48u);
  for (int i = 33; i < 49; ++i) BN_CTX_start(ctx.get());
  EXPECT_EQ(ctx->frame_capacity, 72u);
  for (int i = 0; i < 49; ++i) BN_CTX_end(ctx.get());
  EXPECT_EQ(ctx->frame_depth, 0u);
}

TEST(BnCtx, ValuesComeOutZeroWithoutTheConstantTimeFlag) {
  Ctx ctx(BN_CTX_new());
  BN_CTX_start(ctx.get());
  BIGNUM *a = BN_CTX_get(ctx.get());
  // The value is dirtied in three ways before its frame closes: a nonzero number, a larger word
  // array and a flag. The next user of the slot must see neither the number nor the flag, while
  // the array is kept to save an allocation.
  ASSERT_EQ(BN_set_word(a, 77), 1);
  ASSERT_NE(bn_expand_words(a, 6), nullptr);
  BN_set_flags(a, BN_FLG_CONSTTIME);
  BN_CTX_end(ctx.get());
  BN_CTX_start(ctx.get());
  BIGNUM *b = BN_CTX_get(ctx.get());
  EXPECT_EQ(b, a);
  EXPECT_TRUE(BN_is_zero(b));
  EXPECT_EQ(BN_get_flags(b, BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(b->dmax, 6) << "the words stay allocated";
  BN_CTX_end(ctx.get());
  BN_CTX_end(nullptr);
  BN_CTX_free(nullptr);
  EXPECT_EQ(krvn_bn_get_libctx(nullptr), nullptr);
  EXPECT_EQ(krvn_bn_get_libctx(ctx.get()), nullptr);
}

TEST(BnCtx, SecurePoolsMarkTheirValues) {
  Ctx ctx(BN_CTX_secure_new());
  ASSERT_NE(ctx, nullptr);
  BN_CTX_start(ctx.get());
  BIGNUM *a = BN_CTX_get(ctx.get());
  EXPECT_NE(BN_get_flags(a, BN_FLG_SECURE), 0);
  ASSERT_EQ(BN_set_word(a, 5), 1);
  BN_CTX_end(ctx.get());
}

TEST(BnCtx, AFailedRequestIsRecordedOnceUntilItsFrameCloses) {
  qtest::FreshOpener opener;
  // The pool's requests go through the toolkit's replaceable allocator;
  // only the big-number module's own fail, so the error queue still records.
  ASSERT_EQ(qtest::failing::install("crypto/bn/"), 1);
  BN_CTX *ctx = BN_CTX_new();
  ASSERT_NE(ctx, nullptr);
  BN_CTX_start(ctx);
  for (int i = 0; i < 16; ++i) ASSERT_NE(BN_CTX_get(ctx), nullptr);
  // The first block is used up, so the next request needs memory. Zero makes the following covered
  // allocation fail, and -1 further down switches the failures off again.
  qtest::failing::after = 0;
  EXPECT_EQ(BN_CTX_get(ctx), nullptr) << "a second block cannot be had";
  EXPECT_EQ(BN_CTX_get(ctx), nullptr);
  EXPECT_EQ(BN_CTX_get(ctx), nullptr);
  BN_CTX_start(ctx);  // a placeholder frame inside the failed one
  EXPECT_EQ(BN_CTX_get(ctx), nullptr);
  BN_CTX_end(ctx);
  int records = 0;
  const char *func = nullptr;
  uint32_t e;
  // Reading removes the records, so the queue is empty again before the later parts look at the
  // last reason.
  while ((e = ERR_get_error_all(nullptr, nullptr, &func, nullptr, nullptr)) != 0) {
    if (ERR_GET_LIB(e) != ERR_LIB_BN) continue;  // the allocator's own record
    ++records;
    EXPECT_EQ(ERR_GET_REASON(e), BN_R_TOO_MANY_TEMPORARY_VARIABLES);
    EXPECT_STREQ(func, "BN_CTX_get");
  }
  EXPECT_EQ(records, 1) << "\"too many temporary variables\" once";
  BN_CTX_end(ctx);
  qtest::failing::after = -1;
  BN_CTX_start(ctx);
  EXPECT_NE(BN_CTX_get(ctx), nullptr) << "after the frame closes, requests succeed again";
  BN_CTX_end(ctx);

  // A product fails cleanly when its temporaries cannot be had.
  BIGNUM *a = BN_new(), *b = BN_new();
  ASSERT_EQ(BN_set_word(a, 3), 1);
  ASSERT_EQ(BN_set_word(b, 5), 1);
  BN_CTX *fresh = BN_CTX_new();
  qtest::failing::after = 0;
  // The destination is also the first factor, so the failed call must leave a at 3: the retry
  // below multiplies the same a and expects 3 * 5 = 15.
  EXPECT_EQ(BN_mul(a, a, b, fresh), 0);
  EXPECT_EQ(last_reason(), BN_R_TOO_MANY_TEMPORARY_VARIABLES);
  qtest::failing::after = -1;
  EXPECT_EQ(BN_mul(a, a, b, fresh), 1);
  EXPECT_EQ(BN_get_word(a), 15u);
  EXPECT_EQ(fresh->frame_depth, 0u) << "every frame closed";

  // Growth of the frame stack fails into a placeholder frame.
  BN_CTX *frames = BN_CTX_new();
  qtest::failing::after = 0;
  // A new context has no frame array yet, so even the first start has to allocate. When that fails
  // the frame is only counted in err_stack, and its matching end takes the count back to 0 without
  // needing memory.
  BN_CTX_start(frames);
  EXPECT_EQ(frames->err_stack, 1);
  EXPECT_EQ(BN_CTX_get(frames), nullptr);
  const char *sfunc = nullptr;
  ERR_peek_last_error_func(&sfunc);
  EXPECT_STREQ(sfunc, "BN_CTX_start");
  EXPECT_EQ(last_reason(), BN_R_TOO_MANY_TEMPORARY_VARIABLES);
  BN_CTX_end(frames);
  EXPECT_EQ(frames->err_stack, 0);
  qtest::failing::after = -1;
  BN_CTX_free(frames);
  BN_CTX_free(fresh);
  BN_free(a);
  BN_free(b);
  BN_CTX_free(ctx);
}

}  // namespace
