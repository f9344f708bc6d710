// Key exchange on a key context: a shared secret from the context's key
// and a peer's, through the provider's key exchange where a provider can
// hold the key, through the legacy method's derivation and peer control
// otherwise.
#include "runtime/runtime.h"
#include "crypto/evp/pkey_op_bind.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"

namespace {

namespace ev = krvn::evp;

// The legacy control EVP_PKEY_CTRL_PEER_KEY offers the peer to the method:
// first to ask whether it takes it (0), then to hand it over once stored (1).
constexpr int kPeerOffered = 0;
constexpr int kPeerStored = 1;
// The method's answer that it took the peer on its own.
constexpr int kPeerTakenByMethod = 2;

// The steps' errors are recorded against the public functions they serve.
constexpr char kInit[] = "EVP_PKEY_derive_init_ex";
constexpr char kSetPeer[] = "EVP_PKEY_derive_set_peer_ex";

// Exchanges that need no key (key derivations offered as exchanges) run
// on an empty key of the context's key manager, which the context keeps.
bool give_empty_key(EVP_PKEY_CTX *ctx) {
  krvn::Owned<EVP_PKEY, EVP_PKEY_free> pkey(EVP_PKEY_new());
  void *keydata = pkey ? evp_keymgmt_newdata(ctx->keymgmt) : nullptr;
  if (keydata == nullptr) return false;
  if (evp_keymgmt_util_assign_pkey(pkey.get(), ctx->keymgmt, keydata) == 0) {
    evp_keymgmt_freedata(ctx->keymgmt, keydata);
    return false;
  }
  ctx->pkey = pkey.release();
  return true;
}

int legacy_derive_init(EVP_PKEY_CTX *ctx) {
  const EVP_PKEY_METHOD *pmeth = ctx->pmeth;
  if (pmeth == nullptr || pmeth->derive == nullptr) return ev::not_supported(kInit);
  if (pmeth->derive_init == nullptr) return 1;
  const int ret = krvn_call(pmeth->derive_init, ctx);
  if (ret <= 0) ev::abandon_operation(ctx);
  return ret;
}

// The legacy method is offered the peer first; unless it takes it on its
// own, the peer must match the key in type and parameters before the
// context stores it and tells the method.
int legacy_set_peer(EVP_PKEY_CTX *ctx, EVP_PKEY *peer) {
  const EVP_PKEY_METHOD *pmeth = ctx->pmeth;
  if (pmeth == nullptr || (pmeth->derive == nullptr && pmeth->encrypt == nullptr && pmeth->decrypt == nullptr) ||
      pmeth->ctrl == nullptr)
    return ev::not_supported(kSetPeer);
  const int op = ctx->operation;
  KRVN_RAISE_FOR_RETURN_IF(op != EVP_PKEY_OP_DERIVE && op != EVP_PKEY_OP_ENCRYPT && op != EVP_PKEY_OP_DECRYPT,
                           kSetPeer, ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, -1);
  int ret = krvn_call(pmeth->ctrl, ctx, EVP_PKEY_CTRL_PEER_KEY, kPeerOffered, static_cast<void *>(peer));
  if (ret <= 0) return ret;
  if (ret == kPeerTakenByMethod) return 1;
  KRVN_RAISE_FOR_RETURN_IF(ctx->pkey == nullptr, kSetPeer, ERR_LIB_EVP, EVP_R_NO_KEY_SET, -1);
  KRVN_RAISE_FOR_RETURN_IF(EVP_PKEY_get_id(ctx->pkey) != EVP_PKEY_get_id(peer), kSetPeer, ERR_LIB_EVP,
                           EVP_R_DIFFERENT_KEY_TYPES, -1);
  KRVN_RAISE_FOR_RETURN_IF(EVP_PKEY_missing_parameters(peer) == 0 && EVP_PKEY_parameters_eq(ctx->pkey, peer) == 0,
                           kSetPeer, ERR_LIB_EVP, EVP_R_DIFFERENT_PARAMETERS, -1);
  EVP_PKEY_free(ctx->peerkey);
  ctx->peerkey = peer;
  ret = krvn_call(pmeth->ctrl, ctx, EVP_PKEY_CTRL_PEER_KEY, kPeerStored, static_cast<void *>(peer));
  if (ret <= 0) {
    ctx->peerkey = nullptr;
    return ret;
  }
  EVP_PKEY_up_ref(peer);
  return 1;
}

// The peer's public key must pass its key manager's check in the
// context's library context before a provider sees it.
bool peer_is_sound(const EVP_PKEY_CTX *ctx, EVP_PKEY *peer) {
  krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> check(EVP_PKEY_CTX_new_from_pkey(ctx->libctx, peer, ctx->propquery));
  return check && EVP_PKEY_public_check(check.get()) >= 1;
}

}  // namespace

extern "C" {

int EVP_PKEY_derive_init(EVP_PKEY_CTX *ctx) { return EVP_PKEY_derive_init_ex(ctx, nullptr); }

int EVP_PKEY_derive_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, -2);
  evp_pkey_ctx_free_old_ops(ctx);
  ctx->operation = EVP_PKEY_OP_DERIVE;
  ERR_set_mark();
  ev::TempKeymgmt tmp;
  if (ctx->keymgmt == nullptr) {
    ERR_pop_to_mark();
    return legacy_derive_init(ctx);
  }
  if (ctx->pkey == nullptr && !give_empty_key(ctx)) {
    ERR_clear_last_mark();
    ERR_raise(ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR);
    return ev::abandon_operation(ctx, 0);
  }
  const char *name = ev::usable_operation_name(ctx, KRVN_OP_KEYEXCH, kInit);
  if (name == nullptr) {
    ERR_clear_last_mark();
    return ev::abandon_operation(ctx, 0);
  }
  EVP_KEYEXCH *exchange = nullptr;
  void *provkey = nullptr;
  const ev::BindEnd end =
      ev::bind_method(ctx, name, EVP_KEYEXCH_fetch, evp_keyexch_fetch_from_prov, &exchange, &provkey, tmp);
  ERR_pop_to_mark();
  if (end != ev::BindEnd::bound) {
    tmp.reset();
    return legacy_derive_init(ctx);
  }
  if (!ev::start_op_state(ctx, exchange, kInit)) return ev::abandon_operation(ctx, 0);
  // Only a positive answer starts the exchange; any other leaves the
  // context without a half-made operation.
  if (krvn_call(exchange->init, ctx->algctx, provkey, params) <= 0) return ev::abandon_operation(ctx, 0);
  return 1;
}

int EVP_PKEY_derive_set_peer_ex(EVP_PKEY_CTX *ctx, EVP_PKEY *peer, int validate_peer) {
  // A missing peer is the caller's fault on either path: the legacy one
  // would read its type, the provider one would try to export it.
  KRVN_RAISE_RETURN_IF(ctx == nullptr || peer == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, -1);
  if (krvn_pkey_op_is_derive(ctx->operation) && ctx->algctx != nullptr) {
    auto *exchange = static_cast<EVP_KEYEXCH *>(ctx->op.method);
    if (exchange->set_peer == nullptr) return ev::not_supported(__func__);
    if (validate_peer != 0 && !peer_is_sound(ctx, peer)) return -1;
    ev::TempKeymgmt tmp;
    void *provpeer = ev::export_into_provider(ctx, peer, exchange->prov, tmp);
    if (provpeer != nullptr) return krvn_call(exchange->set_peer, ctx->algctx, provpeer);
  }
  return legacy_set_peer(ctx, peer);
}

int EVP_PKEY_derive_set_peer(EVP_PKEY_CTX *ctx, EVP_PKEY *peer) { return EVP_PKEY_derive_set_peer_ex(ctx, peer, 1); }

int EVP_PKEY_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || keylen == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(!krvn_pkey_op_is_derive(ctx->operation), ERR_LIB_EVP, EVP_R_OPERATION_NOT_INITIALIZED, -1);
  if (ctx->algctx != nullptr) {
    auto *exchange = static_cast<EVP_KEYEXCH *>(ctx->op.method);
    return krvn_call(exchange->derive, ctx->algctx, key, keylen, ev::out_capacity(key, keylen));
  }
  if (ctx->pmeth == nullptr || ctx->pmeth->derive == nullptr) return ev::not_supported(__func__);
  if (const auto answer = ev::legacy_output_size_answer(ctx, key, keylen, __func__)) return *answer;
  return krvn_call(ctx->pmeth->derive, ctx, key, keylen);
}

}  // extern "C"
