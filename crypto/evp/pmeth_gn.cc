// Key and parameter generation on a key context, its progress reports, and
// keys built from parameter arrays: the key manager's generator where the
// context has one, the legacy method's otherwise.
#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"

namespace {

constexpr int kNotSupported = -2;
constexpr int kProgressCount = 2;

using krvn::evp::not_supported;

// What the legacy method offers for the operation: its initialiser runs
// when it has one, a method without the generator itself cannot serve.
int legacy_gen_init(EVP_PKEY_CTX *ctx, int operation) {
  // A method without an initialiser counts as initialised and gives 1. The generator itself is
  // checked first, so a context never reports readiness for a step its method lacks.
  const EVP_PKEY_METHOD *pmeth = ctx->pmeth;
  if (pmeth == nullptr) return not_supported();
  if (operation == EVP_PKEY_OP_PARAMGEN) {
    if (pmeth->paramgen == nullptr) return not_supported();
    return pmeth->paramgen_init != nullptr ? krvn_call(pmeth->paramgen_init, ctx) : 1;
  }
  if (pmeth->keygen == nullptr) return not_supported();
  return pmeth->keygen_init != nullptr ? krvn_call(pmeth->keygen_init, ctx) : 1;
}

int gen_init(EVP_PKEY_CTX *ctx, int operation) {
  if (ctx == nullptr) return not_supported();
  // Must run before the new operation is stored: evp_pkey_ctx_free_old_ops reads ctx->operation to
  // decide whether a method's state or a generation's is to be released.
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = operation;
  int ret;
  // A key manager that has no gen_init does not end the attempt; the legacy method is tried
  // instead.
  if (ctx->keymgmt != nullptr && ctx->keymgmt->gen_init != nullptr) {
    const int selection =
        operation == EVP_PKEY_OP_PARAMGEN ? KRVN_KEYMGMT_SELECT_ALL_PARAMETERS : KRVN_KEYMGMT_SELECT_KEYPAIR;
    ctx->op.genctx = evp_keymgmt_gen_init(ctx->keymgmt, selection, nullptr);
    ret = ctx->op.genctx != nullptr ? 1 : 0;
    if (ret == 0) ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
  } else {
    ret = legacy_gen_init(ctx, operation);
  }
  // Zero and negative results both abandon the operation, but the caller still gets the exact
  // value, so a legacy initialiser's -2 stays distinct from 0.
  if (ret <= 0) krvn::evp::abandon_operation(ctx);
  return ret;
}

// The progress values of one provider generation: they live as long as
// the generating call, so the context points at them only meanwhile.
class ProgressScope {
 public:
  explicit ProgressScope(EVP_PKEY_CTX *ctx) : ctx_(ctx) {
    ctx_->keygen_info = values_;
    ctx_->keygen_info_count = kProgressCount;
  }
  // A copy would clear the context's pointer when destroyed, while the first scope's generation
  // still reports through it.
  ProgressScope(const ProgressScope &) = delete;
  ProgressScope &operator=(const ProgressScope &) = delete;
  // Runs on every way out of provider_generate, early returns included, so the context never keeps
  // a pointer into a finished stack frame.
  ~ProgressScope() {
    ctx_->keygen_info = nullptr;
    ctx_->keygen_info_count = 0;
  }

 private:
  EVP_PKEY_CTX *ctx_;
  int values_[kProgressCount] = {};
};

// The progress values go where a generation put its array; a legacy
// method that reports without one still reaches the callback.
int report_progress(EVP_PKEY_CTX *ctx, int potential, int iteration) {
  // The count is tested as well as the pointer, because EVP_PKEY_CTX_set0_keygen_info accepts an
  // array of any length and two slots are written here.
  if (ctx->keygen_info != nullptr && ctx->keygen_info_count >= kProgressCount) {
    ctx->keygen_info[0] = potential;
    ctx->keygen_info[1] = iteration;
  }
  // The callback receives only the context and fetches the numbers with
  // EVP_PKEY_CTX_get_keygen_info. After a report of (1, 3), index 0 gives 1, index 1 gives 3 and
  // index -1 gives 2. Its result goes back to the generator unchanged.
  return krvn_call(ctx->pkey_gencb, ctx);
}

int trans_cb(int potential, int iteration, BN_GENCB *gcb) {
  return report_progress(static_cast<EVP_PKEY_CTX *>(BN_GENCB_get_arg(gcb)), potential, iteration);
}

int provider_generate(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  ProgressScope progress(ctx);
  // A key already in the context serves as the template, for instance the parameters a new key
  // pair is to be made from.
  if (ctx->pkey != nullptr) {
    // The export gets a local copy of the pointer because it may change it; ctx->keymgmt has to
    // remain the one that created op.genctx.
    EVP_KEYMGMT *keymgmt = ctx->keymgmt;
    void *keydata = evp_pkey_export_to_provider(ctx->pkey, ctx->libctx, &keymgmt, ctx->propquery);
    if (keymgmt == nullptr) return not_supported();
    if (evp_keymgmt_gen_set_template(ctx->keymgmt, ctx->op.genctx, keydata) <= 0) {
      pkey->type = ctx->legacy_keytype;
      return 0;
    }
  }
  const bool made =
      evp_keymgmt_util_gen(pkey, ctx->keymgmt, ctx->op.genctx, krvn_callback_to_pkey_gencb, ctx) != nullptr;
  // The caller may pass in a key object that already holds a legacy key. That part is dropped only
  // once the provider key has been made.
  if (made) evp_pkey_free_legacy(pkey);
  pkey->type = ctx->legacy_keytype;
  return made ? 1 : 0;
}

int legacy_generate(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  // A template key held by a key manager has its parameters on the provider side, where a legacy
  // method cannot read them.
  KRVN_RAISE_RETURN_IF(ctx->pkey != nullptr && ctx->pkey->keymgmt != nullptr, ERR_LIB_EVP,
                       EVP_R_INACCESSIBLE_DOMAIN_PARAMETERS, -1);
  if (ctx->pmeth == nullptr) return not_supported();
  auto step = ctx->operation == EVP_PKEY_OP_PARAMGEN ? ctx->pmeth->paramgen : ctx->pmeth->keygen;
  if (step == nullptr) return not_supported();
  return krvn_call(step, ctx, pkey);
}

int generate_checked(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey, int operation) {
  // The operation must match exactly: EVP_PKEY_keygen after EVP_PKEY_paramgen_init gives -1,
  // whereas EVP_PKEY_generate runs whichever of the two was initialised.
  KRVN_RAISE_RETURN_IF(ctx == nullptr || ctx->operation != operation, ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED,
                       -1);
  return EVP_PKEY_generate(ctx, ppkey);
}

int fromdata_init(EVP_PKEY_CTX *ctx, int operation) {
  if (ctx == nullptr || ctx->keytype == nullptr) return not_supported();
  evp_pkey_ctx_free_old_ops(ctx);
  if (ctx->keymgmt == nullptr) {
    // The old operation's state has just been released, so its number must not stay behind and
    // describe state that is gone.
    ctx->operation = EVP_PKEY_OP_UNDEFINED;
    return not_supported();
  }
  ctx->operation = operation;
  return 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_paramgen_init(EVP_PKEY_CTX *ctx) { return gen_init(ctx, EVP_PKEY_OP_PARAMGEN); }

int EVP_PKEY_keygen_init(EVP_PKEY_CTX *ctx) { return gen_init(ctx, EVP_PKEY_OP_KEYGEN); }

int EVP_PKEY_generate(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey) {
  if (ppkey == nullptr) return -1;
  if (ctx == nullptr) return not_supported();
  KRVN_RAISE_RETURN_IF(!krvn_pkey_op_is_gen(ctx->operation), ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, -1);
  EVP_PKEY *created = nullptr;
  if (*ppkey == nullptr) {
    // Remembers that the object was made here. On failure only such an object is freed and *ppkey
    // set back to null; one supplied by the caller remains the caller's.
    created = *ppkey = EVP_PKEY_new();
    KRVN_RAISE_RETURN_IF(created == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, -1);
  }
  // A generation context exists only if gen_init took the key manager's path, so this choice
  // follows the one made there.
  const int ret = ctx->op.genctx != nullptr ? provider_generate(ctx, *ppkey) : legacy_generate(ctx, *ppkey);
  if (ret <= 0 && created != nullptr) {
    EVP_PKEY_free(created);
    *ppkey = nullptr;
  }
  return ret;
}

int EVP_PKEY_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey) { return generate_checked(ctx, ppkey, EVP_PKEY_OP_PARAMGEN); }

int EVP_PKEY_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey) { return generate_checked(ctx, ppkey, EVP_PKEY_OP_KEYGEN); }

int krvn_callback_to_pkey_gencb(const KRVN_PARAM params[], void *arg) {
  auto *ctx = static_cast<EVP_PKEY_CTX *>(arg);
  // Without a callback the answer is 1 before the parameters are looked at. With one, a missing or
  // unreadable value gives 0 and the callback is not called.
  if (ctx->pkey_gencb == nullptr) return 1;
  int potential = 0, iteration = 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "potential");
  if (p == nullptr || KRVN_PARAM_get_int(p, &potential) == 0) return 0;
  p = KRVN_PARAM_locate_const(params, "iteration");
  if (p == nullptr || KRVN_PARAM_get_int(p, &iteration) == 0) return 0;
  return report_progress(ctx, potential, iteration);
}

// The context is stored as the plain argument that trans_cb casts back, so it must outlive every
// use of cb.
void evp_pkey_set_cb_translate(BN_GENCB *cb, EVP_PKEY_CTX *ctx) { BN_GENCB_set(cb, trans_cb, ctx); }

void EVP_PKEY_CTX_set_cb(EVP_PKEY_CTX *ctx, EVP_PKEY_gen_cb *cb) { ctx->pkey_gencb = cb; }

EVP_PKEY_gen_cb *EVP_PKEY_CTX_get_cb(EVP_PKEY_CTX *ctx) { return ctx->pkey_gencb; }

int EVP_PKEY_CTX_get_keygen_info(EVP_PKEY_CTX *ctx, int idx) {
  if (idx == -1) return ctx->keygen_info_count;
  // An index out of range reads as 0, just like a genuine zero. With a count of 2, index 2 gives
  // 0; ask for index -1 first to tell them apart.
  if (idx < 0 || idx >= ctx->keygen_info_count || ctx->keygen_info == nullptr) return 0;
  return ctx->keygen_info[idx];
}

int EVP_PKEY_fromdata_init(EVP_PKEY_CTX *ctx) { return fromdata_init(ctx, EVP_PKEY_OP_FROMDATA); }

const KRVN_PARAM *EVP_PKEY_fromdata_settable(EVP_PKEY_CTX *ctx, int selection) {
  // This ends whatever operation the context was running and leaves none set, so
  // EVP_PKEY_fromdata_init has to be called after it, not before, if EVP_PKEY_fromdata is to
  // follow.
  if (fromdata_init(ctx, EVP_PKEY_OP_UNDEFINED) != 1) return nullptr;
  return evp_keymgmt_import_types(ctx->keymgmt, selection);
}

int EVP_PKEY_fromdata(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey, int selection, KRVN_PARAM params[]) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || (ctx->operation & EVP_PKEY_OP_FROMDATA) == 0, ERR_LIB_EVP,
                       EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, kNotSupported);
  if (ppkey == nullptr) return -1;
  EVP_PKEY *created = nullptr;
  if (*ppkey == nullptr) {
    created = *ppkey = EVP_PKEY_new();
    KRVN_RAISE_RETURN_IF(created == nullptr, ERR_LIB_EVP, ERR_R_EVP_LIB, -1);
  }
  if (evp_keymgmt_util_fromdata(*ppkey, ctx->keymgmt, selection, params) != nullptr) return 1;
  if (created != nullptr) {
    EVP_PKEY_free(created);
    *ppkey = nullptr;
  }
  return 0;
}

EVP_PKEY *EVP_PKEY_new_mac_key(int type, ENGINE *e, const unsigned char *key, int keylen) {
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(type, e);
  if (ctx == nullptr) return nullptr;
  EVP_PKEY *mac_key = nullptr;
  // The result is not kept; the test of ctx->operation below decides whether the initialisation
  // took.
  EVP_PKEY_keygen_init(ctx);
  if (ctx->operation != EVP_PKEY_OP_KEYGEN)
    ERR_raise(ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED);
  else if (EVP_PKEY_CTX_set_mac_key(ctx, key, keylen) > 0)  // else the key would be made without its bytes
    EVP_PKEY_generate(ctx, &mac_key);
  // The new key belongs to the caller and outlives this temporary context. After any failure
  // mac_key is still null, since EVP_PKEY_generate resets it when it fails.
  EVP_PKEY_CTX_free(ctx);
  return mac_key;
}

}  // extern "C"
