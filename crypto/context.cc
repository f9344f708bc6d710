// Library contexts. A context holds one object of each of several modules;
// the table below says how each is made and freed. A module that is not
// part of the build yet has an empty entry: its field stays null, and it
// fills its entry in when it arrives.
#include <cstring>

#include "crypto/context_local.h"
#include "include/internal/comp.h"
#include "include/internal/core_bio.h"
#include "include/internal/decoder.h"
#include "include/internal/builtin_parts.h"
#include "include/internal/ex_data.h"
#include "include/internal/init.h"
#include "include/internal/lib_ctx.h"
#include "include/internal/method_store.h"
#include "include/internal/namemap.h"
#include "include/internal/property.h"
#include "include/internal/provider.h"
#include "include/internal/rand.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/init.h"
#include "include/korvane/comp.h"

// The global default context, the key of each task's own default, the
// flag that says the context is made and the one that says a task ever
// chose a default of its own: one global, so that a fetch finds all four
// with one look-up of this opener's data.
struct DefaultContext {
  krvn_lib_ctx_st ctx;
  CRYPTO_THREAD_LOCAL thread_local_key;
  int inited;
  // Only ever set, and by a task before it stores its own default, which
  // only that task reads: while it is clear no task's key holds a value.
  int own_defaults;
};
KRVN_GLOBAL(static, DefaultContext, default_context, {});
KRVN_GLOBAL(static, CRYPTO_ONCE, default_context_init, CRYPTO_ONCE_STATIC_INIT);
KRVN_GLOBAL(static, int, default_context_init_result, 0);

namespace {

using Field = void *krvn_lib_ctx_st::*;

// The envelope's, the decoders', the encoders' and the store loaders'
// methods each have a store.
void *make_method_store(KRVN_LIB_CTX *ctx) { return krvn_method_store_new(ctx); }
void drop_method_store(void *store) { krvn_method_store_free(static_cast<KRVN_METHOD_STORE *>(store)); }

void *make_comp_methods(KRVN_LIB_CTX *) { return krvn_load_builtin_compressions(); }
void drop_comp_methods(void *methods) {
  krvn_free_compression_methods_int(static_cast<KORVANE_STACK *>(methods));
}

struct ctx_object {
  Field field;
  void *(*make)(KRVN_LIB_CTX *ctx);  // null: the module is not built yet
  void (*drop)(void *object);
};

enum Obj {
  kEvpMethodStore,
  kProviderConf,
  kDrbg,
  kDecoderStore,
  kDecoderCache,
  kEncoderStore,
  kStoreLoaderStore,
  kProviderStore,
  kPropertyStringData,
  kNamemap,
  kPropertyDefns,
  kGlobalProperties,
  kBioCore,
  kDrbgNonce,
  kSelfTestCb,
  kIndicatorCb,
  kChildProvider,
  kCompMethods,
  kObjCount
};

constexpr ctx_object kObjects[kObjCount] = {
    {&krvn_lib_ctx_st::evp_method_store, make_method_store, drop_method_store},
    {&krvn_lib_ctx_st::provider_conf, krvn_prov_conf_data_new, krvn_prov_conf_data_free},
    {&krvn_lib_ctx_st::drbg, krvn_rand_ctx_new, krvn_rand_ctx_free},
    {&krvn_lib_ctx_st::decoder_store, make_method_store, drop_method_store},
    {&krvn_lib_ctx_st::decoder_cache, krvn_decoder_cache_new, krvn_decoder_cache_free},
    {&krvn_lib_ctx_st::encoder_store, make_method_store, drop_method_store},
    {&krvn_lib_ctx_st::store_loader_store, make_method_store, drop_method_store},
    {&krvn_lib_ctx_st::provider_store, krvn_provider_store_new, krvn_provider_store_free},
    {&krvn_lib_ctx_st::property_string_data, krvn_property_string_data_new, krvn_property_string_data_free},
    {&krvn_lib_ctx_st::namemap, krvn_stored_namemap_new, krvn_stored_namemap_free},
    {&krvn_lib_ctx_st::property_defns, krvn_property_defns_new, krvn_property_defns_free},
    {&krvn_lib_ctx_st::global_properties, krvn_ctx_global_properties_new, krvn_ctx_global_properties_free},
    {&krvn_lib_ctx_st::bio_core, krvn_bio_core_globals_new, krvn_bio_core_globals_free},
    {&krvn_lib_ctx_st::drbg_nonce, krvn_builtin_drbg_nonce_new, krvn_builtin_drbg_nonce_free},
    {&krvn_lib_ctx_st::self_test_cb, krvn_self_test_cb_new, krvn_self_test_cb_free},
    {&krvn_lib_ctx_st::indicator_cb, krvn_indicator_cb_new, krvn_indicator_cb_free},
    {&krvn_lib_ctx_st::child_provider, krvn_child_prov_data_new, krvn_child_prov_data_free},
    // Made apart from the others: a failure to load them fails nothing.
    {&krvn_lib_ctx_st::comp_methods, make_comp_methods, drop_comp_methods},
};

// Every object but the compression methods, each failure ending the sequence.
constexpr Obj kCreationOrder[] = {
    kEvpMethodStore, kProviderConf, kDrbg,          kDecoderStore,       kDecoderCache,
    kEncoderStore,   kStoreLoaderStore, kProviderStore, kPropertyStringData, kNamemap,
    kPropertyDefns,  kGlobalProperties, kBioCore,   kDrbgNonce,          kSelfTestCb,
    kIndicatorCb,    kChildProvider,
};

// The random generators go before the provider store that serves them.
constexpr Obj kTeardownOrder[] = {
    kEvpMethodStore, kDrbg,          kProviderConf,     kDecoderStore,  kDecoderCache,
    kEncoderStore,   kStoreLoaderStore, kProviderStore, kPropertyStringData, kNamemap,
    kPropertyDefns,  kGlobalProperties, kBioCore,       kDrbgNonce,     kIndicatorCb,
    kSelfTestCb,     kChildProvider,    kCompMethods,
};
static_assert(sizeof kTeardownOrder / sizeof kTeardownOrder[0] == kObjCount);

bool make_object(KRVN_LIB_CTX *ctx, Obj which) {
  const ctx_object &o = kObjects[which];
  if (o.make == nullptr) return true;
  ctx->*o.field = o.make(ctx);
  return ctx->*o.field != nullptr;
}

void drop_object(KRVN_LIB_CTX *ctx, Obj which) {
  const ctx_object &o = kObjects[which];
  void *&object = ctx->*o.field;
  if (object == nullptr) return;
  if (o.drop != nullptr) o.drop(object);
  object = nullptr;
}

void teardown_objects(KRVN_LIB_CTX *ctx) {
  for (Obj which : kTeardownOrder) drop_object(ctx, which);
}

// What every context is made of. On failure the record is left zeroed.
int context_init(KRVN_LIB_CTX *ctx) {
  if (CRYPTO_THREAD_init_local(&ctx->rcu_local_key, nullptr) == 0) return 0;
  bool exdata_done = false;
  bool ok = (ctx->lock = CRYPTO_THREAD_lock_new()) != nullptr;
  if (ok) ok = exdata_done = krvn_do_ex_data_init(ctx) != 0;
  for (Obj which : kCreationOrder) {
    if (!ok) break;
    ok = make_object(ctx, which);
  }
  if (ok) ok = krvn_property_parse_init(ctx) != 0;
  if (ok) {
    make_object(ctx, kCompMethods);
    return 1;
  }
  teardown_objects(ctx);
  if (exdata_done) krvn_crypto_cleanup_all_ex_data_int(ctx);
  CRYPTO_THREAD_lock_free(ctx->lock);
  CRYPTO_THREAD_cleanup_local(&ctx->rcu_local_key);
  std::memset(static_cast<void *>(ctx), 0, sizeof *ctx);
  return 0;
}

void context_deinit_objects(KRVN_LIB_CTX *ctx) {
  teardown_objects(ctx);
  krvn_crypto_cleanup_all_ex_data_int(ctx);
  CRYPTO_THREAD_lock_free(ctx->lock);
  ctx->lock = nullptr;
  CRYPTO_THREAD_cleanup_local(&ctx->rcu_local_key);
}

// The global default is part of what toolkit clean-up ends, and clean-up
// ends only what follows the base stage: without it the context would
// outlive the opener's last Close.
void default_context_do_init() {
  int &result = KRVN_G(default_context_init_result);
  result = 0;
  if (KORVANE_init_crypto(KORVANE_INIT_BASE_ONLY, nullptr) == 0) return;
  if (CRYPTO_THREAD_init_local(&KRVN_G(default_context).thread_local_key, nullptr) == 0) return;
  if (context_init(&KRVN_G(default_context).ctx) == 0) {
    CRYPTO_THREAD_cleanup_local(&KRVN_G(default_context).thread_local_key);
    return;
  }
  result = 1;
  // Published last: a reader that sees it set finds the context whole.
  __atomic_store_n(&KRVN_G(default_context).inited, 1, __ATOMIC_RELEASE);
}

// Once the global default is made, every fetch without a context asks for
// it; the made flag answers that without the run-once and its flag.
bool default_ready() {
  if (__atomic_load_n(&KRVN_G(default_context).inited, __ATOMIC_ACQUIRE) != 0) return true;
  return CRYPTO_THREAD_run_once(&KRVN_G(default_context_init), default_context_do_init) != 0 &&
         KRVN_G(default_context_init_result) != 0;
}

KRVN_LIB_CTX *thread_default() {
  if (!default_ready()) return nullptr;
  return static_cast<KRVN_LIB_CTX *>(CRYPTO_THREAD_get_local(&KRVN_G(default_context).thread_local_key));
}

KRVN_LIB_CTX *global_default() {
  return KRVN_G(default_context).inited != 0 ? &KRVN_G(default_context).ctx : nullptr;
}

// The default of a task that may have its own, or before the global one
// is made.
[[gnu::noinline]] KRVN_LIB_CTX *current_default_other(DefaultContext &d) {
  if (__atomic_load_n(&d.inited, __ATOMIC_ACQUIRE) != 0) {
    if (void *ctx = CRYPTO_THREAD_get_local(&d.thread_local_key)) return static_cast<KRVN_LIB_CTX *>(ctx);
    return &d.ctx;
  }
  if (KRVN_LIB_CTX *ctx = thread_default()) return ctx;
  return global_default();
}

// The task's own default, else the global one; null when neither exists.
inline KRVN_LIB_CTX *current_default() {
  DefaultContext &d = KRVN_G(default_context);
  if (__atomic_load_n(&d.inited, __ATOMIC_ACQUIRE) != 0 && __atomic_load_n(&d.own_defaults, __ATOMIC_RELAXED) == 0)
    return &d.ctx;
  return current_default_other(d);
}

}  // namespace

extern "C" {

KRVN_LIB_CTX *KRVN_LIB_CTX_new(void) {
  auto *ctx = static_cast<KRVN_LIB_CTX *>(KRVN_zalloc(sizeof(KRVN_LIB_CTX)));
  if (ctx != nullptr && context_init(ctx) == 0) {
    KRVN_free(ctx);
    ctx = nullptr;
  }
  return ctx;
}

KRVN_LIB_CTX *KRVN_LIB_CTX_new_from_dispatch(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *in) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  if (ctx != nullptr && krvn_core_bio_init_from_dispatch(ctx, in) == 0) {
    KRVN_LIB_CTX_free(ctx);
    ctx = nullptr;
  }
  return ctx;
}

KRVN_LIB_CTX *KRVN_LIB_CTX_new_child(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new_from_dispatch(handle, in);
  if (ctx == nullptr) return nullptr;
  // A registration that failed has undone itself in the parent's store.
  if (krvn_provider_init_as_child(ctx, handle, in) == 0) {
    KRVN_LIB_CTX_free(ctx);
    return nullptr;
  }
  ctx->ischild = 1;
  return ctx;
}

void KRVN_LIB_CTX_free(KRVN_LIB_CTX *ctx) {
  if (ctx == nullptr || krvn_lib_ctx_is_default(ctx)) return;
  // The parent's store stops calling back into this context first.
  if (ctx->ischild) krvn_provider_deinit_child(ctx);
  // The calling task's handlers for the context run; other tasks' would
  // otherwise keep a pointer to the freed record.
  krvn_ctx_thread_stop(ctx);
  krvn_ctx_thread_forget(ctx);
  context_deinit_objects(ctx);
  KRVN_free(ctx);
}

KRVN_LIB_CTX *KRVN_LIB_CTX_get0_global_default(void) {
  if (!default_ready()) return nullptr;
  return global_default();
}

KRVN_LIB_CTX *KRVN_LIB_CTX_set0_default(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *previous = current_default();
  if (previous == nullptr) return nullptr;
  if (ctx != nullptr) {
    void *value = ctx == global_default() ? nullptr : ctx;
    DefaultContext &d = KRVN_G(default_context);
    if (value != nullptr) __atomic_store_n(&d.own_defaults, 1, __ATOMIC_RELAXED);
    CRYPTO_THREAD_LOCAL *key = &d.thread_local_key;
    // Clearing a value the task never had is no failure; failing to store
    // one is, and must not look like a switch that happened.
    if (CRYPTO_THREAD_set_local(key, value) == 0 && value != nullptr) return nullptr;
  }
  return previous;
}

int KRVN_LIB_CTX_get_conf_diagnostics(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? c->conf_diagnostics : 0;
}

void KRVN_LIB_CTX_set_conf_diagnostics(KRVN_LIB_CTX *ctx, int value) {
  if (KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx)) c->conf_diagnostics = value;
}

void *KRVN_LIB_CTX_get_data(KRVN_LIB_CTX *ctx, int index) { return krvn_lib_ctx_get_data(ctx, index); }

void *krvn_lib_ctx_get_data(KRVN_LIB_CTX *ctx, int index) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  if (c == nullptr) return nullptr;
  switch (index) {
    case KRVN_LIB_CTX_EVP_METHOD_STORE_INDEX: return c->evp_method_store;
    case KRVN_LIB_CTX_PROVIDER_STORE_INDEX: return c->provider_store;
    case KRVN_LIB_CTX_PROPERTY_DEFN_INDEX: return c->property_defns;
    case KRVN_LIB_CTX_PROPERTY_STRING_INDEX: return c->property_string_data;
    case KRVN_LIB_CTX_NAMEMAP_INDEX: return c->namemap;
    case KRVN_LIB_CTX_DRBG_INDEX: return c->drbg;
    case KRVN_LIB_CTX_DRBG_NONCE_INDEX: return c->drbg_nonce;
    case KRVN_LIB_CTX_ENCODER_STORE_INDEX: return c->encoder_store;
    case KRVN_LIB_CTX_DECODER_STORE_INDEX: return c->decoder_store;
    case KRVN_LIB_CTX_SELF_TEST_CB_INDEX: return c->self_test_cb;
    case KRVN_LIB_CTX_GLOBAL_PROPERTIES: return c->global_properties;
    case KRVN_LIB_CTX_STORE_LOADER_STORE_INDEX: return c->store_loader_store;
    case KRVN_LIB_CTX_PROVIDER_CONF_INDEX: return c->provider_conf;
    case KRVN_LIB_CTX_BIO_CORE_INDEX: return c->bio_core;
    case KRVN_LIB_CTX_CHILD_PROVIDER_INDEX: return c->child_provider;
    case KRVN_LIB_CTX_DECODER_CACHE_INDEX: return c->decoder_cache;
    // The compression-list functions change the list itself.
    case KRVN_LIB_CTX_COMP_METHODS: return &c->comp_methods;
    case KRVN_LIB_CTX_INDICATOR_CB_INDEX: return c->indicator_cb;
    default: return nullptr;
  }
}

KRVN_LIB_CTX *krvn_lib_ctx_get_concrete(KRVN_LIB_CTX *ctx) {
  return ctx != nullptr ? ctx : current_default();
}

int krvn_lib_ctx_is_default(KRVN_LIB_CTX *ctx) {
  return ctx == nullptr || ctx == current_default() ? 1 : 0;
}

int krvn_lib_ctx_is_global_default(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr && c == global_default() ? 1 : 0;
}

int krvn_lib_ctx_is_child(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? c->ischild : 0;
}

int krvn_lib_ctx_write_lock(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? CRYPTO_THREAD_write_lock(c->lock) : 0;
}

int krvn_lib_ctx_read_lock(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? CRYPTO_THREAD_read_lock(c->lock) : 0;
}

int krvn_lib_ctx_unlock(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? CRYPTO_THREAD_unlock(c->lock) : 0;
}

KRVN_EX_DATA_GLOBAL *krvn_lib_ctx_get_ex_data_global(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? &c->global : nullptr;
}

CRYPTO_THREAD_LOCAL *krvn_lib_ctx_get_rcukey(KRVN_LIB_CTX *ctx) {
  KRVN_LIB_CTX *c = krvn_lib_ctx_get_concrete(ctx);
  return c != nullptr ? &c->rcu_local_key : nullptr;
}

const char *krvn_lib_ctx_get_descriptor(KRVN_LIB_CTX *ctx) {
  if (krvn_lib_ctx_is_global_default(ctx)) return "Global default library context";
  if (krvn_lib_ctx_is_default(ctx)) return "Thread-local default library context";
  return "Non-default library context";
}

void krvn_release_default_drbg_ctx(void) {
  if (KRVN_G(default_context).inited == 0) return;
  drop_object(&KRVN_G(default_context).ctx, kDrbg);
}

void krvn_lib_ctx_default_deinit(void) {
  if (KRVN_G(default_context).inited == 0) return;
  KRVN_LIB_CTX *ctx = &KRVN_G(default_context).ctx;
  krvn_ctx_thread_stop(ctx);
  krvn_ctx_thread_forget(ctx);
  context_deinit_objects(ctx);
  CRYPTO_THREAD_cleanup_local(&KRVN_G(default_context).thread_local_key);
  KRVN_G(default_context).inited = 0;
}

}  // extern "C"
