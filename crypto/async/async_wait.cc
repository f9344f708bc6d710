// Wait contexts: the descriptors an operation asks its caller to wait on,
// with the changes since the caller last looked, and a callback.
#include "include/internal/err.h"
#include "include/korvane/async.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

using fd_cleanup = void (*)(ASYNC_WAIT_CTX *, const void *, int, void *);

// Keeps a linked list of descriptors stored under caller-chosen keys, with counts of pending
// additions and removals. ASYNC_WAIT_CTX_set_wait_fd puts an entry at the head with add set,
// ASYNC_WAIT_CTX_clear_fd unlinks it or marks it with del, and the getters walk the list and
// filter on these two flags. numadd and numdel have to move together with the flags, because
// ASYNC_WAIT_CTX_get_changed_fds reports the counts without recounting the list. Callback and
// status are plain slots beside the list.
struct fd_lookup {
  const void *key;
  int fd;
  void *custom_data;
  fd_cleanup cleanup;
  int add;
  int del;
  fd_lookup *next;
};

}  // namespace

struct async_wait_ctx_st {
  fd_lookup *fds;  // the newest first
  size_t numadd;
  size_t numdel;
  ASYNC_callback_fn callback;
  void *callback_arg;
  int status;
};

namespace {

fd_lookup *find_live(ASYNC_WAIT_CTX *ctx, const void *key) {
  for (fd_lookup *e = ctx->fds; e != nullptr; e = e->next)
    if (e->del == 0 && e->key == key) return e;
  return nullptr;
}

}  // namespace

extern "C" {

// The zeroed record is already a valid empty context: no entries, both counts 0, no callback and
// status 0.
ASYNC_WAIT_CTX *ASYNC_WAIT_CTX_new(void) {
  return static_cast<ASYNC_WAIT_CTX *>(KRVN_zalloc(sizeof(ASYNC_WAIT_CTX)));
}

// Cleanup runs for live entries only. ASYNC_WAIT_CTX_clear_fd does not run it either, so whoever
// clears a key has to deal with its custom_data.
void ASYNC_WAIT_CTX_free(ASYNC_WAIT_CTX *ctx) {
  if (ctx == nullptr) return;
  fd_lookup *e = ctx->fds;
  while (e != nullptr) {
    if (e->del == 0 && e->cleanup != nullptr) krvn_call(e->cleanup, ctx, e->key, e->fd, e->custom_data);
    fd_lookup *next = e->next;
    KRVN_free(e);
    e = next;
  }
  KRVN_free(ctx);
}

// Keys are not checked for duplicates; the newest entry hides the older ones. After setting a key
// with fd 5 and again with fd 7, ASYNC_WAIT_CTX_get_fd gives 7, and one ASYNC_WAIT_CTX_clear_fd
// brings 5 back.
int ASYNC_WAIT_CTX_set_wait_fd(ASYNC_WAIT_CTX *ctx, const void *key, int fd, void *custom_data,
                               void (*cleanup)(ASYNC_WAIT_CTX *, const void *, int, void *)) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  auto *e = static_cast<fd_lookup *>(KRVN_zalloc(sizeof(fd_lookup)));
  if (e == nullptr) return 0;
  *e = fd_lookup{key, fd, custom_data, cleanup, 1, 0, ctx->fds};
  ctx->fds = e;
  ++ctx->numadd;
  return 1;
}

int ASYNC_WAIT_CTX_get_fd(ASYNC_WAIT_CTX *ctx, const void *key, int *fd, void **custom_data) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  const fd_lookup *e = find_live(ctx, key);
  if (e == nullptr) return 0;
  if (fd != nullptr) *fd = e->fd;
  if (custom_data != nullptr) *custom_data = e->custom_data;
  return 1;
}

// A null fd asks for the count alone, so a caller can size its array first and call again; the
// array's capacity is not passed in.
int ASYNC_WAIT_CTX_get_all_fds(ASYNC_WAIT_CTX *ctx, int *fd, size_t *numfds) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || numfds == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  *numfds = 0;
  for (const fd_lookup *e = ctx->fds; e != nullptr; e = e->next) {
    if (e->del != 0) continue;
    if (fd != nullptr) *fd++ = e->fd;
    ++*numfds;
  }
  return 1;
}

int ASYNC_WAIT_CTX_get_changed_fds(ASYNC_WAIT_CTX *ctx, int *addfd, size_t *numaddfds, int *delfd,
                                   size_t *numdelfds) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || numaddfds == nullptr || numdelfds == nullptr, ERR_LIB_ASYNC,
                       ERR_R_PASSED_NULL_PARAMETER, 0);
  *numaddfds = ctx->numadd;
  *numdelfds = ctx->numdel;
  // With both arrays null this is a pure count query. One array may be null on its own, and then
  // only the other is filled.
  if (addfd == nullptr && delfd == nullptr) return 1;
  for (const fd_lookup *e = ctx->fds; e != nullptr; e = e->next) {
    if (e->add != 0 && e->del == 0 && addfd != nullptr) *addfd++ = e->fd;
    if (e->del != 0 && e->add == 0 && delfd != nullptr) *delfd++ = e->fd;
  }
  return 1;
}

int ASYNC_WAIT_CTX_clear_fd(ASYNC_WAIT_CTX *ctx, const void *key) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  for (fd_lookup **link = &ctx->fds; *link != nullptr; link = &(*link)->next) {
    fd_lookup *e = *link;
    if (e->del != 0 || e->key != key) continue;
    // An entry the caller never saw is simply forgotten.
    if (e->add != 0) {
      *link = e->next;
      KRVN_free(e);
      --ctx->numadd;
    } else {
      // The entry stays linked so that its descriptor can still be listed as removed; find_live
      // and ASYNC_WAIT_CTX_get_all_fds skip it from now on.
      e->del = 1;
      ++ctx->numdel;
    }
    return 1;
  }
  return 0;
}

int ASYNC_WAIT_CTX_set_callback(ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn callback, void *callback_arg) {
  if (ctx == nullptr) return 0;
  ctx->callback = callback;
  ctx->callback_arg = callback_arg;
  return 1;
}

int ASYNC_WAIT_CTX_get_callback(ASYNC_WAIT_CTX *ctx, ASYNC_callback_fn *callback, void **callback_arg) {
  if (ctx == nullptr || ctx->callback == nullptr) return 0;
  if (callback != nullptr) *callback = ctx->callback;
  if (callback_arg != nullptr) *callback_arg = ctx->callback_arg;
  return 1;
}

int ASYNC_WAIT_CTX_set_status(ASYNC_WAIT_CTX *ctx, int status) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  ctx->status = status;
  return 1;
}

int ASYNC_WAIT_CTX_get_status(ASYNC_WAIT_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_ASYNC, ERR_R_PASSED_NULL_PARAMETER, 0);
  return ctx->status;
}

}  // extern "C"
