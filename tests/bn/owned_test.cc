// The owning pointer and the BN_CTX frame scope: every way out of a scope
// frees or closes exactly once, and a released record is the caller's.
#include <gtest/gtest.h>

#include "include/internal/owned.h"
#include "bn_support.h"

namespace {

using bntest::Ctx;

// Holds only a pointer to the test's counter, so frees can still be counted after a record is done
// with. The records live on the stack and free_record releases no memory.
struct Record {
  int *frees;
};

void free_record(Record *r) { ++*r->frees; }

using OwnedRecord = krvn::Owned<Record, free_record>;

TEST(Owned, FreesOnceOnEveryWayOut) {
  int frees = 0;
  Record a{&frees}, b{&frees};
  { OwnedRecord o(&a); }
  EXPECT_EQ(frees, 1) << "scope end";
  {
    OwnedRecord o(&a);
    // Frees a and takes b, so the shared counter goes from 1 to 2 while the scope is still open.
    o.reset(&b);
    EXPECT_EQ(frees, 2) << "reset frees the old record at once";
    // The cast to an rvalue reference selects the move constructor. It must leave o empty, or b
    // would be freed twice at the closing brace.
    OwnedRecord moved(static_cast<OwnedRecord &&>(o));
    EXPECT_EQ(o.get(), nullptr);
    EXPECT_EQ(moved.get(), &b);
  }
  EXPECT_EQ(frees, 3) << "the moved-to owner frees, the moved-from does not";
  Record *kept;
  {
    OwnedRecord o(&a);
    kept = o.release();
  }
  EXPECT_EQ(kept, &a);
  EXPECT_EQ(frees, 3) << "a released record is not freed";
}

TEST(Owned, OutParameterTakesAFreshRecord) {
  krvn::Owned<BIGNUM, BN_clear_free> n;
  // BN_hex2bn reuses a number that is already there and allocates only for a null pointer, so
  // out() has to empty the owner first.
  ASSERT_GT(BN_hex2bn(n.out(), "1234"), 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(BN_get_word(n.get()), 0x1234u);
  ASSERT_GT(BN_hex2bn(n.out(), "ff"), 0) << "the first value is freed, not leaked";
  EXPECT_EQ(BN_get_word(n.get()), 0xffu);
}

// Returns at either of two points with no explicit BN_CTX_end; the destructor of frame closes the
// frame. The numbers belong to the context and are not freed here.
int frame_user(BN_CTX *ctx, bool fail_early) {
  krvn::BnCtxScope frame(ctx);
  BIGNUM *a = frame.get();
  if (a == nullptr || fail_early) return 0;
  BIGNUM *b = frame.get();
  return b != nullptr && BN_set_word(b, 7) ? 1 : 0;
}

TEST(BnCtxScope, ClosesItsFrameOnEveryReturn) {
  Ctx ctx(BN_CTX_new());
  ASSERT_NE(ctx, nullptr);
  BN_CTX_start(ctx.get());
  BIGNUM *outer = BN_CTX_get(ctx.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(frame_user(ctx.get(), true), 0);
  // Only outer is in use. Had the frame stayed open, its number a would make this 2.
  EXPECT_EQ(ctx->used, 1u);
  EXPECT_EQ(frame_user(ctx.get(), false), 1);
  EXPECT_EQ(ctx->used, 1u);
  EXPECT_EQ(ctx->frame_depth, 1u) << "only the caller's own frame is still open";
  BN_CTX_end(ctx.get());
  EXPECT_EQ(ctx->frame_depth, 0u);
}

TEST(SecretBytes, HandsOverOrFreesWithItsLength) {
  krvn::SecretBytes s(static_cast<unsigned char *>(KRVN_malloc(16)), 16);
  ASSERT_NE(s.get(), nullptr);
  EXPECT_EQ(s.size(), 16u);
  // Pointer and length are cleared together, so the caller has to remember the 16 to hand the
  // buffer back.
  unsigned char *p = s.release();
  EXPECT_EQ(s.get(), nullptr);
  EXPECT_EQ(s.size(), 0u);
  s.reset(p, 16);  // freed, wiped, at scope end; the sanitizers see a leak otherwise
}

}  // namespace
