// A frame of big-number temporaries for one curve operation: the caller's
// pool when given, else one made in the group's library context.
#ifndef QUORIX_CRYPTO_EC_EC_POOL_H
#define QUORIX_CRYPTO_EC_EC_POOL_H

#include "crypto/ec/ec_local.h"

namespace ec {

class Pool {
 public:
  Pool(const EC_GROUP *group, BN_CTX *ctx, bool secure = false) : ctx_(ctx) {
    if (ctx_ == nullptr)
      ctx_ = owned_ = secure ? BN_CTX_secure_new_ex(group->libctx) : BN_CTX_new_ex(group->libctx);
    if (ctx_ != nullptr) BN_CTX_start(ctx_);
  }
  ~Pool() {
    if (ctx_ != nullptr) BN_CTX_end(ctx_);
    BN_CTX_free(owned_);
  }
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  bool ok() const { return ctx_ != nullptr; }
  BN_CTX *ctx() const { return ctx_; }
  // Null when the pool could not be made or is exhausted; callers test the last one taken.
  BIGNUM *get() { return ctx_ == nullptr ? nullptr : BN_CTX_get(ctx_); }

 private:
  BN_CTX *ctx_;
  BN_CTX *owned_ = nullptr;
};

}  // namespace ec

#endif
