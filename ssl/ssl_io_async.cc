// Running a connection's method slots in asynchronous jobs: the wrapper
// every front end goes through in asynchronous mode, the job bodies, the
// wait context's callback, and what a caller asks of the wait context.
#include "runtime/runtime.h"
#include "ssl/ssl_io.h"

using krvn::ssl::connection_of;

namespace {

// The wait context calls back into the application through the
// connection's callback.
int wait_ctx_callback(void *arg) {
  // The argument is the SSL that ssl_start_async_job registered. The callback and its argument are
  // looked up when the event comes, so a replacement made while a job is paused is the one that
  // gets called.
  SSL *s = static_cast<SSL *>(arg);
  SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? krvn_call(sc->async_cb, s, sc->async_cb_arg) : 0;
}

ASYNC_WAIT_CTX *wait_ctx_of(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->waitctx : nullptr;
}

}  // namespace

extern "C" {

// Starts a job, or resumes the paused one when sc->job is set; a resumed job goes on with the
// arguments it was started with. The caller must already have established that s has a connection,
// because sc is used unchecked.
int ssl_start_async_job(SSL *s, krvn_ssl_async_args *args, int (*func)(void *)) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc->waitctx == nullptr) {
    sc->waitctx = ASYNC_WAIT_CTX_new();
    if (sc->waitctx == nullptr) return -1;
  }
  // Registered at each start, since the wait context may be older than the callback.
  if (sc->async_cb != nullptr && ASYNC_WAIT_CTX_set_callback(sc->waitctx, wait_ctx_callback, s) == 0) return -1;
  // Cleared before the body runs, not after: the body may set its own reason for waiting, and the
  // finished case below must leave that in place.
  sc->rwstate = SSL_NOTHING;
  int ret = -1;
  switch (ASYNC_start_job(&sc->job, sc->waitctx, &ret, func, args, sizeof(*args))) {
    case ASYNC_ERR:
      sc->rwstate = SSL_NOTHING;
      KRVN_RAISE_RETURN(ERR_LIB_SSL, SSL_R_FAILED_TO_INIT_ASYNC, -1);
    case ASYNC_NO_JOBS:
      sc->rwstate = SSL_ASYNC_NO_JOBS;
      return -1;
    case ASYNC_PAUSE:
      sc->rwstate = SSL_ASYNC_PAUSED;
      return -1;
    case ASYNC_FINISH:
      // Forgetting the job makes SSL_waiting_for_async answer 0 and lets the next call start a new
      // one. The paused case keeps it for resumption.
      sc->job = nullptr;
      return ret;
    default:
      sc->rwstate = SSL_NOTHING;
      KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, -1);
  }
}

// Works on the job layer's copy of the arguments, as the starter's stack record may be gone after
// a pause.
int ssl_io_intern(void *vargs) {
  const krvn_ssl_async_args *args = static_cast<krvn_ssl_async_args *>(vargs);
  SSL *s = args->s;
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return -1;
  switch (args->type) {
    case KRVN_ASYNC_READ:
      return krvn_call(args->f.func_read, s, args->buf, args->num, &sc->asyncrw);
    case KRVN_ASYNC_WRITE:
      return krvn_call(args->f.func_write, s, static_cast<const void *>(args->buf), args->num, &sc->asyncrw);
    case KRVN_ASYNC_OTHER:
      return krvn_call(args->f.func_other, s);
    default:
      return -1;
  }
}

int SSL_waiting_for_async(SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr && sc->job != nullptr ? 1 : 0;
}

// Gives 0 and leaves the outputs alone until a first job has created the wait context.
int SSL_get_all_async_fds(SSL *s, int *fds, size_t *numfds) {
  ASYNC_WAIT_CTX *ctx = wait_ctx_of(s);
  return ctx != nullptr ? ASYNC_WAIT_CTX_get_all_fds(ctx, fds, numfds) : 0;
}

int SSL_get_changed_async_fds(SSL *s, int *addfd, size_t *numaddfds, int *delfd, size_t *numdelfds) {
  ASYNC_WAIT_CTX *ctx = wait_ctx_of(s);
  return ctx != nullptr ? ASYNC_WAIT_CTX_get_changed_fds(ctx, addfd, numaddfds, delfd, numdelfds) : 0;
}

int SSL_get_async_status(SSL *s, int *status) {
  ASYNC_WAIT_CTX *ctx = wait_ctx_of(s);
  if (ctx == nullptr) return 0;
  *status = ASYNC_WAIT_CTX_get_status(ctx);
  return 1;
}

int SSL_CTX_set_async_callback(SSL_CTX *ctx, SSL_async_callback_fn callback) {
  ctx->async_cb = callback;
  return 1;
}

int SSL_CTX_set_async_callback_arg(SSL_CTX *ctx, void *arg) {
  ctx->async_cb_arg = arg;
  return 1;
}

// An existing wait context that had no callback registered learns of this one at the next job
// start.
int SSL_set_async_callback(SSL *s, SSL_async_callback_fn callback) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  sc->async_cb = callback;
  return 1;
}

int SSL_set_async_callback_arg(SSL *s, void *arg) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  sc->async_cb_arg = arg;
  return 1;
}

}  // extern "C"
