// Verification of the peer's chain or raw public key, and the extra-data
// index through which a verification context leads back to its
// connection.
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

struct verify_index {
  CRYPTO_ONCE once;
  int idx;
};

}  // namespace

KRVN_GLOBAL(static, verify_index, ssl_x509_store_ctx_index, {});

namespace {

void make_verify_index() {
  KRVN_G(ssl_x509_store_ctx_index).idx =
      X509_STORE_CTX_get_ex_new_index(0, const_cast<char *>("SSL for verify callback"), nullptr, nullptr, nullptr);
}

using OwnedStoreCtx = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

// The context set up for this connection's peer: store, target or raw
// key, level, flags, the back pointer, DANE, the named defaults for the
// role and the connection's own parameters over them.
bool set_up(SSL_CONNECTION *s, X509_STORE_CTX *xs, KORVANE_STACK_OF(X509) *sk, EVP_PKEY *rpk) {
  SSL_CTX *ctx = s->ssl.ctx;
  X509_STORE *store = s->cert->verify_store != nullptr ? s->cert->verify_store : ctx->cert_store;
  int ok = sk != nullptr ? X509_STORE_CTX_init(xs, store, sk_X509_value(sk, 0), sk)
                         : X509_STORE_CTX_init_rpk(xs, store, rpk);
  KRVN_RAISE_FOR_RETURN_IF(!ok, "ssl_verify_internal", ERR_LIB_SSL, ERR_R_X509_LIB, false);
  X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_verify_param(xs);
  X509_VERIFY_PARAM_set_auth_level(param, s->cert->sec_level);
  X509_STORE_CTX_set_flags(xs, s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS);
  if (!X509_STORE_CTX_set_ex_data(xs, SSL_get_ex_data_X509_STORE_CTX_idx(), s)) return false;
  if (sk_danetls_record_num(s->dane.trecs) > 0) X509_STORE_CTX_set0_dane(xs, &s->dane);
  // A server verifies clients, a client verifies servers.
  X509_STORE_CTX_set_default(xs, s->server ? "ssl_client" : "ssl_server");
  X509_VERIFY_PARAM_set1(param, s->param);
  if (s->verify_callback != nullptr) X509_STORE_CTX_set_verify_callback(xs, s->verify_callback);
  return true;
}

}  // namespace

extern "C" {

int SSL_get_ex_data_X509_STORE_CTX_idx(void) {
  verify_index &vi = KRVN_G(ssl_x509_store_ctx_index);
  if (!CRYPTO_THREAD_run_once(&vi.once, make_verify_index)) return -1;
  return vi.idx;
}

int ssl_verify_internal(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk, EVP_PKEY *rpk) {
  bool have_chain = sk != nullptr && sk_X509_num(sk) > 0;
  if (have_chain == (rpk != nullptr) || (sk != nullptr && !have_chain)) return 0;
  SSL_CTX *ctx = s->ssl.ctx;
  OwnedStoreCtx xs(X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq));
  KRVN_RAISE_RETURN_IF(!xs, ERR_LIB_SSL, ERR_R_X509_LIB, 0);
  if (!set_up(s, xs.get(), have_chain ? sk : nullptr, rpk)) return 0;
  int i;
  if (ctx->app_verify_callback != nullptr) {
    i = krvn_call(ctx->app_verify_callback, xs.get(), ctx->app_verify_arg);
  } else {
    i = X509_verify_cert(xs.get());
    if (i < 0) i = 0;
  }
  s->verify_result = X509_STORE_CTX_error_code(xs.get());
  sk_X509_pop_free(s->verified_chain, X509_free);
  s->verified_chain = nullptr;
  if (have_chain && X509_STORE_CTX_get0_built_chain(xs.get()) != nullptr) {
    s->verified_chain = X509_STORE_CTX_get1_built_chain(xs.get());
    if (s->verified_chain == nullptr) {
      ERR_raise(ERR_LIB_SSL, ERR_R_X509_LIB);
      i = 0;
    }
  }
  X509_VERIFY_PARAM_move_peername(s->param, X509_STORE_CTX_get0_verify_param(xs.get()));
  return i;
}

int ssl_verify_cert_chain(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk) { return ssl_verify_internal(s, sk, nullptr); }

int ssl_verify_rpk(SSL_CONNECTION *s, EVP_PKEY *rpk) { return ssl_verify_internal(s, nullptr, rpk); }

}  // extern "C"
