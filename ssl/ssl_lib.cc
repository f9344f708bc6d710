// The common header of every TLS object: its creation and reference
// count, the method it dispatches through and the questions of its kind.
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;

extern "C" {

int krvn_ssl_init(SSL *ssl, SSL_CTX *ctx, const SSL_METHOD *method, int type) {
  ssl->type = type;
  ssl->lock = CRYPTO_THREAD_lock_new();
  if (ssl->lock == nullptr) return 0;
  ssl->references = 1;
  if (CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL, ssl, &ssl->ex_data) == 0) {
    CRYPTO_THREAD_lock_free(ssl->lock);
    ssl->lock = nullptr;
    return 0;
  }
  // Taken after the last step that can fail, so the error returns above have no context reference
  // to drop. SSL_free releases it.
  krvn::refcount::add(ctx->references);
  ssl->default_method = method;
  ssl->method = method;
  ssl->ctx = ctx;
  return 1;
}

SSL *SSL_new(SSL_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_SSL, SSL_R_NULL_SSL_CTX, nullptr);
  KRVN_RAISE_RETURN_IF(ctx->method == nullptr, ERR_LIB_SSL, SSL_R_SSL_CTX_HAS_NO_DEFAULT_SSL_VERSION, nullptr);
  return krvn_call(ctx->method->ssl_new, ctx);
}

int SSL_up_ref(SSL *s) { return krvn::refcount::add(s->references) > 1 ? 1 : 0; }

// Only the last reference tears down. The ex-data goes first, while the object is still whole, and
// the method's ssl_free runs before the context reference is dropped. The memory is freed here, so
// an ssl_free slot must not free the object itself.
void SSL_free(SSL *s) {
  if (s == nullptr || !krvn::refcount::down_is_last(s->references)) return;
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, s, &s->ex_data);
  if (s->method != nullptr) krvn_call(s->method->ssl_free, s);
  SSL_CTX_free(s->ctx);
  CRYPTO_THREAD_lock_free(s->lock);
  KRVN_free(s);
}

const SSL_METHOD *SSL_get_ssl_method(const SSL *s) { return s->method; }
SSL_CTX *SSL_get_SSL_CTX(const SSL *s) { return s->ctx; }
const SSL_METHOD *SSL_CTX_get_ssl_method(const SSL_CTX *ctx) { return ctx->method; }

// Only a plain TLS or DTLS connection given a non-QUIC method can change. Otherwise the answer is
// 1 just for a QUIC connection with an inner connection that is given the method it already has.
int SSL_set_ssl_method(SSL *s, const SSL_METHOD *meth) {
  if (s == nullptr) return 0;
  // A QUIC object keeps its method, and no TLS connection takes one.
  if (s->type != KRVN_SSL_TYPE_SSL_CONNECTION || krvn::ssl::is_quic_client_method(meth))
    return connection_of(s) != nullptr && s->type == KRVN_SSL_TYPE_QUIC_CONNECTION && meth == s->method ? 1 : 0;
  if (s->method == meth) return 1;

  SSL_CONNECTION *sc = connection_of(s);
  int (*handshake)(SSL *) = sc->handshake_func;
  const SSL_METHOD *old = s->method;
  if (old->version == meth->version) {
    s->method = meth;
  } else {
    if (krvn::ssl::reinit_with_method(s, meth) == 0) return 0;
  }
  // Keeps the connection's role: the old method's connect becomes the new one's, and likewise
  // accept. A handshake function that is neither is left alone.
  if (handshake == old->ssl_connect)
    sc->handshake_func = meth->ssl_connect;
  else if (handshake == old->ssl_accept)
    sc->handshake_func = meth->ssl_accept;
  return 1;
}

// SSL_is_tls is not the opposite of this: both give 0 for null and for QUIC objects, whose inner
// TLS connection is not looked at.
int SSL_is_dtls(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr && krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc)) ? 1 : 0;
}

int SSL_is_tls(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr && !krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc)) ? 1 : 0;
}

int SSL_is_quic(const SSL *s) {
  return krvn::ssl::is_quic_object(s) ? 1 : 0;
}

long SSL_get_default_timeout(const SSL *s) {
  // The slot answers in nanoseconds: 7200000000000 becomes 7200 seconds, and a part of a second is
  // dropped.
  return static_cast<long>(krvn_call(s->method->get_timeout) / UINT64_C(1000000000));
}

}  // extern "C"

namespace krvn::ssl {

int reinit_with_method(SSL *s, const SSL_METHOD *meth) {
  const SSL_METHOD *old = s->method;
  // The old version state is given up here, so a failure below has to run the old ssl_init again;
  // putting the method pointer back would not be enough.
  krvn_call(old->ssl_deinit, s);
  s->method = meth;
  if (krvn_call(meth->ssl_init, s) != 0) return 1;
  // Staying on the new method would leave a connection without the
  // version state its slots work on: go back to the old one, whole.
  s->method = old;
  krvn_call(old->ssl_init, s);
  return 0;
}

}  // namespace krvn::ssl
