// The session callbacks and settings a connection and a context keep for
// the handshake and the cache; every one is called through krvn_call
// where it is used.
#include <cstring>

#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;

extern "C" {

// The callback and its argument are stored as a pair, replacing the previous one. The argument is
// kept as a bare pointer, so it must outlive its use by the connection.
int SSL_set_session_secret_cb(SSL *s, tls_session_secret_cb_fn session_secret_cb, void *arg) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  sc->session_secret_cb = session_secret_cb;
  sc->session_secret_cb_arg = arg;
  return 1;
}

int SSL_set_session_ticket_ext_cb(SSL *s, tls_session_ticket_ext_cb_fn cb, void *arg) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  sc->session_ticket_cb = cb;
  sc->session_ticket_cb_arg = arg;
  return 1;
}

// Keeps a private copy of the caller's bytes, replacing the earlier one. A refused version or
// length returns before anything changes, whereas a failed allocation leaves the connection with
// no ticket.
int SSL_set_session_ticket_ext(SSL *s, void *ext_data, int ext_len) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || sc->version < TLS1_VERSION || ext_len < 0 || ext_len > UINT16_MAX) return 0;
  KRVN_free(sc->session_ticket);
  sc->session_ticket = nullptr;
  // Null data forces the length to zero, whatever ext_len says: null with 20 stores length 0 and a
  // null data pointer.
  const size_t len = ext_data != nullptr ? static_cast<size_t>(ext_len) : 0;
  // Header and bytes share one block, so the single KRVN_free above releases both; 32 bytes of
  // data ask for the header size plus 32.
  auto *ticket = static_cast<TLS_SESSION_TICKET_EXT *>(KRVN_malloc(sizeof(TLS_SESSION_TICKET_EXT) + len));
  if (ticket == nullptr) return 0;
  // The cast loses nothing, because ext_len was limited to UINT16_MAX above.
  ticket->length = static_cast<uint16_t>(len);
  ticket->data = nullptr;
  if (ext_data != nullptr) {
    // Points just behind the header. Non-null data of length zero also gets this pointer, which
    // keeps it distinct from null data.
    ticket->data = ticket + 1;
    memcpy(ticket->data, ext_data, len);
  }
  sc->session_ticket = ticket;
  return 1;
}

void SSL_CTX_sess_set_new_cb(SSL_CTX *ctx, int (*new_session_cb)(SSL *ssl, SSL_SESSION *sess)) {
  ctx->new_session_cb = new_session_cb;
}
int (*SSL_CTX_sess_get_new_cb(SSL_CTX *ctx))(SSL *ssl, SSL_SESSION *sess) { return ctx->new_session_cb; }

// During eviction and flushing the cache calls this with the context's write lock held, so the
// callback must not call anything that takes that lock. SSL_CTX_remove_session calls it after
// unlocking.
void SSL_CTX_sess_set_remove_cb(SSL_CTX *ctx, void (*remove_session_cb)(SSL_CTX *ctx, SSL_SESSION *sess)) {
  ctx->remove_session_cb = remove_session_cb;
}
void (*SSL_CTX_sess_get_remove_cb(SSL_CTX *ctx))(SSL_CTX *ctx, SSL_SESSION *sess) { return ctx->remove_session_cb; }

// The lookup sets copy to 1 beforehand and then takes its own reference on the result. A callback
// that hands its reference over must set copy to 0.
void SSL_CTX_sess_set_get_cb(SSL_CTX *ctx,
                             SSL_SESSION *(*get_session_cb)(SSL *ssl, const unsigned char *data, int len, int *copy)) {
  ctx->get_session_cb = get_session_cb;
}
SSL_SESSION *(*SSL_CTX_sess_get_get_cb(SSL_CTX *ctx))(SSL *ssl, const unsigned char *data, int len, int *copy) {
  return ctx->get_session_cb;
}

void SSL_CTX_set_info_callback(SSL_CTX *ctx, void (*cb)(const SSL *ssl, int type, int val)) {
  ctx->info_callback = cb;
}
void (*SSL_CTX_get_info_callback(SSL_CTX *ctx))(const SSL *ssl, int type, int val) { return ctx->info_callback; }

void SSL_CTX_set_client_cert_cb(SSL_CTX *ctx, SSL_client_cert_cb_fn client_cert_cb) {
  ctx->client_cert_cb = client_cert_cb;
}
SSL_client_cert_cb_fn SSL_CTX_get_client_cert_cb(SSL_CTX *ctx) { return ctx->client_cert_cb; }

void SSL_CTX_set_cookie_generate_cb(SSL_CTX *ctx, SSL_cookie_generate_cb_fn app_gen_cookie_cb) {
  ctx->app_gen_cookie_cb = app_gen_cookie_cb;
}
void SSL_CTX_set_cookie_verify_cb(SSL_CTX *ctx, SSL_cookie_verify_cb_fn app_verify_cookie_cb) {
  ctx->app_verify_cookie_cb = app_verify_cookie_cb;
}
void SSL_CTX_set_stateless_cookie_generate_cb(SSL_CTX *ctx, SSL_stateless_cookie_generate_cb_fn gen_stateless_cookie_cb) {
  ctx->gen_stateless_cookie_cb = gen_stateless_cookie_cb;
}
void SSL_CTX_set_stateless_cookie_verify_cb(SSL_CTX *ctx, SSL_stateless_cookie_verify_cb_fn verify_stateless_cookie_cb) {
  ctx->verify_stateless_cookie_cb = verify_stateless_cookie_cb;
}

}  // extern "C"
