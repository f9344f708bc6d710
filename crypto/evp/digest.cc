// Digest contexts: initialisation onto a provider implementation or onto a
// record's own functions, update, the finals, copy and release, parameter
// passing, the one-shots, and the key context a context carries for a
// signature (duplicated with it, released with it unless its attacher
// keeps it). While a provider's signature runs on that key context, it
// hashes for itself: the context's init, updates and parameters go to it.
//
// A built-in record names an algorithm; computing with it means fetching
// the provider implementation of that name, unless the caller forces the
// record's own functions (an application-built record or the no-init
// flag). The context keeps the record it was given for the accessors and
// the fetched object for the work.
#include <climits>
#include <cstring>

#include "runtime/runtime.h"
#include "crypto/evp/evp_method.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/cleanse.h"
#include "include/internal/engine_record.h"
#include "include/internal/err.h"
#include "include/internal/evp_fetch.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/internal/provider.h"
#include "include/internal/provider_walk.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"

namespace {

constexpr uint32_t kCleanedAndFinalised = EVP_MD_CTX_FLAG_CLEANED | EVP_MD_CTX_FLAG_FINALISED;

bool on_provider_path(const EVP_MD_CTX *ctx) {
  return ctx->digest != nullptr && ctx->digest->prov != nullptr && (ctx->flags & EVP_MD_CTX_FLAG_NO_INIT) == 0;
}

// The key context of a signature a provider runs, which hashes the data
// itself: the context's init and updates are that signature's.
EVP_PKEY_CTX *provider_signature_ctx(const EVP_MD_CTX *ctx) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  return pctx != nullptr && krvn_pkey_op_is_sig(pctx->operation) && pctx->algctx != nullptr ? pctx : nullptr;
}

// The provider's digest-sign or digest-verify the context's parameters go
// to instead of its digest; null when none runs.
const EVP_SIGNATURE *digest_signature(const EVP_MD_CTX *ctx) {
  const EVP_SIGNATURE *sig = krvn::evp::running_signature(ctx->pctx, EVP_PKEY_OP_SIGNCTX);
  return sig != nullptr ? sig : krvn::evp::running_signature(ctx->pctx, EVP_PKEY_OP_VERIFYCTX);
}

// Calls one of md's provider functions, straight when md was found to hold
// only native ones; otherwise each function's own kind decides.
template <class R, class... P, class... A>
[[gnu::always_inline]] inline R md_call(const EVP_MD *md, R (*f)(P...), A &&...args) {
  return runtime::call_as(md->native_calls != 0 || runtime::is_native(reinterpret_cast<const void *>(f)), f,
                          static_cast<A &&>(args)...);
}

// Whether every function a context's life calls is native code: asked
// once, when the method is made, as a function's kind never changes.
bool context_calls_native(const EVP_MD *md) {
  const void *const fns[] = {reinterpret_cast<const void *>(md->newctx), reinterpret_cast<const void *>(md->dinit),
                             reinterpret_cast<const void *>(md->dupdate), reinterpret_cast<const void *>(md->dfinal),
                             reinterpret_cast<const void *>(md->freectx)};
  for (const void *f : fns)
    if (f != nullptr && !runtime::is_native(f)) return false;
  return true;
}

// The legacy state: the record's cleanup hook once, then the buffer unless
// a copy keeps it for reuse.
void release_md_data(EVP_MD_CTX *ctx, bool force) {
  if (ctx->digest != nullptr) {
    if (ctx->digest->cleanup != nullptr && (ctx->flags & EVP_MD_CTX_FLAG_CLEANED) == 0)
      krvn_call(ctx->digest->cleanup, ctx);
    if (ctx->md_data != nullptr && ctx->digest->ctx_size > 0 && ((ctx->flags & EVP_MD_CTX_FLAG_REUSE) == 0 || force)) {
      KRVN_clear_free(ctx->md_data, static_cast<size_t>(ctx->digest->ctx_size));
      ctx->md_data = nullptr;
    }
  }
}

// After a legacy final the state is spent: run the hook, wipe the state.
void finish_legacy(EVP_MD_CTX *ctx) {
  if (ctx->digest->cleanup != nullptr) {
    krvn_call(ctx->digest->cleanup, ctx);
    ctx->flags |= EVP_MD_CTX_FLAG_CLEANED;
  }
  if (ctx->md_data != nullptr && ctx->digest->ctx_size > 0)
    KORVANE_cleanse(ctx->md_data, static_cast<size_t>(ctx->digest->ctx_size));
}

void replace_fetched(EVP_MD_CTX *ctx, EVP_MD *md) {
  EVP_MD_free(ctx->fetched_digest);
  ctx->fetched_digest = md;
}

const char *builtin_name(int nid) { return nid == 0 ? "NULL" : OBJ_nid2sn(nid); }

int up_ref_method(void *md);
void free_method(void *md);
constexpr krvn_evp_record_kind kBuiltinKind = {builtin_name, evp_md_from_algorithm, up_ref_method, free_method};

// The provider implementation a record without provider names: the one
// fetched by the name of its number. A built-in record outlives every
// fetch, so its address is the key of a repeated one.
EVP_MD *fetch_named_by(const EVP_MD *type) {
  if (type->origin == EVP_ORIG_GLOBAL)
    return static_cast<EVP_MD *>(evp_generic_fetch_by_record(nullptr, KRVN_OP_DIGEST, type, type->type, &kBuiltinKind));
  const char *name = builtin_name(type->type);
  return name != nullptr ? EVP_MD_fetch(nullptr, name, "") : nullptr;
}

// Puts the provider implementation for type into a context that holds no
// other digest's state, and initialises it.
[[gnu::always_inline]] inline int bind_provider(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM params[]) {
  if (type->prov == nullptr) {
    EVP_MD *provmd = fetch_named_by(type);
    KRVN_RAISE_RETURN_IF(provmd == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
    replace_fetched(ctx, provmd);
    type = provmd;
  } else if (type != ctx->fetched_digest) {
    EVP_MD *counted = const_cast<EVP_MD *>(type);
    EVP_MD_up_ref(counted);
    replace_fetched(ctx, counted);
  }
  ctx->digest = type;
  if (ctx->algctx == nullptr) {
    ctx->algctx = type->newctx != nullptr ? md_call(type, type->newctx, krvn_provider_ctx(type->prov)) : nullptr;
    KRVN_RAISE_RETURN_IF(ctx->algctx == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  }
  KRVN_RAISE_RETURN_IF(type->dinit == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  return md_call(type, type->dinit, ctx->algctx, params);
}

// The reset of a one-shot's context that only ever ran on the provider
// path: it holds no legacy state, no key context and no cleanup hook, so
// what is left is the provider's context, the fetched method and the wipe.
void end_provider_oneshot(EVP_MD_CTX *ctx) {
  if (ctx->algctx != nullptr && ctx->digest != nullptr && ctx->digest->freectx != nullptr)
    md_call(ctx->digest, ctx->digest->freectx, ctx->algctx);
  EVP_MD_free(ctx->fetched_digest);
  krvn::cleanse_object(ctx);
}

int init_provider_path(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM params[]) {
  release_md_data(ctx, true);
  if (type == ctx->digest) {
    KRVN_RAISE_RETURN_IF(type->prov == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  } else if (evp_md_ctx_free_algctx(ctx) == 0) {
    return 0;
  }
  return bind_provider(ctx, type, params);
}

// A key context that a provider's signature does not run is told that a
// digest starts on the legacy path, so its method can hook that digest
// context. Not offering the control is no failure, and leaves no error.
int tell_pkey_ctx(EVP_MD_CTX *ctx) {
  EVP_PKEY_CTX *pctx = ctx->pctx;
  if (pctx == nullptr || (krvn_pkey_op_is_sig(pctx->operation) && pctx->op.method != nullptr)) return 1;
  ERR_set_mark();
  const int ret = EVP_PKEY_CTX_ctrl(pctx, -1, KRVN_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_DIGESTINIT, 0, ctx);
  if (ret == -2) {
    ERR_pop_to_mark();
    return 1;
  }
  ERR_clear_last_mark();
  return ret > 0 ? 1 : 0;
}

// The key context's hook, then the legacy init of the digest in use
// unless the caller initialises it.
int run_legacy_init(EVP_MD_CTX *ctx) {
  if (tell_pkey_ctx(ctx) == 0) return 0;
  if ((ctx->flags & EVP_MD_CTX_FLAG_NO_INIT) != 0) return 1;
  return ctx->digest->init != nullptr ? krvn_call(ctx->digest->init, ctx) : 0;
}

// `impl` is the caller's engine, or null; `found` the table's default
// engine for the digest, whose functional reference this call owns.
int init_legacy_path(EVP_MD_CTX *ctx, const EVP_MD *type, ENGINE *impl, ENGINE *found) {
  if (evp_md_ctx_free_algctx(ctx) == 0) {
    ENGINE_finish(found);
    return 0;
  }
  if (ctx->digest == ctx->fetched_digest) ctx->digest = nullptr;
  replace_fetched(ctx, nullptr);
  KRVN_RAISE_RETURN_IF(krvn_engine_record(impl, found, type->type, ENGINE_get_digest, &type, &ctx->engine) == 0,
                       ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (ctx->digest != type) {
    release_md_data(ctx, true);
    ctx->digest = type;
    if ((ctx->flags & EVP_MD_CTX_FLAG_NO_INIT) == 0 && type->ctx_size != 0) {
      ctx->update = type->update;
      ctx->md_data = KRVN_zalloc(static_cast<size_t>(type->ctx_size));
      if (ctx->md_data == nullptr) return 0;
    }
  }
  return run_legacy_init(ctx);
}

// The size a final writes. Without context parameters the provider's
// context has no size to tell, and the answer is the record's own.
int final_size(const EVP_MD_CTX *ctx) {
  if (ctx->digest->gettable_ctx_params == nullptr)
    return ctx->reqdigest != nullptr ? ctx->reqdigest->md_size : EVP_MD_get_size(nullptr);
  return EVP_MD_CTX_get_size_ex(ctx);
}

// The bodies of the update and the final, also inside the one-shot.
[[gnu::always_inline]] inline int digest_update(EVP_MD_CTX *ctx, const void *data, size_t count) {
  if (count == 0) return 1;
  KRVN_RAISE_RETURN_IF((ctx->flags & EVP_MD_CTX_FLAG_FINALISED) != 0, ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  if (EVP_PKEY_CTX *pctx = provider_signature_ctx(ctx); pctx != nullptr) [[unlikely]] {
    if (pctx->operation == EVP_PKEY_OP_SIGNCTX) return EVP_DigestSignUpdate(ctx, data, count);
    if (pctx->operation == EVP_PKEY_OP_VERIFYCTX) return EVP_DigestVerifyUpdate(ctx, data, count);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  }
  if (!on_provider_path(ctx)) return ctx->update != nullptr ? krvn_call(ctx->update, ctx, data, count) : 0;
  KRVN_RAISE_RETURN_IF(ctx->digest->dupdate == nullptr, ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  return md_call(ctx->digest, ctx->digest->dupdate, ctx->algctx, static_cast<const unsigned char *>(data), count);
}

[[gnu::always_inline]] inline int digest_final(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *size) {
  if (ctx->digest == nullptr) return 0;
  const int sz = final_size(ctx);
  if (sz < 0) return 0;
  const auto mdsize = static_cast<size_t>(sz);
  if (ctx->digest->prov != nullptr) {
    KRVN_RAISE_RETURN_IF(ctx->digest->dfinal == nullptr, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
    KRVN_RAISE_RETURN_IF((ctx->flags & EVP_MD_CTX_FLAG_FINALISED) != 0, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
    size_t written = 0;
    const int ret = md_call(ctx->digest, ctx->digest->dfinal, ctx->algctx, md, &written, mdsize);
    ctx->flags |= EVP_MD_CTX_FLAG_FINALISED;
    if (size != nullptr) *size = static_cast<unsigned int>(written);
    return ret;
  }
  // Records hold at most EVP_MAX_MD_SIZE (the application's setter refuses
  // more), so this guards the caller's buffer rather than stopping.
  KRVN_RAISE_RETURN_IF(mdsize > EVP_MAX_MD_SIZE, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
  const int ret = ctx->digest->final != nullptr ? krvn_call(ctx->digest->final, ctx, md) : 0;
  if (size != nullptr) *size = static_cast<unsigned int>(mdsize);
  finish_legacy(ctx);
  return ret;
}

// Copies every field of src over dst.
void copy_fields(EVP_MD_CTX *dst, const EVP_MD_CTX *src) { std::memcpy(dst, src, sizeof *dst); }

// The key context of a copy: a duplicate the copy owns, whoever owns the
// source's. False when the source has one that cannot be duplicated.
bool dup_pkey_ctx(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  out->flags &= ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  out->pctx = in->pctx != nullptr ? EVP_PKEY_CTX_dup(in->pctx) : nullptr;
  return in->pctx == nullptr || out->pctx != nullptr;
}

int copy_provider_or_empty(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  if (!dup_pkey_ctx(out, in)) {
    EVP_MD_CTX_reset(out);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_NOT_ABLE_TO_COPY_CTX, 0);
  }
  return 1;
}

// Whether out holds a state of in's provider method that in's state may
// be copied over, with no key context, engine or legacy state on either
// side.
bool same_method_states(const EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  const EVP_MD *md = in->digest;
  return md->copyctx != nullptr && out != in && out->digest == md && out->algctx != nullptr &&
         in->algctx != nullptr && out->fetched_digest == in->fetched_digest && out->pctx == nullptr &&
         in->pctx == nullptr && out->engine == nullptr && out->md_data == nullptr;
}

// in's state and flags over out's, for contexts same_method_states allows.
bool copy_state(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  const EVP_MD *md = in->digest;
  if (md_call(md, md->copyctx, out->algctx, static_cast<const void *>(in->algctx)) == 0) return false;
  out->flags = in->flags & ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  return true;
}

// A provider-path copy into a context that already holds a state of the
// same method, with no key context on either side: the state is copied
// over the one there and the fields follow, which leaves what the general
// copy would (the same method's reference, the source's flags) without
// freeing one state and duplicating the other.
bool copy_over_same(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  if (!same_method_states(out, in) || !copy_state(out, in)) return false;
  void *const algctx = out->algctx;
  copy_fields(out, in);
  out->algctx = algctx;
  out->flags &= ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  return true;
}

int copy_legacy(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  // The copy shares the source's engine with a reference of its own.
  KRVN_RAISE_RETURN_IF(in->engine != nullptr && ENGINE_init(in->engine) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB, 0);
  unsigned char *reuse = nullptr;
  if (out->digest == in->digest) {
    reuse = static_cast<unsigned char *>(out->md_data);
    out->flags |= EVP_MD_CTX_FLAG_REUSE;
  }
  EVP_MD_CTX_reset(out);
  copy_fields(out, in);
  out->flags &= ~static_cast<uint32_t>(EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  out->md_data = nullptr;
  out->pctx = nullptr;
  if (in->md_data != nullptr && in->digest->ctx_size != 0) {
    const auto size = static_cast<size_t>(in->digest->ctx_size);
    out->md_data = reuse != nullptr ? reuse : KRVN_malloc(size);
    if (out->md_data == nullptr) {
      out->digest = nullptr;
      return 0;
    }
    std::memcpy(out->md_data, in->md_data, size);
  } else if (reuse != nullptr) {
    KRVN_free(reuse);
  }
  out->update = in->update;
  if (!dup_pkey_ctx(out, in)) {
    EVP_MD_CTX_reset(out);
    return 0;
  }
  if (in->digest->copy != nullptr) return krvn_call(in->digest->copy, out, in);
  return 1;
}

// One digest's constants as its provider reports them.
bool cache_constants(EVP_MD *md) {
  size_t blksz = 0, mdsize = 0;
  int xof = 0, algid_absent = 0;
  KRVN_PARAM params[5] = {KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_BLOCK_SIZE, &blksz),
                          KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_SIZE, &mdsize),
                          KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_XOF, &xof),
                          KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_ALGID_ABSENT, &algid_absent),
                          KRVN_PARAM_construct_end()};
  if (evp_md_call_get_params(md, params) <= 0 || blksz > INT_MAX || mdsize > INT_MAX) return false;
  md->block_size = static_cast<int32_t>(blksz);
  md->md_size = static_cast<int32_t>(mdsize);
  if (xof != 0) md->flags |= EVP_MD_FLAG_XOF;
  if (algid_absent != 0) md->flags |= EVP_MD_FLAG_DIGALGID_ABSENT;
  return true;
}

// Fills each function of the dispatch table into its field once; counts
// the ones a streaming digest needs.
int take_functions(EVP_MD *md, const KRVN_DISPATCH *fns) {
  int count = 0;
  auto take = [&count](auto &field, void (*fn)(void), bool counted) {
    if (krvn::evp::take_first(field, fn) && counted) ++count;
  };
  for (; fns != nullptr && fns->function_id != 0; ++fns) {
    switch (fns->function_id) {
      case KRVN_FUNC_DIGEST_NEWCTX:
        take(md->newctx, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_INIT:
        take(md->dinit, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_UPDATE:
        take(md->dupdate, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_FINAL:
        take(md->dfinal, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_SQUEEZE:
        take(md->dsqueeze, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_DIGEST:
        take(md->digest, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_FREECTX:
        take(md->freectx, fns->function, true);
        break;
      case KRVN_FUNC_DIGEST_DUPCTX:
        take(md->dupctx, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_GET_PARAMS:
        take(md->get_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_SET_CTX_PARAMS:
        take(md->set_ctx_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_GET_CTX_PARAMS:
        take(md->get_ctx_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_GETTABLE_PARAMS:
        take(md->gettable_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS:
        take(md->settable_ctx_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_GETTABLE_CTX_PARAMS:
        take(md->gettable_ctx_params, fns->function, false);
        break;
      case KRVN_FUNC_DIGEST_COPYCTX_OWN:
        take(md->copyctx, fns->function, false);
        break;
      default:
        break;
    }
  }
  return count;
}

int up_ref_method(void *md) { return EVP_MD_up_ref(static_cast<EVP_MD *>(md)); }
void free_method(void *md) { EVP_MD_free(static_cast<EVP_MD *>(md)); }

}  // namespace

extern "C" {

EVP_MD *evp_md_new(void) { return krvn::evp::new_record<EVP_MD>(); }

EVP_MD_CTX *EVP_MD_CTX_new(void) { return static_cast<EVP_MD_CTX *>(KRVN_zalloc(sizeof(EVP_MD_CTX))); }

int evp_md_ctx_free_algctx(EVP_MD_CTX *ctx) {
  if (ctx->algctx == nullptr) return 1;
  KRVN_RAISE_RETURN_IF(ctx->digest == nullptr, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, 0);
  if (ctx->digest->freectx != nullptr) krvn_call(ctx->digest->freectx, ctx->algctx);
  ctx->algctx = nullptr;
  return 1;
}

void evp_md_ctx_clear_digest(EVP_MD_CTX *ctx, int force, int keep_fetched) {
  if (ctx->algctx != nullptr) {
    if (ctx->digest != nullptr && ctx->digest->freectx != nullptr)
      md_call(ctx->digest, ctx->digest->freectx, ctx->algctx);
    ctx->algctx = nullptr;
    ctx->flags |= EVP_MD_CTX_FLAG_CLEANED;
  }
  release_md_data(ctx, force != 0);
  if (force != 0) ctx->digest = nullptr;
  ENGINE_finish(ctx->engine);
  ctx->engine = nullptr;
  if (keep_fetched == 0) {
    replace_fetched(ctx, nullptr);
    ctx->reqdigest = nullptr;
  }
}

int EVP_MD_CTX_reset(EVP_MD_CTX *ctx) {
  if (ctx == nullptr) return 1;
  EVP_MD_CTX_set_pkey_ctx(ctx, nullptr);
  evp_md_ctx_clear_digest(ctx, 0, 0);
  krvn::cleanse_object(ctx);
  return 1;
}

void EVP_MD_CTX_free(EVP_MD_CTX *ctx) {
  if (ctx == nullptr) return;
  EVP_MD_CTX_reset(ctx);
  KRVN_free(ctx);
}

int evp_md_init_internal(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM params[], ENGINE *impl) {
  if (EVP_PKEY_CTX *pctx = provider_signature_ctx(ctx); pctx != nullptr) {
    if (pctx->operation == EVP_PKEY_OP_SIGNCTX) return EVP_DigestSignInit(ctx, nullptr, type, impl, nullptr);
    if (pctx->operation == EVP_PKEY_OP_VERIFYCTX) return EVP_DigestVerifyInit(ctx, nullptr, type, impl, nullptr);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_UPDATE_ERROR, 0);
  }
  ctx->flags &= ~kCleanedAndFinalised;
  if (type != nullptr) {
    ctx->reqdigest = type;
  } else {
    KRVN_RAISE_RETURN_IF(ctx->digest == nullptr, ERR_LIB_EVP, EVP_R_NO_DIGEST_SET, 0);
    type = ctx->digest;
  }
  // The same engine's digest again: only its init runs.
  if (ctx->engine != nullptr && ctx->digest != nullptr && ctx->digest->type == type->type)
    return run_legacy_init(ctx);
  ENGINE_finish(ctx->engine);
  ctx->engine = nullptr;
  ENGINE *found = impl == nullptr ? ENGINE_get_digest_engine(type->type) : nullptr;
  if (impl == nullptr && found == nullptr && (ctx->flags & EVP_MD_CTX_FLAG_NO_INIT) == 0 &&
      type->origin != EVP_ORIG_METH)
    return init_provider_path(ctx, type, params);
  return init_legacy_path(ctx, type, impl, found);
}

int EVP_DigestInit_ex2(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM params[]) {
  return evp_md_init_internal(ctx, type, params, nullptr);
}

int EVP_DigestInit_ex(EVP_MD_CTX *ctx, const EVP_MD *type, ENGINE *impl) {
  return evp_md_init_internal(ctx, type, nullptr, impl);
}

int EVP_DigestInit(EVP_MD_CTX *ctx, const EVP_MD *type) {
  EVP_MD_CTX_reset(ctx);
  return evp_md_init_internal(ctx, type, nullptr, nullptr);
}

int EVP_DigestUpdate(EVP_MD_CTX *ctx, const void *data, size_t count) { return digest_update(ctx, data, count); }

int EVP_DigestFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *size) { return digest_final(ctx, md, size); }

int EVP_DigestFinal(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *size) {
  const int ret = EVP_DigestFinal_ex(ctx, md, size);
  EVP_MD_CTX_reset(ctx);
  return ret;
}

int EVP_DigestFinalXOF(EVP_MD_CTX *ctx, unsigned char *out, size_t outlen) {
  KRVN_RAISE_RETURN_IF(ctx->digest == nullptr, ERR_LIB_EVP, EVP_R_INVALID_NULL_ALGORITHM, 0);
  if (ctx->digest->prov != nullptr) {
    KRVN_RAISE_RETURN_IF(ctx->digest->dfinal == nullptr, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
    KRVN_RAISE_RETURN_IF((ctx->flags & EVP_MD_CTX_FLAG_FINALISED) != 0, ERR_LIB_EVP, EVP_R_FINAL_ERROR, 0);
    size_t len = outlen;
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_XOFLEN, &len), KRVN_PARAM_construct_end()};
    int ret = 0;
    // The length must have been taken: finishing after a refusal would
    // produce some other length and call it a success.
    if (EVP_MD_CTX_set_params(ctx, params) > 0)
      ret = krvn_call(ctx->digest->dfinal, ctx->algctx, out, &len, outlen);
    else
      ERR_raise(ERR_LIB_EVP, EVP_R_SETTING_XOF_FAILED);
    ctx->flags |= EVP_MD_CTX_FLAG_FINALISED;
    return ret;
  }
  if ((ctx->digest->flags & EVP_MD_FLAG_XOF) != 0 && outlen <= INT_MAX && ctx->digest->md_ctrl != nullptr &&
      krvn_call(ctx->digest->md_ctrl, ctx, EVP_MD_CTRL_XOF_LEN, static_cast<int>(outlen),
                static_cast<void *>(nullptr)) > 0) {
    const int ret = ctx->digest->final != nullptr ? krvn_call(ctx->digest->final, ctx, out) : 0;
    finish_legacy(ctx);
    return ret;
  }
  KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_NOT_XOF_OR_INVALID_LENGTH, 0);
}

int EVP_DigestSqueeze(EVP_MD_CTX *ctx, unsigned char *out, size_t outlen) {
  KRVN_RAISE_RETURN_IF(ctx->digest == nullptr, ERR_LIB_EVP, EVP_R_INVALID_NULL_ALGORITHM, 0);
  KRVN_RAISE_RETURN_IF(ctx->digest->prov == nullptr, ERR_LIB_EVP, EVP_R_INVALID_OPERATION, 0);
  KRVN_RAISE_RETURN_IF(ctx->digest->dsqueeze == nullptr, ERR_LIB_EVP, EVP_R_METHOD_NOT_SUPPORTED, 0);
  size_t len = outlen;
  return krvn_call(ctx->digest->dsqueeze, ctx->algctx, out, &len, outlen);
}

int EVP_MD_CTX_copy_ex(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  KRVN_RAISE_RETURN_IF(in == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (in->digest == nullptr) {
    EVP_MD_CTX_reset(out);
    copy_fields(out, in);
    return copy_provider_or_empty(out, in);
  }
  if (!on_provider_path(in)) return copy_legacy(out, in);
  if (copy_over_same(out, in)) return 1;

  KRVN_RAISE_RETURN_IF(in->digest->dupctx == nullptr, ERR_LIB_EVP, EVP_R_NOT_ABLE_TO_COPY_CTX, 0);
  EVP_MD_CTX_set_pkey_ctx(out, nullptr);
  evp_md_ctx_clear_digest(out, 0, 1);
  const bool other_fetched = out->fetched_digest != in->fetched_digest;
  if (other_fetched) replace_fetched(out, nullptr);
  copy_fields(out, in);
  out->pctx = nullptr;
  out->algctx = nullptr;
  if (other_fetched && out->fetched_digest != nullptr) EVP_MD_up_ref(out->fetched_digest);
  if (in->algctx != nullptr) {
    out->algctx = krvn_call(in->digest->dupctx, in->algctx);
    KRVN_RAISE_RETURN_IF(out->algctx == nullptr, ERR_LIB_EVP, EVP_R_NOT_ABLE_TO_COPY_CTX, 0);
  }
  return copy_provider_or_empty(out, in);
}

int evp_md_ctx_same_method_states(const EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  return in->digest != nullptr && on_provider_path(in) && same_method_states(out, in) &&
                 out->reqdigest == in->reqdigest && out->update == in->update
             ? 1
             : 0;
}

int evp_md_ctx_copy_state(EVP_MD_CTX *out, const EVP_MD_CTX *in) { return copy_state(out, in) ? 1 : 0; }

int EVP_MD_CTX_copy(EVP_MD_CTX *out, const EVP_MD_CTX *in) {
  EVP_MD_CTX_reset(out);
  return EVP_MD_CTX_copy_ex(out, in);
}

EVP_MD_CTX *EVP_MD_CTX_dup(const EVP_MD_CTX *in) {
  EVP_MD_CTX *out = EVP_MD_CTX_new();
  if (out != nullptr && EVP_MD_CTX_copy_ex(out, in) == 0) {
    EVP_MD_CTX_free(out);
    out = nullptr;
  }
  return out;
}

EVP_MD_CTX *evp_md_ctx_new_ex(EVP_PKEY *pkey, const ASN1_OCTET_STRING *id, KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
  krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> pctx(ctx ? EVP_PKEY_CTX_new_from_pkey(libctx, pkey, propq) : nullptr);
  KRVN_RAISE_RETURN_IF(!pctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, nullptr);
  if (id != nullptr && EVP_PKEY_CTX_set1_id(pctx.get(), id->data, id->length) <= 0) return nullptr;
  // Attached, not owned: the caller frees the key context itself.
  EVP_MD_CTX_set_pkey_ctx(ctx.get(), pctx.release());
  return ctx.release();
}

int EVP_MD_CTX_set_params(EVP_MD_CTX *ctx, const KRVN_PARAM params[]) {
  if (const EVP_SIGNATURE *sig = digest_signature(ctx); sig != nullptr && sig->set_ctx_md_params != nullptr)
    return krvn_call(sig->set_ctx_md_params, ctx->pctx->algctx, params);
  if (ctx->digest == nullptr || ctx->digest->set_ctx_params == nullptr) return 0;
  return krvn_call(ctx->digest->set_ctx_params, ctx->algctx, params);
}

int EVP_MD_CTX_get_params(EVP_MD_CTX *ctx, KRVN_PARAM params[]) {
  if (const EVP_SIGNATURE *sig = digest_signature(ctx); sig != nullptr && sig->get_ctx_md_params != nullptr)
    return krvn_call(sig->get_ctx_md_params, ctx->pctx->algctx, params);
  if (ctx->digest == nullptr || ctx->digest->get_ctx_params == nullptr) return 0;
  return krvn_call(ctx->digest->get_ctx_params, ctx->algctx, params);
}

const KRVN_PARAM *EVP_MD_CTX_settable_params(EVP_MD_CTX *ctx) {
  if (ctx == nullptr) return nullptr;
  if (const EVP_SIGNATURE *sig = digest_signature(ctx); sig != nullptr && sig->settable_ctx_md_params != nullptr)
    return krvn_call(sig->settable_ctx_md_params, ctx->pctx->algctx);
  if (ctx->digest == nullptr || ctx->digest->settable_ctx_params == nullptr) return nullptr;
  return krvn_call(ctx->digest->settable_ctx_params, ctx->algctx, krvn_provider_ctx(ctx->digest->prov));
}

const KRVN_PARAM *EVP_MD_CTX_gettable_params(EVP_MD_CTX *ctx) {
  if (ctx == nullptr) return nullptr;
  if (const EVP_SIGNATURE *sig = digest_signature(ctx); sig != nullptr && sig->gettable_ctx_md_params != nullptr)
    return krvn_call(sig->gettable_ctx_md_params, ctx->pctx->algctx);
  if (ctx->digest == nullptr || ctx->digest->gettable_ctx_params == nullptr) return nullptr;
  return krvn_call(ctx->digest->gettable_ctx_params, ctx->algctx, krvn_provider_ctx(ctx->digest->prov));
}

int EVP_MD_get_params(const EVP_MD *digest, KRVN_PARAM params[]) { return krvn::evp::get_params(digest, params); }

const KRVN_PARAM *EVP_MD_gettable_params(const EVP_MD *digest) { return krvn::evp::gettable_params(digest); }

const KRVN_PARAM *EVP_MD_settable_ctx_params(const EVP_MD *md) {
  return krvn::evp::ctx_param_list(md, &evp_md_st::settable_ctx_params);
}

const KRVN_PARAM *EVP_MD_gettable_ctx_params(const EVP_MD *md) {
  return krvn::evp::ctx_param_list(md, &evp_md_st::gettable_ctx_params);
}

int evp_md_call_get_params(const EVP_MD *md, KRVN_PARAM params[]) { return krvn::evp::call_get_params(md, params); }

int evp_md_call_get_ctx_params(const EVP_MD *md, void *algctx, KRVN_PARAM params[]) {
  return krvn::evp::call_get_ctx_params(md, algctx, params);
}

int evp_md_call_set_ctx_params(const EVP_MD *md, void *algctx, const KRVN_PARAM params[]) {
  return krvn::evp::call_set_ctx_params(md, algctx, params);
}

int EVP_MD_CTX_ctrl(EVP_MD_CTX *ctx, int cmd, int p1, void *p2) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  int ret = 0;
  if (ctx->digest != nullptr && ctx->digest->prov == nullptr) {
    KRVN_RAISE_RETURN_IF(ctx->digest->md_ctrl == nullptr, ERR_LIB_EVP, EVP_R_CTRL_NOT_IMPLEMENTED, 0);
    ret = krvn_call(ctx->digest->md_ctrl, ctx, cmd, p1, p2);
    return ret <= 0 ? 0 : ret;
  }
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  size_t xoflen = 0;
  switch (cmd) {
    case EVP_MD_CTRL_XOF_LEN:
      xoflen = static_cast<size_t>(p1);
      params[0] = KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_XOFLEN, &xoflen);
      ret = EVP_MD_CTX_set_params(ctx, params);
      break;
    case EVP_MD_CTRL_MICALG:
      params[0] = KRVN_PARAM_construct_utf8_string(KRVN_DIGEST_PARAM_MICALG, static_cast<char *>(p2),
                                                   p1 != 0 ? static_cast<size_t>(p1) : 9999);
      ret = EVP_MD_CTX_get_params(ctx, params);
      break;
    case EVP_MD_CTRL_SSL3_MASTER_SECRET:
      params[0] = KRVN_PARAM_construct_octet_string(KRVN_DIGEST_PARAM_SSL3_MS, p2, static_cast<size_t>(p1));
      ret = EVP_MD_CTX_set_params(ctx, params);
      break;
    default:
      return 0;
  }
  return ret <= 0 ? 0 : ret;
}

int EVP_Digest(const void *data, size_t count, unsigned char *md, unsigned int *size, const EVP_MD *type,
               ENGINE *impl) {
  // The context lives for this call only, so it lives on the stack; the
  // reset wipes it as a free would.
  EVP_MD_CTX ctx = {};
  ctx.flags = EVP_MD_CTX_FLAG_ONESHOT;
  int ok = 0;
  if (impl == nullptr && type != nullptr && type->origin != EVP_ORIG_METH) {
    // What the init does on the provider path, less the release of state
    // a new context cannot hold.
    ctx.reqdigest = type;
    ok = bind_provider(&ctx, type, nullptr);
    const int ret = ok != 0 && digest_update(&ctx, data, count) != 0 && digest_final(&ctx, md, size) != 0;
    end_provider_oneshot(&ctx);
    return ret;
  }
  ok = EVP_DigestInit_ex(&ctx, type, impl);
  const int ret = ok != 0 && digest_update(&ctx, data, count) != 0 && digest_final(&ctx, md, size) != 0;
  EVP_MD_CTX_reset(&ctx);
  return ret;
}

int EVP_Q_digest(KRVN_LIB_CTX *libctx, const char *name, const char *propq, const void *data, size_t datalen,
                 unsigned char *md, size_t *mdlen) {
  unsigned int len = 0;
  int ret = 0;
  if (EVP_MD *digest = EVP_MD_fetch(libctx, name, propq); digest != nullptr) {
    ret = EVP_Digest(data, datalen, md, &len, digest, nullptr);
    EVP_MD_free(digest);
  }
  if (mdlen != nullptr) *mdlen = ret != 0 ? len : 0;
  return ret;
}

void *evp_md_from_algorithm(int name_id, const KRVN_ALGORITHM *algodef, KRVN_PROVIDER *prov) {
  EVP_MD *md = evp_md_new();
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  if (!krvn::evp::take_names<EVP_MD, &evp_md_st::type, OBJ_NAME_TYPE_MD_METH>(md, name_id, algodef, prov)) {
    EVP_MD_free(md);
    return nullptr;
  }
  const int count = take_functions(md, algodef->implementation);
  if (!(count == 5 || count == 6 || (count == 0 && md->digest != nullptr))) {
    EVP_MD_free(md);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_INVALID_PROVIDER_FUNCTIONS, nullptr);
  }
  md->prov = prov;
  if (prov != nullptr) krvn_provider_up_ref(prov);
  md->native_calls = context_calls_native(md) ? 1 : 0;
  if (!cache_constants(md)) {
    EVP_MD_free(md);
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_CACHE_CONSTANTS_FAILED, nullptr);
  }
  return md;
}

EVP_MD *EVP_MD_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties) {
  return static_cast<EVP_MD *>(
      evp_generic_fetch(ctx, KRVN_OP_DIGEST, algorithm, properties, evp_md_from_algorithm, up_ref_method, free_method));
}

int EVP_MD_up_ref(EVP_MD *md) { return krvn::evp::dynamic_up_ref(md); }

void EVP_MD_free(EVP_MD *md) { krvn::evp::dynamic_free(md); }

void EVP_MD_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_MD *md, void *arg), void *arg) {
  krvn::evp::do_all_args<EVP_MD> args = {fn, arg};
  evp_generic_do_all(libctx, KRVN_OP_DIGEST, krvn::evp::do_all_adapter<EVP_MD>, &args, evp_md_from_algorithm,
                     up_ref_method, free_method);
}

}  // extern "C"
