// Child library contexts: a context a provider (such as "legacy") makes
// from its core handle mirrors every provider activated in the context
// that loaded it. The parent's store calls back here as its providers come
// and go; each mirrored provider runs the parent provider's own functions
// on the parent's provider context. The parent's side is here too: the
// registry of those callbacks in a store.
#include "crypto/provider_local.h"
#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/lib_ctx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/stack.h"

namespace {

typedef KRVN_LIB_CTX *core_get_libctx_fn(const KRVN_CORE_HANDLE *handle);
typedef int core_register_child_cb_fn(const KRVN_CORE_HANDLE *handle, krvn_provider_create_child_cb create_cb,
                                      krvn_provider_remove_child_cb remove_cb,
                                      krvn_provider_global_props_cb global_props_cb, void *cbdata);
typedef void core_deregister_child_cb_fn(const KRVN_CORE_HANDLE *handle);
typedef const char *core_provider_name_fn(const KRVN_CORE_HANDLE *prov);
typedef void *core_provider_ctx_fn(const KRVN_CORE_HANDLE *prov);
typedef const KRVN_DISPATCH *core_provider_dispatch_fn(const KRVN_CORE_HANDLE *prov);
typedef int core_provider_up_ref_fn(const KRVN_CORE_HANDLE *prov, int activate);
typedef int core_provider_free_fn(const KRVN_CORE_HANDLE *prov, int deactivate);

// The child-provider record of a context; its functions are the parent
// core's, taken from the table the child context was made from.
struct child_prov_globals {
  const KRVN_CORE_HANDLE *handle;     // the provider that made this context
  const KRVN_CORE_HANDLE *curr_prov;  // the parent provider being mirrored
  CRYPTO_RWLOCK *lock;
  core_get_libctx_fn *c_get_libctx;
  core_register_child_cb_fn *c_provider_register_child_cb;
  core_deregister_child_cb_fn *c_provider_deregister_child_cb;
  core_provider_name_fn *c_prov_name;
  core_provider_ctx_fn *c_prov_get0_provider_ctx;
  core_provider_dispatch_fn *c_prov_get0_dispatch;
  core_provider_up_ref_fn *c_prov_up_ref;
  core_provider_free_fn *c_prov_free;
};

child_prov_globals *globals(KRVN_LIB_CTX *ctx) {
  return static_cast<child_prov_globals *>(krvn_lib_ctx_get_data(ctx, KRVN_LIB_CTX_CHILD_PROVIDER_INDEX));
}

// The init function of a mirrored provider: the parent provider's own
// dispatch table and provider context.
int child_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in, const KRVN_DISPATCH **out,
                        void **provctx) {
  core_get_libctx_fn *get_libctx = nullptr;
  for (; in->function_id != 0; ++in)
    if (in->function_id == KRVN_FUNC_CORE_GET_LIBCTX) get_libctx = krvn::dispatch_fn<core_get_libctx_fn>(in);
  if (get_libctx == nullptr) return 0;
  KRVN_LIB_CTX *ctx = krvn_call(get_libctx, handle);
  child_prov_globals *gbl = globals(ctx);
  if (gbl == nullptr) return 0;
  *provctx = krvn_call(gbl->c_prov_get0_provider_ctx, gbl->curr_prov);
  *out = krvn_call(gbl->c_prov_get0_dispatch, gbl->curr_prov);
  return 1;
}

int provider_create_child_cb(const KRVN_CORE_HANDLE *prov, void *cbdata) {
  auto *ctx = static_cast<KRVN_LIB_CTX *>(cbdata);
  child_prov_globals *gbl = globals(ctx);
  if (gbl == nullptr || !CRYPTO_THREAD_write_lock(gbl->lock)) return 0;
  const char *provname = krvn_call(gbl->c_prov_name, prov);
  // The record's lock makes the current provider safe to keep here for
  // the init function.
  gbl->curr_prov = prov;
  int ret = 0;
  if (KRVN_PROVIDER *cprov = krvn_provider_find(ctx, provname, 1)) {
    // The store keeps its own reference. A provider loaded straight into
    // this context is not made a child of anything.
    krvn_provider_free(cprov);
    ret = krvn_provider_activate(cprov, 0, 1);
  } else if ((cprov = krvn_provider_new(ctx, provname, child_provider_init, nullptr, 1)) != nullptr) {
    if (!krvn_provider_activate(cprov, 0, 0)) {
      krvn_provider_free(cprov);
    } else if (!krvn_provider_set_child(cprov, prov) || !krvn_provider_add_to_store(cprov, nullptr, 0)) {
      krvn_provider_deactivate(cprov, 0);
      krvn_provider_free(cprov);
    } else {
      ret = 1;
    }
  }
  CRYPTO_THREAD_unlock(gbl->lock);
  return ret;
}

int provider_remove_child_cb(const KRVN_CORE_HANDLE *prov, void *cbdata) {
  auto *ctx = static_cast<KRVN_LIB_CTX *>(cbdata);
  child_prov_globals *gbl = globals(ctx);
  if (gbl == nullptr) return 0;
  const char *provname = krvn_call(gbl->c_prov_name, prov);
  KRVN_PROVIDER *cprov = krvn_provider_find(ctx, provname, 1);
  if (cprov == nullptr) return 0;
  krvn_provider_free(cprov);
  if (krvn_provider_is_child(cprov) && !krvn_provider_deactivate(cprov, 1)) return 0;
  return 1;
}

int provider_global_props_cb(const char *props, void *cbdata) {
  return evp_set_default_properties_int(static_cast<KRVN_LIB_CTX *>(cbdata), props, 0, 1);
}

}  // namespace

extern "C" {

void *krvn_child_prov_data_new(KRVN_LIB_CTX *) { return KRVN_zalloc(sizeof(child_prov_globals)); }

void krvn_child_prov_data_free(void *data) {
  auto *gbl = static_cast<child_prov_globals *>(data);
  if (gbl == nullptr) return;
  CRYPTO_THREAD_lock_free(gbl->lock);
  KRVN_free(gbl);
}

int krvn_provider_init_as_child(KRVN_LIB_CTX *ctx, const KRVN_CORE_HANDLE *parent_handle,
                                const KRVN_DISPATCH *in) {
  if (ctx == nullptr) return 0;
  child_prov_globals *gbl = globals(ctx);
  if (gbl == nullptr) return 0;
  gbl->handle = parent_handle;
  for (; in != nullptr && in->function_id != 0; ++in) {
    switch (in->function_id) {
      case KRVN_FUNC_CORE_GET_LIBCTX:
        gbl->c_get_libctx = krvn::dispatch_fn<core_get_libctx_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_REGISTER_CHILD_CB:
        gbl->c_provider_register_child_cb = krvn::dispatch_fn<core_register_child_cb_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_DEREGISTER_CHILD_CB:
        gbl->c_provider_deregister_child_cb = krvn::dispatch_fn<core_deregister_child_cb_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_NAME:
        gbl->c_prov_name = krvn::dispatch_fn<core_provider_name_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_GET0_PROVIDER_CTX:
        gbl->c_prov_get0_provider_ctx = krvn::dispatch_fn<core_provider_ctx_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_GET0_DISPATCH:
        gbl->c_prov_get0_dispatch = krvn::dispatch_fn<core_provider_dispatch_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_UP_REF:
        gbl->c_prov_up_ref = krvn::dispatch_fn<core_provider_up_ref_fn>(in);
        break;
      case KRVN_FUNC_PROVIDER_FREE:
        gbl->c_prov_free = krvn::dispatch_fn<core_provider_free_fn>(in);
        break;
      default:
        break;
    }
  }
  // Deregistering is optional: a parent without it keeps no callbacks.
  if (gbl->c_get_libctx == nullptr || gbl->c_provider_register_child_cb == nullptr || gbl->c_prov_name == nullptr ||
      gbl->c_prov_get0_provider_ctx == nullptr || gbl->c_prov_get0_dispatch == nullptr ||
      gbl->c_prov_up_ref == nullptr || gbl->c_prov_free == nullptr)
    return 0;
  if (gbl->lock == nullptr && (gbl->lock = CRYPTO_THREAD_lock_new()) == nullptr) return 0;
  // The parent's store now mirrors each provider already active there.
  return krvn_call(gbl->c_provider_register_child_cb, gbl->handle, provider_create_child_cb,
                   provider_remove_child_cb, provider_global_props_cb, static_cast<void *>(ctx));
}

void krvn_provider_deinit_child(KRVN_LIB_CTX *ctx) {
  child_prov_globals *gbl = globals(ctx);
  if (gbl != nullptr && gbl->c_provider_deregister_child_cb != nullptr)
    krvn_call(gbl->c_provider_deregister_child_cb, gbl->handle);
}

// The provider that made this context is mirrored into it too; it is
// not counted again on its own behalf.
int krvn_provider_up_ref_parent(KRVN_PROVIDER *prov, int activate) {
  child_prov_globals *gbl = globals(krvn_provider_libctx(prov));
  if (gbl == nullptr || gbl->c_prov_up_ref == nullptr) return 0;
  const KRVN_CORE_HANDLE *parent = krvn_provider_get_parent(prov);
  if (parent == gbl->handle) return 1;
  return krvn_call(gbl->c_prov_up_ref, parent, activate);
}

int krvn_provider_free_parent(KRVN_PROVIDER *prov, int deactivate) {
  child_prov_globals *gbl = globals(krvn_provider_libctx(prov));
  if (gbl == nullptr || gbl->c_prov_free == nullptr) return 0;
  const KRVN_CORE_HANDLE *parent = krvn_provider_get_parent(prov);
  if (parent == gbl->handle) return 1;
  return krvn_call(gbl->c_prov_free, parent, deactivate);
}

}  // extern "C"

// The store's side: the callbacks a child context registers with its
// parent's store.
namespace {

struct child_cb_st {
  const KRVN_CORE_HANDLE *prov;
  krvn_provider_create_child_cb create_cb;
  krvn_provider_remove_child_cb remove_cb;
  krvn_provider_global_props_cb global_props_cb;
  void *cbdata;
};

child_cb_st *child_cb_at(KORVANE_STACK *sk, int i) { return static_cast<child_cb_st *>(KORVANE_sk_value(sk, i)); }

}  // namespace

// Runs the callbacks of every child context for a newly activated or
// stored provider. The caller holds the store lock.
bool krvn_provider_create_children(KRVN_PROVIDER *prov) {
  PROVIDER_STORE *store = prov->store;
  bool ok = true;
  for (int i = 0, n = KORVANE_sk_num(store->child_cbs); i < n; ++i) {
    child_cb_st *cb = child_cb_at(store->child_cbs, i);
    ok = krvn_call(cb->create_cb, krvn_provider_handle(prov), cb->cbdata) != 0 && ok;
  }
  return ok;
}

void krvn_provider_remove_children(PROVIDER_STORE *store, KRVN_PROVIDER *prov) {
  for (int i = 0, n = KORVANE_sk_num(store->child_cbs); i < n; ++i) {
    child_cb_st *cb = child_cb_at(store->child_cbs, i);
    krvn_call(cb->remove_cb, krvn_provider_handle(prov), cb->cbdata);
  }
}

void krvn_provider_child_cbs_free(PROVIDER_STORE *store) {
  KORVANE_sk_pop_free(store->child_cbs, [](void *cb) { KRVN_free(cb); });
}

extern "C" {

int krvn_provider_register_child_cb(const KRVN_CORE_HANDLE *handle, krvn_provider_create_child_cb create_cb,
                                    krvn_provider_remove_child_cb remove_cb,
                                    krvn_provider_global_props_cb global_props_cb, void *cbdata) {
  KRVN_PROVIDER *thisprov = krvn_handle_provider(handle);
  KRVN_LIB_CTX *libctx = thisprov->libctx;
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr) return 0;
  auto *child_cb = static_cast<child_cb_st *>(KRVN_malloc(sizeof(child_cb_st)));
  if (child_cb == nullptr) return 0;
  *child_cb = {handle, create_cb, remove_cb, global_props_cb, cbdata};

  if (!CRYPTO_THREAD_write_lock(store->lock)) {
    KRVN_free(child_cb);
    return 0;
  }
  if (char *props = evp_get_global_properties_str(libctx, 0)) {
    krvn_call(global_props_cb, static_cast<const char *>(props), cbdata);
    KRVN_free(props);
  }
  // The callbacks run under the store lock, so a provider deactivated
  // meanwhile by another task has its remove callback run after them.
  int max = KORVANE_sk_num(store->providers);
  int i = 0;
  for (; i < max; ++i) {
    KRVN_PROVIDER *prov = krvn_store_provider_at(store->providers, i);
    if (!CRYPTO_THREAD_read_lock(prov->flag_lock)) break;
    bool activated = prov->flag_activated != 0;
    CRYPTO_THREAD_unlock(prov->flag_lock);
    if (activated && krvn_call(create_cb, krvn_provider_handle(prov), cbdata) == 0) break;
  }
  int ret = i == max ? KORVANE_sk_push(store->child_cbs, child_cb) : 0;
  if (ret <= 0) {
    for (int j = i < max ? i : max - 1; j >= 0; --j)
      krvn_call(remove_cb, krvn_provider_handle(krvn_store_provider_at(store->providers, j)), cbdata);
    KRVN_free(child_cb);
    ret = 0;
  }
  CRYPTO_THREAD_unlock(store->lock);
  return ret > 0 ? 1 : 0;
}

void krvn_provider_deregister_child_cb(const KRVN_CORE_HANDLE *handle) {
  PROVIDER_STORE *store = krvn_provider_get_store(krvn_handle_provider(handle)->libctx);
  if (store == nullptr || !CRYPTO_THREAD_write_lock(store->lock)) return;
  for (int i = 0, n = KORVANE_sk_num(store->child_cbs); i < n; ++i) {
    if (child_cb_at(store->child_cbs, i)->prov == handle) {
      KRVN_free(KORVANE_sk_delete(store->child_cbs, i));
      break;
    }
  }
  CRYPTO_THREAD_unlock(store->lock);
}

int krvn_provider_default_props_update(KRVN_LIB_CTX *libctx, const char *props) {
  PROVIDER_STORE *store = krvn_provider_get_store(libctx);
  if (store == nullptr || !CRYPTO_THREAD_read_lock(store->lock)) return 0;
  for (int i = 0, n = KORVANE_sk_num(store->child_cbs); i < n; ++i) {
    child_cb_st *cb = child_cb_at(store->child_cbs, i);
    krvn_call(cb->global_props_cb, props, cb->cbdata);
  }
  CRYPTO_THREAD_unlock(store->lock);
  return 1;
}

}  // extern "C"
