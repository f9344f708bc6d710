// A context's reference count and its release.
#include "include/internal/refcount.h"
#include "ssl/ssl_local.h"

extern "C" {

int SSL_CTX_up_ref(SSL_CTX *ctx) { return krvn::refcount::add(ctx->references) > 1 ? 1 : 0; }

// Takes any partly built context: every member may be missing.
void SSL_CTX_free(SSL_CTX *ctx) {
  if (ctx == nullptr || !krvn::refcount::down_is_last(ctx->references)) return;
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL_CTX, ctx, &ctx->ex_data);
  KRVN_free(ctx->propq);
  CRYPTO_THREAD_lock_free(ctx->lock);
  KRVN_free(ctx);
}

}  // extern "C"
