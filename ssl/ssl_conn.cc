// A TLS/DTLS connection's construction, reset and destruction: the
// new_connection, reset and free_connection slots of every row. The steps
// run in their fixed order; a step whose fields the record does not hold
// yet joins at its place when they arrive.
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// A constructor step failed: the partial connection goes the way of every
// connection, through SSL_free.
SSL *fail_new(SSL *ssl) {
  KRVN_RAISE_FOR("krvn_ssl_connection_new_int", ERR_LIB_SSL, ERR_R_SSL_LIB);
  SSL_free(ssl);
  return nullptr;
}

}  // namespace

extern "C" {

SSL *krvn_ssl_connection_new(SSL_CTX *ctx) { return krvn_ssl_connection_new_int(ctx, nullptr, ctx->method); }

SSL *krvn_ssl_connection_new_int(SSL_CTX *ctx, SSL *user, const SSL_METHOD *method) {
  auto *s = static_cast<SSL_CONNECTION *>(KRVN_zalloc(sizeof(SSL_CONNECTION)));
  if (s == nullptr) return nullptr;
  SSL *ssl = krvn::ssl::object_of(s);
  s->user_ssl = user != nullptr ? user : ssl;
  if (krvn_ssl_init(ssl, ctx, method, KRVN_SSL_TYPE_SSL_CONNECTION) == 0) {
    KRVN_free(s);
    KRVN_RAISE_FOR("krvn_ssl_connection_new_int", ERR_LIB_SSL, ERR_R_SSL_LIB);
    return nullptr;
  }
  RECORD_LAYER_init(&s->rlayer, s);
  krvn::refcount::add(ctx->references);
  s->session_ctx = ctx;
  if (krvn_call(method->ssl_init, ssl) == 0) return fail_new(ssl);
  s->server = method->ssl_accept != ssl_undefined_function ? 1 : 0;
  if (krvn_call(method->ssl_reset, ssl) == 0) return fail_new(ssl);
  return ssl;
}

int krvn_ssl_connection_reset(SSL *s) {
  if (s == nullptr || (s->type != KRVN_SSL_TYPE_SSL_CONNECTION && s->type != KRVN_SSL_TYPE_QUIC_CONNECTION)) return 0;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  SSL *ssl = krvn::ssl::object_of(sc);
  sc->hello_retry_request = SSL_HRR_NONE;
  sc->shutdown = 0;
  KRVN_RAISE_RETURN_IF(sc->renegotiate != 0, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  krvn_statem_clear(sc);
  sc->version = static_cast<int>(ssl->method->version);
  sc->client_version = sc->version;
  sc->rwstate = SSL_NOTHING;
  if (ssl->method != ssl->default_method) {
    krvn_call(ssl->method->ssl_deinit, ssl);
    ssl->method = ssl->default_method;
    if (krvn_call(ssl->method->ssl_init, ssl) == 0) return 0;
  } else if (krvn_call(ssl->method->ssl_clear, ssl) == 0) {
    return 0;
  }
  return RECORD_LAYER_reset(&sc->rlayer);
}

void krvn_ssl_connection_free(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr) return;
  RECORD_LAYER_clear(&sc->rlayer);
  SSL_CTX_free(sc->session_ctx);
  if (s->method != nullptr) krvn_call(s->method->ssl_deinit, s);
  KRVN_free(sc->ext.npn);
  BIO_free_all(sc->wbio);
  sc->wbio = nullptr;
  BIO_free_all(sc->rbio);
  sc->rbio = nullptr;
}

}  // extern "C"
