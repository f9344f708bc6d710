// Random-generator method objects and instances: built from a provider's
// algorithm row, fetched and counted; instances chained to a parent; and
// every operation on a generator's state, under the provider's lock.
#include "include/internal/evp_rand.h"

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "include/internal/refcount.h"

// Wraps a provider's random generator in a counted method object and runs instances of it. A fetch
// turns an algorithm row into a method by sorting its dispatch table into typed function pointers
// and refusing incomplete tables. An instance holds a reference to its method and, if chained, to
// its parent, whose state and dispatch table are handed to the provider at creation. Operations on
// the instance's state mostly go through one helper that takes the provider's lock, runs the work
// and unlocks. Helpers with a locked suffix expect that lock to be held already and must not take
// it again.
struct evp_rand_st {
  KRVN_PROVIDER *prov;
  int name_id;
  // Owned by the method and freed with it, unlike description and dispatch, which point into the
  // provider's algorithm row.
  char *type_name;
  const char *description;
  int32_t refcnt;
  // Kept whole so that a child instance's newctx can receive it as the parent's dispatch table.
  const KRVN_DISPATCH *dispatch;
  // Of these pointers, newctx, freectx, instantiate, uninstantiate, generate and get_ctx_params
  // are guaranteed by evp_rand_from_algorithm and called without a test. The others may be null
  // and need one before each call.
  KRVN_FUNC_rand_newctx_fn *newctx;
  KRVN_FUNC_rand_freectx_fn *freectx;
  KRVN_FUNC_rand_instantiate_fn *instantiate;
  KRVN_FUNC_rand_uninstantiate_fn *uninstantiate;
  KRVN_FUNC_rand_generate_fn *generate;
  KRVN_FUNC_rand_reseed_fn *reseed;
  KRVN_FUNC_rand_nonce_fn *nonce;
  KRVN_FUNC_rand_enable_locking_fn *enable_locking;
  KRVN_FUNC_rand_lock_fn *lock;
  KRVN_FUNC_rand_unlock_fn *unlock;
  KRVN_FUNC_rand_gettable_params_fn *gettable_params;
  KRVN_FUNC_rand_gettable_ctx_params_fn *gettable_ctx_params;
  KRVN_FUNC_rand_settable_ctx_params_fn *settable_ctx_params;
  KRVN_FUNC_rand_get_params_fn *get_params;
  KRVN_FUNC_rand_get_ctx_params_fn *get_ctx_params;
  KRVN_FUNC_rand_set_ctx_params_fn *set_ctx_params;
  KRVN_FUNC_rand_verify_zeroization_fn *verify_zeroization;
  KRVN_FUNC_rand_get_seed_fn *get_seed;
  KRVN_FUNC_rand_clear_seed_fn *clear_seed;
};

// Holds one reference on meth and, when parent is not null, one on parent. Both are given up in
// release, once the provider's state has been freed.
struct evp_rand_ctx_st {
  EVP_RAND *meth;
  void *algctx;
  EVP_RAND_CTX *parent;
  int32_t refcnt;
};

namespace {

// Tallies of distinct functions found in the groups a table must supply completely: 3 generator, 3
// context, and either 0 or 2 lock functions.
struct function_counts {
  int generator = 0;
  int context = 0;
  int lock = 0;
};

template <class F>
void take(F *&field, const KRVN_DISPATCH *entry, int *count) {
  // The count must come before keep_first, which fills the field and would make this test fail.
  // Optional functions pass a null count.
  if (field == nullptr && count != nullptr) ++*count;
  krvn::keep_first(field, entry);
}

// Fills each function of the table into its field once: a later entry of
// the same number is ignored and not counted.
function_counts take_functions(EVP_RAND *r, const KRVN_DISPATCH *fns) {
  function_counts c;
  // Entry number 0 ends the table, and a null table yields zero counts, which the caller then
  // refuses.
  for (; fns != nullptr && fns->function_id != 0; ++fns) {
    const KRVN_DISPATCH *f = fns;
    switch (fns->function_id) {
      case KRVN_FUNC_RAND_NEWCTX: take(r->newctx, f, &c.context); break;
      case KRVN_FUNC_RAND_FREECTX: take(r->freectx, f, &c.context); break;
      case KRVN_FUNC_RAND_INSTANTIATE: take(r->instantiate, f, &c.generator); break;
      case KRVN_FUNC_RAND_UNINSTANTIATE: take(r->uninstantiate, f, &c.generator); break;
      case KRVN_FUNC_RAND_GENERATE: take(r->generate, f, &c.generator); break;
      case KRVN_FUNC_RAND_RESEED: take(r->reseed, f, nullptr); break;
      case KRVN_FUNC_RAND_NONCE: take(r->nonce, f, nullptr); break;
      case KRVN_FUNC_RAND_ENABLE_LOCKING: take(r->enable_locking, f, nullptr); break;
      case KRVN_FUNC_RAND_LOCK: take(r->lock, f, &c.lock); break;
      case KRVN_FUNC_RAND_UNLOCK: take(r->unlock, f, &c.lock); break;
      case KRVN_FUNC_RAND_GETTABLE_PARAMS: take(r->gettable_params, f, nullptr); break;
      case KRVN_FUNC_RAND_GETTABLE_CTX_PARAMS: take(r->gettable_ctx_params, f, nullptr); break;
      case KRVN_FUNC_RAND_SETTABLE_CTX_PARAMS: take(r->settable_ctx_params, f, nullptr); break;
      case KRVN_FUNC_RAND_GET_PARAMS: take(r->get_params, f, nullptr); break;
      case KRVN_FUNC_RAND_GET_CTX_PARAMS: take(r->get_ctx_params, f, &c.context); break;
      case KRVN_FUNC_RAND_SET_CTX_PARAMS: take(r->set_ctx_params, f, nullptr); break;
      case KRVN_FUNC_RAND_VERIFY_ZEROIZATION: take(r->verify_zeroization, f, nullptr); break;
      case KRVN_FUNC_RAND_GET_SEED: take(r->get_seed, f, nullptr); break;
      case KRVN_FUNC_RAND_CLEAR_SEED: take(r->clear_seed, f, nullptr); break;
      // Unknown numbers are skipped, so a provider may offer functions this code does not use.
      default: break;
    }
  }
  return c;
}

// The three steps of every locked operation: lock (a refusal ends the
// operation with `failure`), work, unlock.
template <class R, class Work>
R locked(EVP_RAND_CTX *ctx, R failure, Work work) {
  EVP_RAND *m = ctx->meth;
  // Without a lock function the work simply runs unlocked. The work must return normally, since
  // the unlock below is a plain call and an early exit past it would leave the generator locked.
  if (m->lock != nullptr && krvn_call(m->lock, ctx->algctx) == 0) return failure;
  R result = work();
  if (m->unlock != nullptr) krvn_call(m->unlock, ctx->algctx);
  return result;
}

// Asks the provider for the one parameter of `record`; 1 when it answered.
int read_param(EVP_RAND_CTX *ctx, KRVN_PARAM record) {
  KRVN_PARAM params[2] = {record, KRVN_PARAM_construct_end()};
  return krvn_call(ctx->meth->get_ctx_params, ctx->algctx, params) != 0 ? 1 : 0;
}

// Returns 0 both when the provider refuses the query and when it reports no strength.
unsigned int strength_locked(EVP_RAND_CTX *ctx) {
  unsigned int strength = 0;
  if (!read_param(ctx, KRVN_PARAM_construct_uint(KRVN_RAND_PARAM_STRENGTH, &strength))) return 0;
  return strength;
}

// Splits a request into pieces the provider accepts: with outlen 100 and a maximum of 64 it asks
// for 64 bytes, then 36. A failure part way returns 0 with the earlier pieces already written to
// out.
int generate_locked(EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen, unsigned int strength,
                    int prediction_resistance, const unsigned char *addin, size_t addin_len) {
  static const char kFunc[] = "evp_rand_generate_locked";
  size_t max_request = 0;
  // A maximum of 0 must be refused, because every chunk would then be empty and the loop would
  // never finish.
  if (!read_param(ctx, KRVN_PARAM_construct_size_t(KRVN_RAND_PARAM_MAX_REQUEST, &max_request)) ||
      max_request == 0) {
    KRVN_RAISE_FOR(kFunc, ERR_LIB_EVP, EVP_R_UNABLE_TO_GET_MAXIMUM_REQUEST_SIZE);
    return 0;
  }
  while (outlen > 0) {
    const size_t chunk = outlen < max_request ? outlen : max_request;
    if (krvn_call(ctx->meth->generate, ctx->algctx, out, chunk, strength, prediction_resistance, addin,
                  addin_len) == 0) {
      KRVN_RAISE_FOR(kFunc, ERR_LIB_EVP, EVP_R_GENERATE_ERROR);
      return 0;
    }
    out += chunk;
    outlen -= chunk;
    // Prediction resistance is asked for only on the first piece, so a long request does not
    // repeat it for each one. The additional input, by contrast, goes with every piece.
    prediction_resistance = 0;
  }
  return 1;
}

// These two adapters give the generic fetch code the void pointer signatures it expects.
int up_ref_method(void *rand) { return EVP_RAND_up_ref(static_cast<EVP_RAND *>(rand)); }
void free_method(void *rand) { EVP_RAND_free(static_cast<EVP_RAND *>(rand)); }

// Carries the caller's typed callback through the generic walk, which passes only one untyped
// argument; do_all_adapter unpacks it.
struct do_all_args {
  void (*fn)(EVP_RAND *rand, void *arg);
  void *arg;
};
void do_all_adapter(void *rand, void *varg) {
  auto *args = static_cast<do_all_args *>(varg);
  krvn_call(args->fn, static_cast<EVP_RAND *>(rand), args->arg);
}

// Frees one instance whose last reference has gone and gives its parent,
// whose reference it held.
EVP_RAND_CTX *release(EVP_RAND_CTX *ctx) {
  EVP_RAND_CTX *parent = ctx->parent;
  // The provider state goes first: freectx is reached through meth, and the state may still refer
  // to the parent's, which the caller releases only after this returns.
  krvn_call(ctx->meth->freectx, ctx->algctx);
  ctx->algctx = nullptr;
  EVP_RAND_free(ctx->meth);
  KRVN_free(ctx);
  return parent;
}

}  // namespace

extern "C" {

// Builds a method with one reference, owned by the caller. Every failure path uses EVP_RAND_free,
// which works on a half-filled object because the allocation is zeroed and refcnt is set to 1
// early.
void *evp_rand_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  auto *rand = static_cast<EVP_RAND *>(KRVN_zalloc(sizeof(EVP_RAND)));
  KRVN_RAISE_RETURN_IF(rand == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  rand->name_id = name_id;
  rand->refcnt = 1;
  rand->type_name = krvn_algorithm_get1_first_name(algodef);
  if (rand->type_name == nullptr) {
    EVP_RAND_free(rand);
    return nullptr;
  }
  rand->description = algodef->algorithm_description;
  rand->dispatch = algodef->implementation;
  const function_counts c = take_functions(rand, algodef->implementation);
  // A lock without an unlock, or the reverse, counts 1 and is refused. Repeating an entry cannot
  // make up a missing one, as duplicates are not counted.
  if (c.generator != 3 || c.context != 3 || (c.lock != 0 && c.lock != 2)) {
    EVP_RAND_free(rand);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INVALID_PROVIDER_FUNCTIONS, nullptr);
  }
  if (prov != nullptr && !krvn_provider_up_ref(prov)) {
    EVP_RAND_free(rand);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, nullptr);
  }
  // Stored only after the reference was taken, so the failure paths above never release a provider
  // reference they do not hold.
  rand->prov = prov;
  return rand;
}

int evp_rand_up_ref(void *rand) { return EVP_RAND_up_ref(static_cast<EVP_RAND *>(rand)); }
void evp_rand_free(void *rand) { EVP_RAND_free(static_cast<EVP_RAND *>(rand)); }

// The fetch code receives the constructor and the reference functions together, so it can build a
// method from a row and manage its count without knowing the type.
EVP_RAND *EVP_RAND_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties) {
  return static_cast<EVP_RAND *>(evp_generic_fetch(libctx, KRVN_OP_RAND, algorithm, properties,
                                                   evp_rand_from_algorithm, up_ref_method, free_method));
}

// Accepts null and still reports success, unlike EVP_RAND_CTX_up_ref, which needs a real instance.
int EVP_RAND_up_ref(EVP_RAND *rand) {
  if (rand != nullptr) krvn::refcount::add(rand->refcnt);
  return 1;
}

// Only the drop of the last reference frees anything. The provider is released here too, so a
// method keeps its provider referenced for as long as it lives.
void EVP_RAND_free(EVP_RAND *rand) {
  if (rand == nullptr) return;
  if (!krvn::refcount::down_is_last(rand->refcnt)) return;
  KRVN_free(rand->type_name);
  if (rand->prov != nullptr) krvn_provider_free(rand->prov);
  KRVN_free(rand);
}

// The provider, name and description are lent, not given: no reference or copy is made, so they
// must not be used once the method may be gone.
const KRVN_PROVIDER *EVP_RAND_get0_provider(const EVP_RAND *rand) { return rand->prov; }
const char *EVP_RAND_get0_name(const EVP_RAND *rand) { return rand->type_name; }
const char *EVP_RAND_get0_description(const EVP_RAND *rand) { return rand->description; }
int evp_rand_get_number(const EVP_RAND *rand) { return rand->name_id; }

int EVP_RAND_is_a(const EVP_RAND *rand, const char *name) {
  if (rand == nullptr) return 0;
  return evp_is_a(rand->prov, rand->name_id, nullptr, name);
}

int EVP_RAND_names_do_all(const EVP_RAND *rand, void (*fn)(const char *name, void *data), void *data) {
  // A method without a provider has no names to walk, which counts as success.
  if (rand->prov == nullptr) return 1;
  return evp_names_do_all(rand->prov, rand->name_id, fn, data);
}

void EVP_RAND_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_RAND *rand, void *arg), void *arg) {
  // This can live on the stack because the arguments are used only during the walk.
  do_all_args args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_RAND, do_all_adapter, &args, evp_rand_from_algorithm, up_ref_method,
                     free_method);
}

int EVP_RAND_get_params(EVP_RAND *rand, KRVN_PARAM *params) {
  // No function means nothing to report: the call succeeds and leaves params untouched, so success
  // alone does not prove a value was filled in.
  if (rand->get_params == nullptr) return 1;
  return krvn_call(rand->get_params, params);
}

const KRVN_PARAM *EVP_RAND_gettable_params(const EVP_RAND *rand) {
  if (rand->gettable_params == nullptr) return nullptr;
  return krvn_call(rand->gettable_params, krvn_provider_ctx(rand->prov));
}

const KRVN_PARAM *EVP_RAND_gettable_ctx_params(const EVP_RAND *rand) {
  if (rand->gettable_ctx_params == nullptr) return nullptr;
  // A null state asks about the algorithm in general; EVP_RAND_CTX_gettable_params passes an
  // instance's state to the same function.
  return krvn_call(rand->gettable_ctx_params, static_cast<void *>(nullptr), krvn_provider_ctx(rand->prov));
}

const KRVN_PARAM *EVP_RAND_settable_ctx_params(const EVP_RAND *rand) {
  if (rand->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(rand->settable_ctx_params, static_cast<void *>(nullptr), krvn_provider_ctx(rand->prov));
}

// Creates provider state but does not instantiate it; that is a separate call. The caller keeps
// its own references to rand and parent, since the instance takes new ones.
EVP_RAND_CTX *EVP_RAND_CTX_new(EVP_RAND *rand, EVP_RAND_CTX *parent) {
  KRVN_RAISE_RETURN_IF(rand == nullptr, ERR_LIB_EVP, EVP_R_INVALID_NULL_ALGORITHM, nullptr);
  auto *ctx = static_cast<EVP_RAND_CTX *>(KRVN_zalloc(sizeof(EVP_RAND_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->refcnt = 1;
  void *parent_state = nullptr;
  const KRVN_DISPATCH *parent_dispatch = nullptr;
  if (parent != nullptr) {
    // Taken before newctx sees the parent's state, so the parent cannot go away during the call;
    // the failure path gives it back.
    EVP_RAND_CTX_up_ref(parent);
    parent_state = parent->algctx;
    parent_dispatch = parent->meth->dispatch;
  }
  ctx->algctx = krvn_call(rand->newctx, krvn_provider_ctx(rand->prov), parent_state, parent_dispatch);
  if (ctx->algctx == nullptr) {
    ERR_raise(ERR_LIB_EVP, ERR_R_EVP_LIB);
    KRVN_free(ctx);
    EVP_RAND_CTX_free(parent);
    return nullptr;
  }
  // The method reference is taken only after newctx succeeds, so the failure path above has none
  // to return.
  EVP_RAND_up_ref(rand);
  ctx->meth = rand;
  ctx->parent = parent;
  return ctx;
}

void EVP_RAND_CTX_free(EVP_RAND_CTX *ctx) {
  // Iterative, so a long chain of last references unwinds without recursion.
  while (ctx != nullptr && krvn::refcount::down_is_last(ctx->refcnt)) ctx = release(ctx);
}

int EVP_RAND_CTX_up_ref(EVP_RAND_CTX *ctx) {
  krvn::refcount::add(ctx->refcnt);
  return 1;
}

// Lends the method without adding a reference; it stays valid while the instance does.
EVP_RAND *EVP_RAND_CTX_get0_rand(EVP_RAND_CTX *ctx) { return ctx->meth; }

const KRVN_PARAM *EVP_RAND_CTX_gettable_params(EVP_RAND_CTX *ctx) {
  EVP_RAND *m = ctx->meth;
  if (m->gettable_ctx_params == nullptr) return nullptr;
  return krvn_call(m->gettable_ctx_params, ctx->algctx, krvn_provider_ctx(m->prov));
}

const KRVN_PARAM *EVP_RAND_CTX_settable_params(EVP_RAND_CTX *ctx) {
  EVP_RAND *m = ctx->meth;
  if (m->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(m->settable_ctx_params, ctx->algctx, krvn_provider_ctx(m->prov));
}

int EVP_RAND_CTX_get_params(EVP_RAND_CTX *ctx, KRVN_PARAM *params) {
  return locked(ctx, 0, [&] { return krvn_call(ctx->meth->get_ctx_params, ctx->algctx, params); });
}

int EVP_RAND_CTX_set_params(EVP_RAND_CTX *ctx, const KRVN_PARAM *params) {
  return locked(ctx, 0, [&] {
    // A generator with no settable parameters accepts the call and ignores the values.
    if (ctx->meth->set_ctx_params == nullptr) return 1;
    return krvn_call(ctx->meth->set_ctx_params, ctx->algctx, params);
  });
}

// The provider's answer is returned unchanged, but 0 can also mean that the lock was refused and
// instantiate never ran.
int EVP_RAND_instantiate(EVP_RAND_CTX *ctx, unsigned int strength, int prediction_resistance,
                         const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM *params) {
  return locked(ctx, 0, [&] {
    return krvn_call(ctx->meth->instantiate, ctx->algctx, strength, prediction_resistance, pstr, pstr_len, params);
  });
}

int EVP_RAND_uninstantiate(EVP_RAND_CTX *ctx) {
  return locked(ctx, 0, [&] { return krvn_call(ctx->meth->uninstantiate, ctx->algctx); });
}

// The lock is held across all pieces of a split request, so where the provider locks, another
// caller's output cannot fall between them.
int EVP_RAND_generate(EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen, unsigned int strength,
                      int prediction_resistance, const unsigned char *addin, size_t addin_len) {
  return locked(ctx, 0, [&] {
    return generate_locked(ctx, out, outlen, strength, prediction_resistance, addin, addin_len);
  });
}

int EVP_RAND_reseed(EVP_RAND_CTX *ctx, int prediction_resistance, const unsigned char *ent, size_t ent_len,
                    const unsigned char *addin, size_t addin_len) {
  return locked(ctx, 0, [&] {
    // A generator that offers no reseed function reports success without using the entropy.
    if (ctx->meth->reseed == nullptr) return 1;
    return krvn_call(ctx->meth->reseed, ctx->algctx, prediction_resistance, ent, ent_len, addin, addin_len);
  });
}

int EVP_RAND_nonce(EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen) {
  return locked(ctx, 0, [&] {
    // Read through the locked helper because the lock is already held; EVP_RAND_get_strength would
    // try to take it a second time.
    const unsigned int strength = strength_locked(ctx);
    if (ctx->meth->nonce == nullptr) return 0;
    // Passes outlen as both minimum and maximum, so exactly that length is requested. If the
    // provider declines, ordinary output at the same strength is used instead; a generator with no
    // nonce function fails before that.
    if (krvn_call(ctx->meth->nonce, ctx->algctx, out, strength, outlen, outlen) != 0) return 1;
    return generate_locked(ctx, out, outlen, strength, 0, nullptr, 0);
  });
}

unsigned int EVP_RAND_get_strength(EVP_RAND_CTX *ctx) {
  return locked(ctx, 0u, [&] { return strength_locked(ctx); });
}

int EVP_RAND_get_state(EVP_RAND_CTX *ctx) {
  // A refused lock and an unanswered query both give EVP_RAND_STATE_ERROR, so that result does not
  // always come from the generator itself.
  return locked(ctx, EVP_RAND_STATE_ERROR, [&] {
    int state = 0;
    if (!read_param(ctx, KRVN_PARAM_construct_int(KRVN_RAND_PARAM_STATE, &state)))
      return EVP_RAND_STATE_ERROR;
    return state;
  });
}

int EVP_RAND_verify_zeroization(EVP_RAND_CTX *ctx) {
  return locked(ctx, 0, [&] {
    // Having no check counts as failure here, because success would claim a zeroization nobody
    // verified.
    if (ctx->meth->verify_zeroization == nullptr) return 0;
    return krvn_call(ctx->meth->verify_zeroization, ctx->algctx);
  });
}

// Runs outside the locked helper, as it is the call that asks the provider to set its locking up.
// Unlike other optional functions, a missing one is an error.
int EVP_RAND_enable_locking(EVP_RAND_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx->meth->enable_locking == nullptr, ERR_LIB_EVP, EVP_R_LOCKING_NOT_SUPPORTED, 0);
  return krvn_call(ctx->meth->enable_locking, ctx->algctx);
}

// Reads only the method's function table, which is not changed after construction, so no lock is
// needed.
int evp_rand_can_seed(EVP_RAND_CTX *ctx) { return ctx->meth->get_seed != nullptr ? 1 : 0; }

// A return of 0 covers a refused lock, a missing function and the provider's own failure. A buffer
// obtained here goes back through evp_rand_clear_seed on the same instance.
size_t evp_rand_get_seed(EVP_RAND_CTX *ctx, unsigned char **buffer, int entropy, size_t min_len, size_t max_len,
                         int prediction_resistance, const unsigned char *adin, size_t adin_len) {
  return locked(ctx, static_cast<size_t>(0), [&]() -> size_t {
    if (ctx->meth->get_seed == nullptr) return 0;
    return krvn_call(ctx->meth->get_seed, ctx->algctx, buffer, entropy, min_len, max_len, prediction_resistance,
                     adin, adin_len);
  });
}

void evp_rand_clear_seed(EVP_RAND_CTX *ctx, unsigned char *buffer, size_t b_len) {
  if (ctx->meth->clear_seed == nullptr) return;
  // The 0 results only satisfy the helper's need for a return type and are discarded.
  locked(ctx, 0, [&] {
    krvn_call(ctx->meth->clear_seed, ctx->algctx, buffer, b_len);
    return 0;
  });
}

}  // extern "C"
