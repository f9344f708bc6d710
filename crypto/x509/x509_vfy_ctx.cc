// The verification context: creation, initialisation against a store,
// the operation slots with their defaults, cleanup and re-use, and the
// parameter settings a caller makes before verifying.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// The default verify_cb. krvn_x509_report_cert_error passes 0 as ok, so with this in place each
// fault reported that way stops the check; only a callback that returns nonzero lets it go on.
int accept_callback_verdict(int ok, X509_STORE_CTX *) { return ok; }

void free_chain(X509_STORE_CTX *ctx) {
  sk_X509_pop_free(ctx->chain, X509_free);
  // Cleanup can run more than once on a context, so the pointer must not outlive the stack it
  // named.
  ctx->chain = nullptr;
}

// Each slot from the store when it sets one, else the context's default.
void fill_slots(X509_STORE_CTX *ctx, const X509_STORE *store) {
  auto pick = [store](auto from_store, auto fallback) {
    return store != nullptr && from_store != nullptr ? from_store : fallback;
  };
  // The arguments are evaluated before pick runs, so its own null test cannot protect the reads of
  // store; s guards each of them here.
  const bool s = store != nullptr;
  ctx->verify = pick(s ? store->verify : nullptr, &krvn_x509_verify_chain_signatures);
  ctx->verify_cb = pick(s ? store->verify_cb : nullptr, &accept_callback_verdict);
  ctx->get_issuer = pick(s ? store->get_issuer : nullptr, &X509_STORE_CTX_get1_issuer);
  ctx->check_issued = pick(s ? store->check_issued : nullptr, &krvn_x509_check_issued);
  ctx->check_revocation = pick(s ? store->check_revocation : nullptr, &krvn_x509_check_chain_revocation);
  // Without a CRL source of its own, revocation checking finds CRLs itself.
  ctx->get_crl = s ? store->get_crl : nullptr;
  ctx->check_crl = pick(s ? store->check_crl : nullptr, &krvn_x509_check_crl_validity);
  ctx->cert_crl = pick(s ? store->cert_crl : nullptr, &krvn_x509_check_cert_against_crl);
  ctx->check_policy = pick(s ? store->check_policy : nullptr, &krvn_x509_check_policy);
  ctx->lookup_certs = pick(s ? store->lookup_certs : nullptr, &X509_STORE_CTX_get1_certs);
  ctx->lookup_crls = pick(s ? store->lookup_crls : nullptr, &X509_STORE_CTX_get1_crls);
  // There is no default: a null slot makes X509_STORE_CTX_cleanup skip the call.
  ctx->cleanup = s ? store->cleanup : nullptr;
}

// A child context runs on its parent's parameters; those are not its own
// to free. Parameters it was given itself are.
bool owns_param(const X509_STORE_CTX *ctx) {
  // Ownership is decided by comparing pointers, so the parent must still be alive when its child
  // is cleaned up. The child in check_crl_path holds a parameter set of its own, differs from the
  // parent and therefore frees it.
  return ctx->param != nullptr && (ctx->parent == nullptr || ctx->param != ctx->parent->param);
}

// The purpose table row of id, or null when the table has no such id.
const X509_PURPOSE *purpose_row(int id) {
  const int idx = X509_PURPOSE_get_by_id(id);
  return idx < 0 ? nullptr : X509_PURPOSE_get0(idx);
}

}  // namespace

extern "C" {

X509_STORE_CTX *X509_STORE_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  // Zeroed memory lets X509_STORE_CTX_init and X509_STORE_CTX_free run cleanup on a context that
  // was never initialised. The operation slots stay null until X509_STORE_CTX_init fills them.
  auto *ctx = static_cast<X509_STORE_CTX *>(KRVN_zalloc(sizeof(X509_STORE_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = libctx;
  if (propq != nullptr) {
    ctx->propq = KRVN_strdup(propq);
    if (ctx->propq == nullptr) {
      KRVN_free(ctx);
      return nullptr;
    }
  }
  return ctx;
}

X509_STORE_CTX *X509_STORE_CTX_new(void) { return X509_STORE_CTX_new_ex(nullptr, nullptr); }

void X509_STORE_CTX_free(X509_STORE_CTX *ctx) {
  if (ctx == nullptr) return;
  X509_STORE_CTX_cleanup(ctx);
  // Cleanup leaves propq alone because X509_STORE_CTX_init carries it over to the next use, so it
  // is released only with the record.
  KRVN_free(ctx->propq);
  KRVN_free(ctx);
}

void X509_STORE_CTX_cleanup(X509_STORE_CTX *ctx) {
  if (ctx == nullptr) return;
  // Cleared before the call so that a cleanup which re-enters sees none.
  if (X509_STORE_CTX_cleanup_fn fn = ctx->cleanup; fn != nullptr) {
    ctx->cleanup = nullptr;
    // The hook runs before anything is released, so it can still read the chain, the parameters
    // and the ex_data.
    krvn_call(fn, ctx);
  }
  if (owns_param(ctx)) X509_VERIFY_PARAM_free(ctx->param);
  ctx->param = nullptr;
  X509_policy_tree_free(ctx->tree);
  ctx->tree = nullptr;
  free_chain(ctx);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE_CTX, ctx, &ctx->ex_data);
  std::memset(&ctx->ex_data, 0, sizeof(ctx->ex_data));
}

// The store, target and untrusted stack are kept as bare pointers with no reference taken, so the
// caller keeps them alive while the context uses them. Settings made on the context earlier,
// callbacks included, are lost; make them after this call. On failure the context has been cleaned
// up and 0 is returned.
int X509_STORE_CTX_init(X509_STORE_CTX *ctx, X509_STORE *store, X509 *target, KORVANE_STACK_OF(X509) *untrusted) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  X509_STORE_CTX_cleanup(ctx);
  // Everything but the library context and the query starts afresh; the
  // cleanup above released what the record owned.
  KRVN_LIB_CTX *const libctx = ctx->libctx;
  char *const propq = ctx->propq;
  *ctx = X509_STORE_CTX{};
  ctx->libctx = libctx;
  ctx->propq = propq;
  ctx->store = store;
  ctx->cert = target;
  ctx->untrusted = untrusted;
  fill_slots(ctx, store);

  ctx->param = X509_VERIFY_PARAM_new();
  if (ctx->param == nullptr) {
    ERR_raise(ERR_LIB_X509, ERR_R_ASN1_LIB);
    // The slots are already filled, so a store's cleanup hook runs on this path too, and here it
    // sees a null param.
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  bool ok;
  if (store == nullptr) {
    ok = X509_VERIFY_PARAM_set_inh_flags(ctx->param, X509_VP_FLAG_DEFAULT | X509_VP_FLAG_ONCE) != 0;
  } else {
    ok = X509_VERIFY_PARAM_inherit(ctx->param, store->param) != 0;
  }
  // The store's parameters go in first and the set named default is merged after them; if either
  // step fails, initialisation is undone.
  if (!ok || X509_STORE_CTX_set_default(ctx, "default") == 0) {
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  // Trust follows the purpose only when neither merge set it. A purpose without a table row leaves
  // it at 0.
  if (ctx->param->trust == 0) {
    if (const X509_PURPOSE *row = purpose_row(ctx->param->purpose); row != nullptr)
      ctx->param->trust = X509_PURPOSE_get_trust(row);
  }
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509_STORE_CTX, ctx, &ctx->ex_data) == 0) {
    ERR_raise(ERR_LIB_X509, ERR_R_CRYPTO_LIB);
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  return 1;
}

int X509_STORE_CTX_init_rpk(X509_STORE_CTX *ctx, X509_STORE *store, EVP_PKEY *rpk) {
  if (X509_STORE_CTX_init(ctx, store, nullptr, nullptr) == 0) return 0;
  // Set after initialisation, which resets the whole record. Cleanup does not release the key, so
  // it stays the caller's.
  ctx->rpk = rpk;
  return 1;
}

// Call this after X509_STORE_CTX_init, which would refill both slots. Both certificate lookups are
// switched together, while CRL lookups keep their source. Cleanup does not free the stack.
void X509_STORE_CTX_set0_trusted_stack(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk) {
  ctx->other_ctx = sk;
  ctx->get_issuer = &krvn_x509_get_issuer_from_list;
  ctx->lookup_certs = &krvn_x509_lookup_certs_from_list;
}

// The context takes over param and frees it at cleanup, unless it is the very set its parent
// holds.
void X509_STORE_CTX_set0_param(X509_STORE_CTX *ctx, X509_VERIFY_PARAM *param) {
  if (owns_param(ctx)) X509_VERIFY_PARAM_free(ctx->param);
  ctx->param = param;
}

int X509_STORE_CTX_set_default(X509_STORE_CTX *ctx, const char *name) {
  const X509_VERIFY_PARAM *set = X509_VERIFY_PARAM_lookup(name);
  if (set == nullptr) {
    ERR_raise_data(ERR_LIB_X509, X509_R_UNKNOWN_PURPOSE_ID, "name=%s", name);
    return 0;
  }
  return X509_VERIFY_PARAM_inherit(ctx->param, set);
}

// Everything is validated before param is touched, so a failure changes nothing.
// X509_STORE_CTX_use_purpose with purpose p arrives as (0, p, 0): def_purpose becomes p and trust
// comes from p's row. X509_STORE_CTX_set_trust arrives as (0, 0, t), skips the purpose block and
// only has t checked.
int X509_STORE_CTX_purpose_inherit(X509_STORE_CTX *ctx, int def_purpose, int purpose, int trust) {
  if (purpose != 0 && def_purpose == 0) def_purpose = purpose;
  if (purpose == 0) purpose = def_purpose;
  if (purpose != 0) {
    const X509_PURPOSE *row = purpose_row(purpose);
    KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_PURPOSE_ID, 0);
    // A row with no trust of its own defers to the default purpose's row for trust; the purpose
    // recorded below is still the requested one.
    if (X509_PURPOSE_get_trust(row) == 0) {
      row = purpose_row(def_purpose);
      KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_X509, X509_R_UNKNOWN_PURPOSE_ID, 0);
    }
    if (trust == 0) trust = X509_PURPOSE_get_trust(row);
  }
  KRVN_RAISE_RETURN_IF(trust != 0 && X509_TRUST_get_by_id(trust) < 0, ERR_LIB_X509, X509_R_UNKNOWN_TRUST_ID, 0);
  // Values already present win and the call still returns 1, so success does not tell the caller
  // that its own value was taken.
  if (ctx->param->purpose == 0 && purpose != 0) ctx->param->purpose = purpose;
  if (ctx->param->trust == 0 && trust != 0) ctx->param->trust = trust;
  return 1;
}

int X509_STORE_CTX_use_purpose(X509_STORE_CTX *ctx, int purpose) {
  return X509_STORE_CTX_purpose_inherit(ctx, 0, purpose, 0);
}

int X509_STORE_CTX_set_trust(X509_STORE_CTX *ctx, int trust) {
  return X509_STORE_CTX_purpose_inherit(ctx, 0, 0, trust);
}

void X509_STORE_CTX_set_depth(X509_STORE_CTX *ctx, int depth) { X509_VERIFY_PARAM_set_depth(ctx->param, depth); }

void X509_STORE_CTX_set_flags(X509_STORE_CTX *ctx, unsigned long flags) {
  X509_VERIFY_PARAM_set_flags(ctx->param, flags);
}

// The unnamed flags argument is ignored.
void X509_STORE_CTX_set_time(X509_STORE_CTX *ctx, unsigned long, time_t t) {
  X509_VERIFY_PARAM_set_time(ctx->param, t);
}

// The caller owns the returned stack and its references, so it outlasts cleanup of the context.
KORVANE_STACK_OF(X509) *X509_STORE_CTX_get1_built_chain(const X509_STORE_CTX *ctx) {
  if (ctx->chain == nullptr) return nullptr;
  return X509_chain_dup_with_refs(ctx->chain);
}

// The context takes ownership of sk, and cleanup later frees the stack along with its
// certificates.
void X509_STORE_CTX_set0_verified_chain(X509_STORE_CTX *ctx, KORVANE_STACK_OF(X509) *sk) {
  free_chain(ctx);
  ctx->chain = sk;
}

int X509_STORE_CTX_set_ex_data(X509_STORE_CTX *ctx, int idx, void *data) {
  return CRYPTO_set_ex_data(&ctx->ex_data, idx, data);
}

void *X509_STORE_CTX_get_ex_data(const X509_STORE_CTX *ctx, int idx) {
  return CRYPTO_get_ex_data(&ctx->ex_data, idx);
}

// A negative depth keeps the current error_depth, and a null cert is then taken from the chain at
// that depth, so depth must be stored first. With depth 2 and no cert, chain entry 2 is reported;
// report_crl passes -1 and the certificate itself.
int krvn_x509_report_cert_error(X509_STORE_CTX *ctx, X509 *cert, int depth, int code) {
  if (depth >= 0) ctx->error_depth = depth;
  if (cert == nullptr) cert = sk_X509_value(ctx->chain, ctx->error_depth);
  ctx->current_cert = cert;
  // The code stays in ctx->error even when the callback accepts the fault, and X509_V_OK does not
  // erase an earlier one.
  if (code != X509_V_OK) ctx->error = code;
  return krvn_call(ctx->verify_cb, 0, ctx);
}

}  // extern "C"
