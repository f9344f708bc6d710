// Key contexts: made for a key, a key type name or a legacy type, on the
// provider path (a key manager) or the legacy path (a method record of an
// engine or the application); duplicated, freed, and the small accessors.
#include "runtime/runtime.h"
#include "crypto/evp/pmeth_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"

namespace {

bool has_op_method(int32_t op) {
  return krvn_pkey_op_is_derive(op) || krvn_pkey_op_is_sig(op) || krvn_pkey_op_is_crypt(op) ||
         krvn_pkey_op_is_kem(op);
}

// What the creation found before the record exists: each reference it
// took is given back unless the record takes it over.
struct Found {
  const char *keytype = nullptr;
  int id = -1;
  ENGINE *engine = nullptr;
  const EVP_PKEY_METHOD *pmeth = nullptr;
  bool app_method = false;
  EVP_KEYMGMT *keymgmt = nullptr;

  ~Found() {
    ENGINE_finish(engine);
    EVP_KEYMGMT_free(keymgmt);
  }
};

// The legacy type of the key or name; 0 from the look-ups is unknown.
void find_type(Found &f, EVP_PKEY *pkey, const char *keytype) {
  f.keytype = keytype;
  if (f.id == -1) {
    if (pkey != nullptr && pkey->keymgmt != nullptr) {
      f.keytype = EVP_KEYMGMT_get0_name(pkey->keymgmt);
      f.id = evp_pkey_name2type(f.keytype);
    } else if (pkey != nullptr) {
      f.id = pkey->type;
    } else if (keytype != nullptr) {
      f.id = evp_pkey_name2type(keytype);
    }
    if (f.id == EVP_PKEY_NONE) f.id = -1;
  }
}

// An engine the caller or the key names, or one registered for the type,
// supplies the legacy method; without one the application's list may.
bool find_legacy(Found &f, EVP_PKEY *pkey, ENGINE *e) {
  if (e != nullptr) {
    f.keytype = nullptr;
    KRVN_RAISE_RETURN_IF(ENGINE_init(e) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB, false);
    f.engine = e;
  } else {
    const bool foreign = pkey != nullptr && pkey->foreign != 0;
    if (!foreign) f.keytype = OBJ_nid2sn(f.id);
    ENGINE *own = pkey != nullptr ? (pkey->pmeth_engine != nullptr ? pkey->pmeth_engine : pkey->engine) : nullptr;
    if (own != nullptr) {
      KRVN_RAISE_RETURN_IF(ENGINE_init(own) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB, false);
      f.engine = own;
    } else {
      f.engine = ENGINE_get_pkey_meth_engine(f.id);
    }
    if (f.engine == nullptr) {
      if (foreign) {
        f.pmeth = EVP_PKEY_meth_find(f.id);
      } else {
        f.pmeth = evp_pkey_meth_find_added_by_application(f.id);
        f.app_method = f.pmeth != nullptr;
      }
      return true;
    }
  }
  f.pmeth = ENGINE_get_pkey_meth(f.engine, f.id);
  return true;
}

// The key's own key manager, or one fetched for the type name; a key
// manager that names a legacy type must name this one.
bool find_keymgmt(Found &f, KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, const char *propquery) {
  if (f.app_method || f.engine != nullptr || f.keytype == nullptr) return true;
  if (pkey != nullptr && pkey->keymgmt != nullptr) {
    KRVN_RAISE_RETURN_IF(EVP_KEYMGMT_up_ref(pkey->keymgmt) == 0, ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, false);
    f.keymgmt = pkey->keymgmt;
  } else {
    f.keymgmt = EVP_KEYMGMT_fetch(libctx, f.keytype, propquery);
    if (f.keymgmt == nullptr) return false;
  }
  const int legacy = evp_keymgmt_get_legacy_alg(f.keymgmt);
  if (legacy != EVP_PKEY_NONE) {
    if (f.id == -1) f.id = legacy;
    KRVN_RAISE_RETURN_IF(f.id != legacy, ERR_LIB_EVP, ERR_R_INTERNAL_ERROR, false);
  }
  return true;
}

// The texts a context owns; null stays null.
bool copy_text(char *&to, const char *from) {
  if (from == nullptr) return true;
  to = KRVN_strdup(from);
  return to != nullptr;
}

// A distinguishing identifier waiting for the next operation is the
// copy's too: a copy that lost it would sign under the default one.
bool copy_cached_id(EVP_PKEY_CTX *to, const EVP_PKEY_CTX *from) {
  if (from->cached_id_set == 0) return true;
  if (!copy_text(to->cached_id_name, from->cached_id_name)) return false;
  if (from->cached_id_len != 0) {
    to->cached_id = static_cast<unsigned char *>(KRVN_memdup(from->cached_id, from->cached_id_len));
    if (to->cached_id == nullptr) return false;
  }
  to->cached_id_len = from->cached_id_len;
  to->cached_id_set = 1;
  return true;
}

EVP_PKEY_CTX *int_ctx_new(KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, ENGINE *e, const char *keytype,
                          const char *propquery, int id) {
  Found f;
  f.id = id;
  find_type(f, pkey, keytype);
  if (f.id == -1) {
    KRVN_RAISE_RETURN_IF(e != nullptr, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, nullptr);
  } else if (!find_legacy(f, pkey, e)) {
    return nullptr;
  }
  if (!find_keymgmt(f, libctx, pkey, propquery)) return nullptr;
  KRVN_RAISE_RETURN_IF(f.pmeth == nullptr && f.keymgmt == nullptr, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, nullptr);

  auto *ctx = static_cast<EVP_PKEY_CTX *>(KRVN_zalloc(sizeof(EVP_PKEY_CTX)));
  if (ctx == nullptr) return nullptr;
  if (!copy_text(ctx->propquery, propquery) || !copy_text(ctx->keytype, f.keytype)) {
    EVP_PKEY_CTX_free(ctx);
    return nullptr;
  }
  ctx->libctx = libctx;
  ctx->keymgmt = f.keymgmt;
  f.keymgmt = nullptr;
  ctx->legacy_keytype = f.id;
  ctx->engine = f.engine;
  f.engine = nullptr;
  ctx->operation = EVP_PKEY_OP_UNDEFINED;
  ctx->pmeth = f.pmeth;
  if (pkey != nullptr) EVP_PKEY_up_ref(pkey);
  ctx->pkey = pkey;
  if (ctx->pmeth != nullptr && ctx->pmeth->init != nullptr && krvn_call(ctx->pmeth->init, ctx) <= 0) {
    // A method that refused the context has nothing to clean up.
    ctx->pmeth = nullptr;
    EVP_PKEY_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// A copy running the source's provider operation: the method, the
// duplicated state and the key manager. False frees nothing; the caller
// frees the copy.
bool dup_provider_op(EVP_PKEY_CTX *to, const EVP_PKEY_CTX *from) {
  if (from->op.method != nullptr) {
    krvn_pkey_op_method_up_ref(from->op.method);
    to->op.method = from->op.method;
  }
  if (from->algctx == nullptr) return true;
  if (to->op.method == nullptr || to->op.method->dupctx == nullptr) return false;
  to->algctx = krvn_call(to->op.method->dupctx, from->algctx);
  if (to->algctx == nullptr) return false;
  // The copy answers to the key type as its source does.
  if (from->keymgmt != nullptr) {
    if (EVP_KEYMGMT_up_ref(from->keymgmt) == 0) return false;
    to->keymgmt = from->keymgmt;
  }
  return true;
}

// A copy on the provider path without operation: the key in the source's
// key manager, which the copy then holds.
bool dup_for_keymgmt(EVP_PKEY_CTX *to, const EVP_PKEY_CTX *from) {
  if (from->operation != EVP_PKEY_OP_UNDEFINED) return false;
  EVP_KEYMGMT *keymgmt = from->keymgmt;
  if (evp_pkey_export_to_provider(to->pkey, to->libctx, &keymgmt, to->propquery) == nullptr) return false;
  // A key manager the export fetched is already ours; the source's needs
  // its own reference.
  if (keymgmt == from->keymgmt && EVP_KEYMGMT_up_ref(keymgmt) == 0) return false;
  to->keymgmt = keymgmt;
  return true;
}

}  // namespace

extern "C" {

EVP_PKEY_CTX *EVP_PKEY_CTX_new(EVP_PKEY *pkey, ENGINE *e) { return int_ctx_new(nullptr, pkey, e, nullptr, nullptr, -1); }

EVP_PKEY_CTX *EVP_PKEY_CTX_new_id(int id, ENGINE *e) { return int_ctx_new(nullptr, nullptr, e, nullptr, nullptr, id); }

EVP_PKEY_CTX *EVP_PKEY_CTX_new_from_name(KRVN_LIB_CTX *libctx, const char *name, const char *propquery) {
  return int_ctx_new(libctx, nullptr, nullptr, name, propquery, -1);
}

EVP_PKEY_CTX *EVP_PKEY_CTX_new_from_pkey(KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, const char *propquery) {
  return int_ctx_new(libctx, pkey, nullptr, nullptr, propquery, -1);
}

EVP_PKEY_CTX *EVP_PKEY_CTX_dup(const EVP_PKEY_CTX *pctx) {
  if (pctx == nullptr) return nullptr;
  KRVN_RAISE_RETURN_IF(pctx->engine != nullptr && ENGINE_init(pctx->engine) == 0, ERR_LIB_EVP, ERR_R_ENGINE_LIB,
                       nullptr);
  auto *rctx = static_cast<EVP_PKEY_CTX *>(KRVN_zalloc(sizeof(EVP_PKEY_CTX)));
  if (rctx == nullptr) {
    ENGINE_finish(pctx->engine);
    return nullptr;
  }
  // The engine reference goes with the copy at once, so every failure
  // below gives it back by freeing the copy.
  rctx->engine = pctx->engine;
  if (pctx->pkey != nullptr) EVP_PKEY_up_ref(pctx->pkey);
  rctx->pkey = pctx->pkey;
  rctx->operation = pctx->operation;
  rctx->libctx = pctx->libctx;
  rctx->legacy_keytype = pctx->legacy_keytype;
  bool ok = copy_text(rctx->keytype, pctx->keytype) && copy_text(rctx->propquery, pctx->propquery) &&
            copy_cached_id(rctx, pctx);
  if (ok && has_op_method(pctx->operation)) {
    ok = dup_provider_op(rctx, pctx);
    if (ok && pctx->algctx != nullptr) return rctx;
  } else if (ok && krvn_pkey_op_is_gen(pctx->operation)) {
    ok = false;
  }
  if (ok) {
    rctx->pmeth = pctx->pmeth;
    if (pctx->peerkey != nullptr) EVP_PKEY_up_ref(pctx->peerkey);
    rctx->peerkey = pctx->peerkey;
    if (rctx->pmeth == nullptr) {
      ok = dup_for_keymgmt(rctx, pctx);
    } else {
      ok = rctx->pmeth->copy != nullptr && krvn_call(rctx->pmeth->copy, rctx, pctx) > 0;
      // A method whose copy failed has not set the copy up to clean it.
      if (!ok) rctx->pmeth = nullptr;
    }
  }
  if (ok) return rctx;
  EVP_PKEY_CTX_free(rctx);
  return nullptr;
}

void EVP_PKEY_CTX_free(EVP_PKEY_CTX *ctx) {
  if (ctx == nullptr) return;
  if (ctx->pmeth != nullptr && ctx->pmeth->cleanup != nullptr) krvn_call(ctx->pmeth->cleanup, ctx);
  evp_pkey_ctx_free_old_ops(ctx);
  KRVN_free(ctx->cached_id);
  KRVN_free(ctx->cached_id_name);
  ctx->cached_id = nullptr;
  ctx->cached_id_name = nullptr;
  ctx->cached_id_set = 0;
  EVP_KEYMGMT_free(ctx->keymgmt);
  KRVN_free(ctx->propquery);
  KRVN_free(ctx->keytype);
  EVP_PKEY_free(ctx->pkey);
  EVP_PKEY_free(ctx->peerkey);
  ENGINE_finish(ctx->engine);
  BN_free(ctx->rsa_pubexp);
  KRVN_free(ctx);
}

void evp_pkey_ctx_free_old_ops(EVP_PKEY_CTX *ctx) {
  if (has_op_method(ctx->operation)) {
    KRVN_PKEY_OP_METHOD *method = ctx->op.method;
    if (ctx->algctx != nullptr && method != nullptr && method->freectx != nullptr)
      krvn_call(method->freectx, ctx->algctx);
    krvn_pkey_op_method_free(method);
    ctx->op.method = nullptr;
    ctx->algctx = nullptr;
  } else if (krvn_pkey_op_is_gen(ctx->operation)) {
    if (ctx->op.genctx != nullptr && ctx->keymgmt != nullptr) evp_keymgmt_gen_cleanup(ctx->keymgmt, ctx->op.genctx);
    ctx->op.genctx = nullptr;
  }
}

int evp_pkey_ctx_state(const EVP_PKEY_CTX *ctx) {
  if (ctx->operation == EVP_PKEY_OP_UNDEFINED) return KRVN_PKEY_STATE_UNKNOWN;
  if (has_op_method(ctx->operation) && ctx->algctx != nullptr) return KRVN_PKEY_STATE_PROVIDER;
  if (krvn_pkey_op_is_gen(ctx->operation) && ctx->op.genctx != nullptr) return KRVN_PKEY_STATE_PROVIDER;
  return KRVN_PKEY_STATE_LEGACY;
}

KRVN_LIB_CTX *EVP_PKEY_CTX_get0_libctx(EVP_PKEY_CTX *ctx) { return ctx->libctx; }

const char *EVP_PKEY_CTX_get0_propq(const EVP_PKEY_CTX *ctx) { return ctx->propquery; }

int EVP_PKEY_CTX_get_operation(EVP_PKEY_CTX *ctx) { return ctx->operation; }

EVP_PKEY *EVP_PKEY_CTX_get0_pkey(EVP_PKEY_CTX *ctx) { return ctx->pkey; }

EVP_PKEY *EVP_PKEY_CTX_get0_peerkey(EVP_PKEY_CTX *ctx) { return ctx->peerkey; }

void EVP_PKEY_CTX_set_data(EVP_PKEY_CTX *ctx, void *data) { ctx->data = data; }

void *EVP_PKEY_CTX_get_data(const EVP_PKEY_CTX *ctx) { return ctx->data; }

void EVP_PKEY_CTX_set_app_data(EVP_PKEY_CTX *ctx, void *data) { ctx->app_data = data; }

void *EVP_PKEY_CTX_get_app_data(EVP_PKEY_CTX *ctx) { return ctx->app_data; }

void EVP_PKEY_CTX_set0_keygen_info(EVP_PKEY_CTX *ctx, int *dat, int datlen) {
  ctx->keygen_info = dat;
  ctx->keygen_info_count = datlen;
}

const KRVN_PROVIDER *EVP_PKEY_CTX_get0_provider(const EVP_PKEY_CTX *ctx) {
  if (has_op_method(ctx->operation)) return ctx->op.method != nullptr ? ctx->op.method->prov : nullptr;
  if (krvn_pkey_op_is_gen(ctx->operation) && ctx->keymgmt != nullptr) return EVP_KEYMGMT_get0_provider(ctx->keymgmt);
  return nullptr;
}

int EVP_PKEY_CTX_is_a(EVP_PKEY_CTX *ctx, const char *keytype) {
  if (ctx->keymgmt != nullptr) return EVP_KEYMGMT_is_a(ctx->keymgmt, keytype);
  return ctx->pmeth != nullptr && ctx->pmeth->pkey_id == evp_pkey_name2type(keytype);
}

}  // extern "C"
