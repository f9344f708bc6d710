// The pool of temporary values: blocks of 16 records that are never freed
// before the pool, and a stack of frames that hands a frame's values back
// at once. After a failure the pool refuses quietly until the frame that saw
// it is closed, so the reason is recorded once.
#include <cstdint>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Temporaries are handed out in stack order: a start records how many values are in use, each get
// takes the next slot, and the matching end drops back to the recorded count. The counts used and
// pool_used move in step, and current stays on the block holding the last slot in use. A value
// must not be used after the end of its frame, because later gets hand out the same record again.
bool push_frame(BN_CTX *ctx, uint32_t idx) {
  if (ctx->frame_depth == ctx->frame_capacity) {
    // Growing by half works only from a capacity of 2 up: 32 becomes 48, but 1 * 3 / 2 is still 1.
    const uint32_t newsize =
        ctx->frame_capacity != 0 ? ctx->frame_capacity * 3 / 2 : kBnCtxStartFrames;
    auto *newitems = static_cast<uint32_t *>(KRVN_malloc(sizeof(uint32_t) * newsize));
    if (newitems == nullptr) return false;
    if (ctx->frame_depth != 0)
      std::memcpy(newitems, ctx->frame_indexes, sizeof(uint32_t) * ctx->frame_depth);
    KRVN_free(ctx->frame_indexes);
    ctx->frame_indexes = newitems;
    ctx->frame_capacity = newsize;
  }
  ctx->frame_indexes[ctx->frame_depth++] = idx;
  return true;
}

BIGNUM *pool_get(BN_CTX *ctx) {
  if (ctx->pool_used == ctx->pool_size) {
    auto *item = static_cast<bn_pool_block *>(KRVN_malloc(sizeof(bn_pool_block)));
    if (item == nullptr) return nullptr;
    for (BIGNUM &v : item->vals) {
      bn_init(&v);
      if ((ctx->flags & BN_FLG_SECURE) != 0) v.flags |= BN_FLG_SECURE;
    }
    item->prev = ctx->tail;
    item->next = nullptr;
    if (ctx->head == nullptr)
      ctx->head = ctx->current = ctx->tail = item;
    else {
      ctx->tail->next = item;
      ctx->tail = item;
      ctx->current = item;
    }
    ctx->pool_size += kBnCtxBlockSize;
    ctx->pool_used++;
    return item->vals;
  }
  // The block advances only when a slot is taken. With 16 of 32 slots used, current is still the
  // first block, so this call moves to the second and returns its slot 0.
  if (ctx->pool_used == 0)
    ctx->current = ctx->head;
  else if (ctx->pool_used % kBnCtxBlockSize == 0)
    ctx->current = ctx->current->next;
  return ctx->current->vals + ctx->pool_used++ % kBnCtxBlockSize;
}

void pool_release(BN_CTX *ctx, uint32_t num) {
  // Needs at least one slot in use, or the subtraction wraps; BN_CTX_end calls only when fp <
  // used. Releasing 3 of 18 starts at offset 1, steps back a block after offset 0 and leaves 15 in
  // use, so the next get returns slot 15 of the first block.
  uint32_t offset = (ctx->pool_used - 1) % kBnCtxBlockSize;
  ctx->pool_used -= num;
  while (num-- != 0) {
    if (offset == 0) {
      offset = kBnCtxBlockSize - 1;
      if (ctx->current->prev != nullptr) ctx->current = ctx->current->prev;
    } else {
      offset--;
    }
  }
}

BN_CTX *new_pool(KRVN_LIB_CTX *libctx, int32_t flags) {
  auto *ctx = static_cast<BN_CTX *>(KRVN_zalloc(sizeof(BN_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = libctx;
  ctx->flags = flags;
  return ctx;
}

}  // namespace

extern "C" {

BN_CTX *BN_CTX_new_ex(KRVN_LIB_CTX *ctx) { return new_pool(ctx, 0); }
BN_CTX *BN_CTX_new(void) { return BN_CTX_new_ex(nullptr); }
BN_CTX *BN_CTX_secure_new_ex(KRVN_LIB_CTX *ctx) { return new_pool(ctx, BN_FLG_SECURE); }
BN_CTX *BN_CTX_secure_new(void) { return BN_CTX_secure_new_ex(nullptr); }

void BN_CTX_free(BN_CTX *ctx) {
  if (ctx == nullptr) return;
  KRVN_free(ctx->frame_indexes);
  bn_pool_block *item = ctx->head;
  while (item != nullptr) {
    for (BIGNUM &v : item->vals) {
      if (v.d != nullptr) BN_clear_free(&v);
    }
    bn_pool_block *next = item->next;
    KRVN_free(item);
    item = next;
  }
  KRVN_free(ctx);
}

void BN_CTX_start(BN_CTX *ctx) {
  if (ctx->err_stack != 0 || ctx->too_many != 0) {
    // Frames opened after a failure are only counted, never pushed, so that BN_CTX_end can pair
    // them off without popping a frame that belongs to an outer caller.
    ctx->err_stack++;
  } else if (!push_frame(ctx, ctx->used)) {
    ERR_raise(ERR_LIB_BN, BN_R_TOO_MANY_TEMPORARY_VARIABLES);
    ctx->err_stack++;
  }
}

void BN_CTX_end(BN_CTX *ctx) {
  if (ctx == nullptr) return;
  if (ctx->err_stack != 0) {
    ctx->err_stack--;
    return;
  }
  const uint32_t fp = ctx->frame_depth > 0 ? ctx->frame_indexes[--ctx->frame_depth] : 0;
  if (fp < ctx->used) pool_release(ctx, ctx->used - fp);
  ctx->used = fp;
  ctx->too_many = 0;
}

BIGNUM *BN_CTX_get(BN_CTX *ctx) {
  if (ctx->err_stack != 0 || ctx->too_many != 0) return nullptr;
  BIGNUM *ret = pool_get(ctx);
  if (ret == nullptr) {
    ctx->too_many = 1;
    KRVN_RAISE_RETURN(ERR_LIB_BN, BN_R_TOO_MANY_TEMPORARY_VARIABLES, nullptr);
  }
  // A reused record still carries its last user's value and constant-time flag, so both are reset
  // here.
  BN_zero(ret);
  ret->flags &= ~BN_FLG_CONSTTIME;
  ctx->used++;
  return ret;
}

KRVN_LIB_CTX *krvn_bn_get_libctx(BN_CTX *ctx) { return ctx != nullptr ? ctx->libctx : nullptr; }

}  // extern "C"
