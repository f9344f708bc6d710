// What moves between connections and contexts: a connection's duplicate,
// its move to another context and its session id context.
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"

using krvn::ssl::connection_of;

namespace {

// A duplicate's copy of a cipher stack (the rows stay borrowed); a missing
// stack stays missing.
bool copy_stack(KORVANE_STACK_OF(SSL_CIPHER) **to, const KORVANE_STACK_OF(SSL_CIPHER) *from) {
  if (from == nullptr) return true;
  *to = sk_SSL_CIPHER_dup(from);
  return *to != nullptr;
}

// The settings a duplicate takes over; false when one cannot be copied.
bool copy_settings(SSL *to, SSL_CONNECTION *t, const SSL *from, const SSL_CONNECTION *f) {
  t->version = f->version;
  t->options = f->options;
  t->min_proto_version = f->min_proto_version;
  t->max_proto_version = f->max_proto_version;
  t->mode = f->mode;
  t->max_cert_list = f->max_cert_list;
  t->rlayer.read_ahead = f->rlayer.read_ahead;
  t->msg_callback = f->msg_callback;
  t->msg_callback_arg = f->msg_callback_arg;
  t->verify_mode = f->verify_mode;
  X509_VERIFY_PARAM_set_depth(t->param, X509_VERIFY_PARAM_get_depth(f->param));
  t->info_callback = f->info_callback;
  if (CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_SSL, &to->ex_data, &from->ex_data) == 0) return false;
  t->server = f->server;
  if (f->handshake_func != nullptr) {
    if (f->server != 0)
      SSL_set_accept_state(to);
    else
      SSL_set_connect_state(to);
    // The role's fresh record layers may have failed.
    if (t->rlayer.rrl == nullptr || t->rlayer.wrl == nullptr) return false;
  }
  t->shutdown = f->shutdown;
  t->hit = f->hit;
  X509_VERIFY_PARAM_inherit(t->param, f->param);
  return true;
}

// Everything a fresh duplicate takes from s; false at the first step that
// fails (the caller frees the duplicate).
bool copy_into(SSL *ret, SSL *s) {
  SSL_CONNECTION *rc = connection_of(ret);
  SSL_CONNECTION *sc = connection_of(s);
  if (sc->session != nullptr) {
    if (SSL_copy_session_id(ret, s) == 0) return false;
  } else {
    CERT *cert = ssl_cert_dup(sc->cert);
    if (cert == nullptr) return false;
    ssl_cert_free(rc->cert);
    rc->cert = cert;
    if (SSL_set_ssl_method(ret, s->method) == 0 ||
        krvn::ssl::store_sid_ctx(rc->sid_ctx_length, rc->sid_ctx, sc->sid_ctx, sc->sid_ctx_length) == 0)
      return false;
  }
  return krvn::ssl::ssl_dane_dup(rc, sc) && copy_settings(ret, rc, s, sc) &&
         copy_stack(&rc->cipher_list, sc->cipher_list) && copy_stack(&rc->cipher_list_by_id, sc->cipher_list_by_id) &&
         ssl_dup_ca_names(&rc->ca_names, sc->ca_names) != 0 &&
         ssl_dup_ca_names(&rc->client_ca_names, sc->client_ca_names) != 0;
}

}  // namespace

extern "C" {

SSL *SSL_dup(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr) return nullptr;
  // A connection on its way is not copied: the duplicate is the same
  // object, shared by reference.
  if (SSL_in_init(s) == 0 || SSL_in_before(s) == 0) {
    krvn::refcount::add(s->references);
    return s;
  }
  SSL *ret = SSL_new(s->ctx);
  if (ret == nullptr) return nullptr;
  if (!copy_into(ret, s)) {
    SSL_free(ret);
    return nullptr;
  }
  return ret;
}

int SSL_copy_session_id(SSL *to, const SSL *from) {
  SSL_CONNECTION *t = krvn::ssl::tls_connection_only(to);
  const SSL_CONNECTION *f = krvn::ssl::tls_connection_only(const_cast<SSL *>(from));
  if (t == nullptr || f == nullptr) return 0;
  if (SSL_set_session(to, f->session) == 0) return 0;
  if (to->method != from->method && krvn::ssl::reinit_with_method(to, from->method) == 0) return 0;
  // The reference is taken before the old record goes: both connections
  // may hold the same record already, and it may be its only reference.
  if (f->cert != nullptr) krvn::refcount::add(f->cert->references);
  ssl_cert_free(t->cert);
  t->cert = f->cert;
  return krvn::ssl::store_sid_ctx(t->sid_ctx_length, t->sid_ctx, f->sid_ctx, f->sid_ctx_length);
}

SSL_CTX *SSL_set_SSL_CTX(SSL *ssl, SSL_CTX *ctx) {
  SSL_CONNECTION *sc = connection_of(ssl);
  if (sc == nullptr) return nullptr;
  if (ssl->ctx == ctx) return ssl->ctx;
  if (ctx == nullptr) ctx = sc->session_ctx;
  if (sc->sid_ctx_length > sizeof sc->sid_ctx) return nullptr;
  CERT *cert = ssl_cert_dup(ctx->cert);
  if (cert == nullptr) return nullptr;
  ssl_cert_free(sc->cert);
  sc->cert = cert;
  // A session id context the connection took from its context follows the
  // context; one set on the connection itself stays.
  const SSL_CTX *old = ssl->ctx;
  if (old != nullptr && sc->sid_ctx_length == old->sid_ctx_length &&
      memcmp(sc->sid_ctx, old->sid_ctx, sc->sid_ctx_length) == 0) {
    sc->sid_ctx_length = ctx->sid_ctx_length;
    memcpy(sc->sid_ctx, ctx->sid_ctx, sizeof sc->sid_ctx);
  }
  // The PRF's kept KDF context was fetched under the old context's
  // library context and properties, its HMAC keyed under its digest.
  EVP_KDF_CTX_free(sc->prf_kdf);
  sc->prf_kdf = nullptr;
  krvn::ssl::forget_kept_hmacs({&sc->prf_hmac, 1, &sc->prf_hmac_uses});
  tls13_forget_hmacs(sc);
  sc->tls13_empty_md = nullptr;
  SSL_CTX_up_ref(ctx);
  SSL_CTX_free(ssl->ctx);
  ssl->ctx = ctx;
  return ctx;
}

int SSL_set_session_id_context(SSL *ssl, const unsigned char *sid_ctx, unsigned int sid_ctx_len) {
  SSL_CONNECTION *sc = connection_of(ssl);
  if (sc == nullptr) return 0;
  return krvn::ssl::store_sid_ctx(sc->sid_ctx_length, sc->sid_ctx, sid_ctx, sid_ctx_len);
}

}  // extern "C"
