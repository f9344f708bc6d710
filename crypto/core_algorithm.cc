// The walk over providers' algorithm tables: per provider, per operation,
// one table bracketed by the caller's reserve and unreserve, with an
// optional pre-condition that may skip it and a post-condition that closes
// it.
#include <cstring>

#include "include/internal/lib_ctx.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace {

// Carries the caller's callbacks through a walk over algorithm tables. krvn_algorithm_do_all fills
// one Walk and hands it to walk_provider, for one provider or through the provider store for the
// activated ones. walk_provider queries a table per operation and walk_table runs the callbacks
// over its rows. Each successful reserve is matched by an unreserve, and each query by an unquery.
struct Walk {
  int operation_id;  // 0: all
  krvn_algorithm_pre_fn pre;
  krvn_algorithm_reserve_fn reserve_store;
  krvn_algorithm_row_fn fn;
  krvn_algorithm_unreserve_fn unreserve_store;
  krvn_algorithm_post_fn post;
  void *data;
};

// 1 done, 0 failed but go on, -1 stop this provider.
int walk_table(KRVN_PROVIDER *provider, int operation_id, int no_store, const KRVN_ALGORITHM *table,
               const Walk &w) {
  // Nothing was reserved on this path, so there is nothing to release.
  if (w.reserve_store(no_store, w.data) == 0) return -1;
  int result = 1;
  if (w.pre != nullptr) {
    if (w.pre(provider, operation_id, no_store, w.data, &result) == 0) {
      w.unreserve_store(w.data);
      return -1;
    }
    // A pre-condition that succeeds but clears result asks for a skip, which counts as done, not
    // as failed.
    if (result == 0) {
      w.unreserve_store(w.data);
      return 1;
    }
  }
  // A null table simply has no rows; the post-condition still runs for it.
  for (const KRVN_ALGORITHM *row = table; row != nullptr && row->algorithm_names != nullptr; ++row)
    w.fn(provider, row, no_store, w.data);
  if (w.post != nullptr) {
    // A return of 0 stops the provider, while a result set to 0 fails this operation alone.
    if (w.post(provider, operation_id, no_store, w.data, &result) == 0) result = -1;
  } else {
    result = 1;
  }
  w.unreserve_store(w.data);
  return result;
}

int walk_provider(KRVN_PROVIDER *provider, void *arg) {
  const Walk &w = *static_cast<const Walk *>(arg);
  const int first = w.operation_id != 0 ? w.operation_id : 1;
  const int last = w.operation_id != 0 ? w.operation_id : KRVN_OP__HIGHEST;
  int ok = 1;
  for (int op = first; op <= last; ++op) {
    int no_store = 0;
    const KRVN_ALGORITHM *table = krvn_provider_query_operation(provider, op, &no_store);
    const int r = walk_table(provider, op, no_store, table, w);
    // The table is given back before the result is looked at, so stopping early cannot miss it.
    krvn_provider_unquery_operation(provider, op, table);
    // One failure marks the whole provider as failed, though the later operations are still tried
    // unless r is negative.
    if (r <= 0) ok = 0;
    if (r < 0) break;
  }
  return ok;
}

}  // namespace

extern "C" {

void krvn_algorithm_do_all(KRVN_LIB_CTX *libctx, int operation_id, KRVN_PROVIDER *provider,
                           krvn_algorithm_pre_fn pre, krvn_algorithm_reserve_fn reserve_store,
                           krvn_algorithm_row_fn fn, krvn_algorithm_unreserve_fn unreserve_store,
                           krvn_algorithm_post_fn post, void *data) {
  Walk w = {operation_id, pre, reserve_store, fn, unreserve_store, post, data};
  if (provider == nullptr) {
    krvn_provider_doall_activated(libctx, walk_provider, &w);
    return;
  }
  // A provider of another context has nothing to offer this one.
  if (krvn_lib_ctx_get_concrete(libctx) != krvn_lib_ctx_get_concrete(krvn_provider_libctx(provider))) return;
  // The result goes no further: callers learn of failures only through their own callbacks and
  // data.
  walk_provider(provider, &w);
}

// The caller owns the copy. "A:B:C" gives "A", and a list without a colon is copied whole.
char *krvn_algorithm_get1_first_name(const KRVN_ALGORITHM *algo) {
  if (algo == nullptr || algo->algorithm_names == nullptr) return nullptr;
  const char *names = algo->algorithm_names;
  const char *colon = std::strchr(names, ':');
  return colon != nullptr ? KRVN_strndup(names, static_cast<size_t>(colon - names)) : KRVN_strdup(names);
}

}  // extern "C"
